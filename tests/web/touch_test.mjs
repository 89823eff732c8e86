// A visit by touch alone on a phone (mobile emulation with touch): the help
// paged by its buttons, the door by its buttons, the money by the numeric field, a coin and a pull by taps, a
// cash-out and a move, then the joystick: the trigger's button and a stroke
// down over the arm whose readings follow the finger, the summary's exit and
// playing again. The picture and its buttons stay inside the viewport held
// either way; full screen comes by its button and by a double tap; the win's
// chimes are felt, unless the sound is off.
import assert from 'node:assert/strict';
import test from 'node:test';
import { launch, openCasino, reference, sleep, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const offered = (page) => page.$$eval('#prompt-keys button', (bs) => bs.map((x) => x.textContent));
const tapButtonById = async (page, id) => (await page.$(`#${id}`)).tap();
async function tapButton(page, label) {
  for (const h of await page.$$('#prompt-keys button'))
    if ((await h.evaluate((e) => e.textContent)) === label) return h.tap();
  throw new Error(`no button ${label}; offered: ${await offered(page)}`);
}
const picture = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height };
});
// The picture and each of the prompt's buttons, against what shows of the
// page (a phone's browser widens innerWidth to take in what sticks out).
const layout = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { what: e.id || e.textContent, x: r.left, y: r.top, right: r.right, bottom: r.bottom };
  };
  const d = document.documentElement;
  return {
    view: { w: d.clientWidth, h: d.clientHeight, scrollW: d.scrollWidth },
    boxes: [box(document.getElementById('screen')), ...[...document.querySelectorAll('#prompt-keys button')].map(box)],
  };
});
const fullScreen = (page) => page.evaluate(() => !!document.fullscreenElement);
// Waits until the page is in full screen (or out of it) and its button says so.
const inFullScreen = (page, on) => page.waitForFunction((on) => !!document.fullscreenElement === on &&
  document.getElementById('fullscreen').textContent === (on ? 'Leave full screen' : 'Full screen'), {}, on);

