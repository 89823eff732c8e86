// The page's audio context rests after a quiet second and wakes for the next
// key or tone: the coin's tones after a rest are all placed, in order, on the
// one context, the page never asks the player for a key to start sound, and a
// lead grown by a late tone is back to its first after the rest.
import assert from 'node:assert/strict';
import test from 'node:test';
import { isVisible, launch, openCasino, press, sitDown, waitForScreen } from './lib.mjs';

// How far the audio clock may have moved past a tone's start when it is looked at.
const PAST_S = 1024 / 44100;

const b = await launch();
test.after(() => b.close());

const state = (page) => page.evaluate(() => window.recorded.contexts.map((a) => a.state).join());

// Headless firefox-esr with no sound device never runs an audio context.
test('the speaker rests and wakes', { skip: b.engine === 'firefox' && 'no sound device for firefox-esr here' }, async () => {
  const page = await openCasino(b, { speech: 'none' });
  await sitDown(page);
  for (let round = 0; round < 2; round++) {
    await page.waitForFunction(() => window.recorded.contexts[0]?.state === 'suspended', { timeout: 5000 });
    assert.equal(await isVisible(page, '#sound-note'), false);
    const before = await page.evaluate(() => ({ tones: ReelixPage.tones.length, oscillators: window.recorded.oscillators.length }));
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to pull the arm');
    await page.waitForFunction((n) => ReelixPage.tones.length > n, {}, before.tones);
    const after = await page.evaluate(() => ({
      tones: ReelixPage.tones.slice(),
      oscillators: window.recorded.oscillators.slice(),
    }));
    assert.equal(await state(page), 'running');
    const tones = after.tones.slice(before.tones);
    const oscillators = after.oscillators.slice(before.oscillators);
    assert.equal(oscillators.length, tones.length);
    oscillators.forEach((o, i) => {
      assert.equal(o.hz, tones[i].hz);
      // (The audio clock moves on by itself, a render quantum at a time, and
      // more when a loaded machine holds the page between its look at the clock
      // and the tone's start: a few quanta are allowed, not the lead.)
      assert.ok(o.start >= o.now - PAST_S, `tone ${i} is placed in the past: ${JSON.stringify(o)}`);
      if (i > 0 && tones[i].startNs === tones[i - 1].endNs) assert.ok(o.start >= oscillators[i - 1].stop - 1e-9);
    });
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to insert coin');
  }
  // A tone that comes late (the page held up among the reels' tones, as a
  // loaded machine holds it) grows the lead for the tones after it; the rest
  // puts it back.
  await press(page, 'Enter');
  await waitForScreen(page, 'Press Enter to pull the arm');
  const n = await page.evaluate(() => ReelixPage.tones.length);
  await press(page, 'Enter');
  await page.evaluate((n) => new Promise((ok) => {
    const look = () => {
      if (ReelixPage.tones.length <= n + 2) return setTimeout(look, 1);
      for (const end = performance.now() + 300; performance.now() < end;);
      ok();
    };
    look();
  }), n);
  await waitForScreen(page, 'Press Enter to insert coin');
  assert.ok(await page.evaluate(() => ReelixPage.toneLead()) > 0.025, 'no tone was late');
  await page.waitForFunction(() => window.recorded.contexts[0]?.state === 'suspended', { timeout: 5000 });
  assert.equal(await page.evaluate(() => ReelixPage.toneLead()), 0.025);
  assert.equal(await page.evaluate(() => window.recorded.contexts.length), 1);
  assert.deepEqual(page.errors, []);
});
