// A visit by touch alone on a phone (mobile emulation with touch): the help
// paged by its buttons, the door by its buttons, the money by the numeric
// field, a coin and a pull by taps, a cash-out and a move, then the joystick:
// the trigger's button, a tap for the coin, and a stroke down over the arm
// whose readings follow the finger (and a stroke that ends outside the
// picture puts the stick at rest), the summary's exit and playing again. The
// picture and its buttons stay inside the viewport held either way; full
// screen comes by its button and a mouse's double click, never by the taps
// that play; the buttons name the game's keys in its words, and the speech
// key's says that no speech is chosen.
import assert from 'node:assert/strict';
import test from 'node:test';
import { launch, openCasino, sleep, waitForScreen } from './lib.mjs';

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

  await t.test('full screen by its button and by a double click', async () => {
    await tapButtonById(page, 'fullscreen');
    await inFullScreen(page, true);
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
    assert.deepEqual(await offered(page),
      ['Insert a coin', 'Cash out', 'Toggle the speaking of the messages (choose a speech below to hear them)']);
    // With a speech chosen, the key is what it says.
    await page.select('#speech', 'reader');
    assert.deepEqual(await offered(page), ['Insert a coin', 'Cash out', 'Toggle the speaking of the messages']);
    await page.select('#speech', 'none');
  });

  await t.test('a tap on the picture inserts a coin and pulls the arm, and quick taps stay the game\'s', async () => {
    // A coin's tap and the arm's soon after: two Enters, no full screen.
    await page.tap('#screen');
    await waitForScreen(page, 'Press Enter to pull the arm');
    assert.match(await page.evaluate(() => ReelixPage.screen.text), /You now have \$\s+4\.75/);
    await page.tap('#screen');
    await waitForScreen(page, /Pays \$/);
    await waitForScreen(page, 'Press Enter to insert coin');
    assert.equal(await fullScreen(page), false);
  });

  await t.test('cash out, move to another machine', async () => {
    await tapButton(page, 'Cash out');
    await waitForScreen(page, 'Press E to Exit the casino');
    assert.deepEqual(await offered(page), ['Move to a differant slot machine', 'Exit the casino']);
    await tapButton(page, 'Move to a differant slot machine');
    await waitForScreen(page, 'greets you at the door');
  });

  await t.test('the joystick by touch: the trigger, and a stroke over the arm', async () => {
    await tapButton(page, 'Dime');
    await page.type('#line', '2');
    await tapButton(page, 'OK');
    await tapButton(page, 'Joystick');
    await waitForScreen(page, 'Pull the trigger to insert a coin');
    assert.deepEqual(await offered(page),
      ['Insert a coin', 'Cash out', 'Toggle the speaking of the messages (choose a speech below to hear them)',
        'Pull the trigger']);
    await tapButton(page, 'Pull the trigger');
    await waitForScreen(page, 'Pull the joystick as if it were the slot machine arm');
    assert.deepEqual(await offered(page), ['Pull the arm']);
    const r = await picture(page);
    const x = r.x + r.w * 0.76, y0 = r.y + r.h * 0.2;
    await page.touchscreen.touchStart(x, y0);
    for (let i = 1; i <= 10; i++) {
      await page.touchscreen.touchMove(x, y0 + (i * r.h) / 30);
      await sleep(30);
    }
    await page.touchscreen.touchEnd();
    // The stick's reading follows the finger down far enough to pull (at
    // rest it reads 128, a pull needs 208, three fifths of the way), then
    // comes back to rest: when the finger lifts, or as soon as the game has
    // taken the pull and no longer takes the stick, whichever comes first.
    const path = await page.evaluate(() => ReelixPage.touchAxes.slice());
    assert.ok(path.length >= 6, JSON.stringify(path));
    for (let i = 1; i < path.length - 1; i++) assert.ok(path[i] >= path[i - 1], JSON.stringify(path));
    assert.ok(path[path.length - 2] >= 0.6, JSON.stringify(path));
    assert.equal(path[path.length - 1], 0);
    await waitForScreen(page, /Pays \$/);
    await waitForScreen(page, 'Pull the trigger to insert a coin');
    // A tap inserts a coin at the joystick's prompt too.
    await page.tap('#screen');
    await waitForScreen(page, 'Pull the joystick as if it were the slot machine arm');
  });

  await t.test('a stroke that ends outside the picture leaves the stick at rest', async () => {
    // With a mouse, down over the arm, a little down, and out above the
    // picture before it lets go: the stick is at rest, and the arm is still
    // to be pulled.
    const r = await picture(page);
    const x = r.x + r.w * 0.73, y0 = r.y + r.h * 0.2;
    assert.ok(r.y > 20, JSON.stringify(r));
    const before = await page.evaluate(() => ReelixPage.touchAxes.length);
    await page.mouse.move(x, y0);
    await page.mouse.down();
    await page.mouse.move(x, y0 + r.h * 0.05);
    await page.mouse.move(x, r.y - 10);
    await page.mouse.up();
    await page.waitForFunction((n) => ReelixPage.touchAxes.length > n + 2, {}, before);
    const path = await page.evaluate((n) => ReelixPage.touchAxes.slice(n), before);
    assert.equal(path.length, 3, JSON.stringify(path));
    assert.ok(path[0] > 0 && path[1] < 0 && path[2] === 0, JSON.stringify(path));
    await waitForScreen(page, 'Pull the joystick as if it were the slot machine arm');
    await page.tap('#screen');
    await waitForScreen(page, /Pays \$/);
    await waitForScreen(page, 'Pull the trigger to insert a coin');
  });

  await t.test('the summary\'s exit and playing again', async () => {
    await tapButton(page, 'Cash out');
    await waitForScreen(page, 'Press E to Exit the casino');
    await tapButton(page, 'Exit the casino');
    await waitForScreen(page, 'Press any key to play again');
    assert.deepEqual(await offered(page), ['Play again']);
    await page.tap('#screen');
    await waitForScreen(page, 'greets you at the door');
    // Firefox's touch emulation (WebDriver BiDi) raises a SecurityError of its
    // own in any page as it loads, the page before touch play included.
    const own = b.engine === 'firefox' ? ['SecurityError: The operation is insecure.'] : [];
    assert.deepEqual(page.errors.filter((e) => !own.includes(e)), []);
  });

  await t.test('the win is felt, and not with the sound off', async () => {
    await page.evaluate(() => {
      window.buzzes = [];
      Object.defineProperty(navigator, 'vibrate', {
        configurable: true, value: (ms) => { window.buzzes.push(ms); return true; } });
    });
    // The game marks each round of a win's chimes (the headless tests show
    // where); the page makes each a short buzz, stopped with the sound.
    const felt = () => page.evaluate(() => {
      window.buzzes.length = 0;
      for (let i = 0; i < 3; i++) ReelixPage.cue('win');
      ReelixPage.stopTones();
      return window.buzzes.slice();
    });
    assert.deepEqual(await felt(), [60, 60, 60, 0]);
    await page.$eval('#volume', (e) => { e.value = '0'; e.dispatchEvent(new Event('input')); });
    assert.deepEqual(await felt(), []);
    await page.$eval('#volume', (e) => { e.value = '35'; e.dispatchEvent(new Event('input')); });
  });
});
