// A visit by touch alone on a phone (mobile emulation with touch): the help
// paged by its buttons, the door by its buttons, the money by the numeric field, a coin and a pull by taps, a
// cash-out and a move, then the joystick: the trigger's button and a stroke
// down over the arm whose readings follow the finger, the summary's exit and
// playing again. The picture stays inside the viewport held either way.
import assert from 'node:assert/strict';
import test from 'node:test';
import { launch, openCasino, sleep, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const offered = (page) => page.$$eval('#prompt-keys button', (bs) => bs.map((x) => x.textContent));
async function tapButton(page, label) {
  for (const h of await page.$$('#prompt-keys button'))
    if ((await h.evaluate((e) => e.textContent)) === label) return h.tap();
  throw new Error(`no button ${label}; offered: ${await offered(page)}`);
}
const picture = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height, vw: innerWidth, vh: innerHeight };
});

test('a visit by touch', async (t) => {
  const page = await openCasino(b, { speech: 'none' }, await b.newPage(PHONE));

  await t.test('the picture fits the viewport held upright and sideways', async () => {
    for (const [w, h] of [[390, 844], [844, 390]]) {
      await page.setViewport({ ...PHONE, width: w, height: h });
      await sleep(200);
      const r = await picture(page);
      assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= r.vw + 0.01 && r.y + r.h <= r.vh + 0.01,
        `${w}x${h}: ${JSON.stringify(r)}`);
      assert.ok(r.w >= w * 0.25, `${w}x${h}: the picture is only ${r.w} wide`);
    }
    await page.setViewport(PHONE);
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
});
