// Settings kept in the browser are whatever any page of the same site wrote
// there: one that is not the page's own gives the default, and the page makes
// one audio context however many keys come.
import assert from 'node:assert/strict';
import test from 'node:test';
import { launch, openCasino, press, sitDown, standIns, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const CASES = [
  { stored: { volume: 'abc' }, volume: '35', speech: 'voice' },
  { stored: { volume: '' }, volume: '35', speech: 'voice' },
  { stored: { volume: '1e999' }, volume: '35', speech: 'voice' },
  { stored: { volume: '-4' }, volume: '35', speech: 'voice' },
  { stored: { volume: '80' }, volume: '80', speech: 'voice' },
  { speech: 'shout', volume: '35', expectSpeech: 'none' },
];

for (const c of CASES) {
  test(`stored ${JSON.stringify(c.stored ?? { speech: c.speech })}`, async () => {
    const page = await openCasino(b, { speech: c.speech, stored: c.stored ?? {} });
    assert.equal(await page.$eval('#volume', (e) => e.value), c.volume);
    assert.equal(await page.$eval('#speech', (e) => e.value), c.expectSpeech ?? c.speech);
    await page.focus('#screen');
    // Keys at the door that choose nothing, then a round's coin.
    for (let i = 0; i < 40; i++) await press(page, 'z');
    await sitDown(page);
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to pull the arm');
    const sound = await page.evaluate(() => ({
      contexts: window.recorded.contexts.length,
      running: window.recorded.contexts.filter((a) => a.state === 'running').length,
      oscillators: window.recorded.oscillators.length,
    }));
    // (Headless firefox-esr with no sound device keeps its audio context suspended.)
    const audible = b.engine !== 'firefox';
    assert.deepEqual({ contexts: sound.contexts, running: sound.running }, { contexts: 1, running: audible ? 1 : 0 });
    if (audible) assert.ok(sound.oscillators > 0, 'the coin sounds');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('an audio context whose set-up fails is closed, and the page plays without sound', async () => {
  const page = await b.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.evaluateOnNewDocument(standIns({ speech: 'none' }));
  await page.evaluateOnNewDocument(() => {
    AudioContext.prototype.createGain = () => { throw new Error('no gain here'); };
  });
  await page.goto(b.url);
  await waitForScreen(page, 'greets you at the door');
  for (let i = 0; i < 20; i++) await press(page, 'z');
  await sitDown(page);
  await press(page, 'Enter');
  await waitForScreen(page, 'Press Enter to pull the arm');
  assert.deepEqual(await page.evaluate(() => window.recorded.contexts.map((a) => a.state)), ['closed']);
  assert.deepEqual(errors, []);
});