test('a visit by touch', async (t) => {
  const page = await openCasino(b, { speech: 'none' }, await b.newPage(PHONE));

  await t.test('the picture and its buttons fit the viewport held upright and sideways', async () => {
    for (const [w, h] of [[390, 844], [844, 390]]) {
      await page.setViewport({ ...PHONE, width: w, height: h });
      await sleep(200);
      const { view, boxes } = await layout(page);
      assert.deepEqual({ w: view.w, h: view.h }, { w, h }, `${w}x${h}: scroll bars or a wider page`);
      assert.equal(view.scrollW, w, `${w}x${h}: the page scrolls sideways`);
      assert.equal(boxes.length, 6);
      for (const r of boxes)
        assert.ok(r.x >= 0 && r.y >= 0 && r.right <= w + 0.01 && r.bottom <= h + 0.01,
          `${w}x${h}: ${JSON.stringify(r)}`);
      const p = await picture(page);
      assert.ok(p.w >= w * 0.45, `${w}x${h}: the picture is only ${p.w} wide`);
    }
    await page.setViewport(PHONE);
  });

  await t.test('full screen by its button, by a double tap and by a double click', async () => {
    await tapButtonById(page, 'fullscreen');
    await inFullScreen(page, true);
    await tapButtonById(page, 'fullscreen');
    await inFullScreen(page, false);
    // Two taps far apart in time are two taps.
    await page.tap('#screen');
    await sleep(500);
    await page.tap('#screen');
    await sleep(300);
    assert.equal(await fullScreen(page), false);
    await page.tap('#screen');
    await page.tap('#screen');
    await inFullScreen(page, true);
    // A double tap never leaves it: quick taps are the game's Enters too.
    await sleep(400);
    await page.tap('#screen');
    await page.tap('#screen');
    await sleep(300);
    assert.equal(await fullScreen(page), true);
    await tapButtonById(page, 'fullscreen');
    await inFullScreen(page, false);
    // A mouse's double click goes in and out.
    await page.click('#screen', { count: 2 });
    await inFullScreen(page, true);
    await page.click('#screen', { count: 2 });
    await inFullScreen(page, false);
    await waitForScreen(page, 'greets you at the door');
  });

  await t.test('the help paged by its buttons', async () => {
    assert.deepEqual(await offered(page), ['Nickel', 'Dime', 'Quarter', 'Silver dollar', 'More information']);
    await tapButton(page, 'More information');
    await waitForScreen(page, '-- More --');
    assert.deepEqual(await offered(page), ['Next page', 'Stop reading']);
    const firstPage = await page.evaluate(() => ReelixPage.screen.text);
    await tapButton(page, 'Next page');
    await page.waitForFunction((t) => ReelixPage.screen.text !== t, {}, firstPage);
    await tapButton(page, 'Stop reading');
    await waitForScreen(page, 'press any key to continue');
    assert.deepEqual(await offered(page), ['Continue']);
    await tapButton(page, 'Continue');
    await waitForScreen(page, 'greets you at the door');
  });

  await t.test('the door, the money and the device by buttons and the numeric field', async () => {
    assert.deepEqual(await offered(page), ['Nickel', 'Dime', 'Quarter', 'Silver dollar', 'More information']);
    await tapButton(page, 'Quarter');
    await waitForScreen(page, 'how much money');
    assert.equal(await page.$eval('#line', (e) => e.inputMode), 'decimal');
    await page.type('#line', '5');
    await tapButton(page, 'OK');
    await waitForScreen(page, 'Press #1 for keyboard');
    assert.deepEqual(await offered(page), ['Keyboard', 'Joystick']);
    await tapButton(page, 'Keyboard');
    await waitForScreen(page, 'Press Enter to insert coin');
    assert.deepEqual(await offered(page), ['Insert a coin', 'Cash out', 'Speech on or off']);
  });

  await t.test('a tap on the picture inserts a coin and pulls the arm', async () => {
    await page.tap('#screen');
    await waitForScreen(page, 'Press Enter to pull the arm');
    assert.match(await page.evaluate(() => ReelixPage.screen.text), /You now have \$\s+4\.75/);
    await page.tap('#screen');
    await waitForScreen(page, /Pays \$/);
    await waitForScreen(page, 'Press Enter to insert coin');
  });

  await t.test('cash out, move to another machine', async () => {
    await tapButton(page, 'Cash out');
    await waitForScreen(page, 'Press E to Exit the casino');
    assert.deepEqual(await offered(page), ['Move to another machine', 'Exit the casino']);
    await tapButton(page, 'Move to another machine');
    await waitForScreen(page, 'greets you at the door');
  });

  await t.test('the joystick by touch: the trigger, and a stroke over the arm', async () => {
    await tapButton(page, 'Dime');
    await page.type('#line', '2');
    await tapButton(page, 'OK');
    await tapButton(page, 'Joystick');
    await waitForScreen(page, 'Pull the trigger to insert a coin');
    await tapButton(page, 'Trigger');
    await waitForScreen(page, 'Pull the joystick as if it were the slot machine arm');
    const r = await picture(page);
    const x = r.x + r.w * 0.76, y0 = r.y + r.h * 0.2;
    await page.touchscreen.touchStart(x, y0);
    for (let i = 1; i <= 10; i++) {
      await page.touchscreen.touchMove(x, y0 + (i * r.h) / 30);
      await sleep(30);
    }
    await page.touchscreen.touchEnd();
    // The stick's reading follows the finger down to the whole pull, then
    // comes back to rest when it lifts.
    const path = await page.evaluate(() => ReelixPage.touchAxes.slice());
    assert.ok(path.length >= 10, JSON.stringify(path));
    for (let i = 1; i < path.length - 1; i++) assert.ok(path[i] >= path[i - 1], JSON.stringify(path));
    assert.equal(path[path.length - 2], 1);
    assert.equal(path[path.length - 1], 0);
    await waitForScreen(page, /Pays \$/);
    await waitForScreen(page, 'Pull the trigger to insert a coin');
  });

  await t.test('the summary\'s exit and playing again', async () => {
    await tapButton(page, 'Cash out');
    await waitForScreen(page, 'Press E to Exit the casino');
    await tapButton(page, 'Exit the casino');
    await waitForScreen(page, 'Press any key to play again');
    assert.deepEqual(await offered(page), ['Continue']);
    await page.tap('#screen');
    await waitForScreen(page, 'greets you at the door');
    // Firefox's touch emulation (WebDriver BiDi) raises a SecurityError of its
    // own in any page as it loads, the page before touch play included.
    const own = b.engine === 'firefox' ? ['SecurityError: The operation is insecure.'] : [];
    assert.deepEqual(page.errors.filter((e) => !own.includes(e)), []);
  });

  await t.test('the win\'s chimes are felt, and not with the sound off', async () => {
    // The tones of a visit's first two rounds on the headless host: the
    // first loses, the second wins twice the coin (its chimes twice over).
    const first = (await reference('q5\r1\r\r')).tones;
    const both = (await reference('q5\r1\r\r\r\r')).tones;
    const rounds = { lost: first, won: both.slice(first.length) };
    await page.evaluate(() => {
      window.buzzes = [];
      Object.defineProperty(navigator, 'vibrate', {
        configurable: true, value: (ms) => { window.buzzes.push(ms); return true; } });
    });
    // The page is given the round's tones back to back, as the game gives them.
    const felt = (tones) => page.evaluate((tones) => {
      window.buzzes.length = 0;
      let t = performance.now() * 1e6;
      for (const [hz, ns] of tones) {
        ReelixPage.tone(hz, t, t + ns);
        t += ns;
      }
      ReelixPage.stopTones();
      return window.buzzes.slice();
    }, tones);
    const chimes = rounds.won.filter(([hz]) => hz === 1555).length;
    assert.ok(chimes >= 6, `the reference's second round no longer wins: ${chimes} chimes`);
    assert.deepEqual(await felt(rounds.lost), []);
    assert.deepEqual(await felt(rounds.won), [...Array(chimes).fill(40), 0]);
    await page.$eval('#volume', (e) => { e.value = '0'; e.dispatchEvent(new Event('input')); });
    assert.deepEqual(await felt(rounds.won), []);
    await page.$eval('#volume', (e) => { e.value = '35'; e.dispatchEvent(new Event('input')); });
  });
});
