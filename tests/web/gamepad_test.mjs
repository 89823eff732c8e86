// A gamepad (a stand-in for navigator.getGamepads) plays like the SDL
// joystick: calibrated at rest, its A button inserts a coin, the left stick
// pulled back pulls the arm; one plugged in as the second pad works its buttons.
import assert from 'node:assert/strict';
import test from 'node:test';
import { isVisible, launch, sleep, openCasino, sitDown, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

function pad(page, slot, change) {
  return page.evaluate(([slot, change]) => {
    const p = window.pads[slot] || { connected: true, axes: [0, 0, 0, 0], buttons: [0, 1, 2, 3].map(() => ({ pressed: false })) };
    if (change.y !== undefined) p.axes[1] = change.y;
    if (change.button !== undefined) p.buttons[change.button].pressed = change.down;
    window.pads[slot] = change.unplug ? null : p;
  }, [slot, change]);
}

async function tap(page, slot, button) {
  await pad(page, slot, { button, down: true });
  await sleep(150);
  await pad(page, slot, { button, down: false });
}

test('the gamepad inserts coins and pulls the arm', async (t) => {
  const page = await openCasino(b, { speech: 'none' });
  await pad(page, 0, { y: 0 });
  await sitDown(page, '2');

  await t.test('a tap of A inserts a coin', async () => {
    await tap(page, 0, 0);
    await waitForScreen(page, 'Pull the joystick as if it were the slot machine arm');
    await waitForScreen(page, /You now have \$\s+4\.75/);
  });

  await t.test('half way back does not pull, all the way back does', async () => {
    // At rest the stick reads 100: a pull needs 162, half way back reads 134.
    await pad(page, 0, { y: 0.5 });
    // The game has looked at the stick a few times since.
    const n = await page.evaluate(() => ReelixPage.sleeps);
    await page.waitForFunction((n) => ReelixPage.sleeps > n + 3, {}, n);
    await waitForScreen(page, 'Pull the joystick as if it were');
    await pad(page, 0, { y: 1 });
    await waitForScreen(page, 'Pull the trigger to insert a coin');
    await pad(page, 0, { y: 0 });
  });

  await t.test('button 2 of a second pad inserts a coin too', async () => {
    await pad(page, 1, { y: 0 });
    await tap(page, 1, 1);
    await waitForScreen(page, 'Pull the joystick as if it were the slot machine arm');
    await waitForScreen(page, /You now have \$\s+[0-9.]+/);
  });
  assert.deepEqual(page.errors, []);
});
