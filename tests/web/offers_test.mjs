// The buttons under the picture, sampled through whole visits by keys (a
// round that wins, the broke pause, the summary, the closing screen), are at
// every moment exactly the keys the game's wait takes then: a table of the
// prompts and their keys, and nothing while the game takes no key (the
// clinks, the spin, the celebration, the broke pause, the drawing).
import assert from 'node:assert/strict';
import test from 'node:test';
import { launch, openCasino, press, screenText, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

// What the screen shows while the game waits (rows count from 1), and what
// that wait takes; the first that matches is the one.
const PROMPTS = [
  { at: 'the closing screen', shows: (r) => r.some((x) => x.includes('Press any key to play again')), kind: 'any', keys: '' },
  { at: 'the summary', shows: (r) => r[20].includes('Press E to Exit the casino'), kind: 'keys', keys: 'ME' },
  { at: 'the coin', shows: (r) => r[22].includes('Press Enter to insert coin'), kind: 'keys', keys: '\r\x1bT' },
  { at: 'the pull', shows: (r) => r[22].includes('Press Enter to pull the arm'), kind: 'keys', keys: '\r' },
  { at: 'the device', shows: (r) => r[20].includes('Press #1 for keyboard'), kind: 'keys', keys: '12' },
  { at: 'the money', shows: (r) => r[22].startsWith('OK, and how much'), kind: 'line', keys: '' },
  { at: 'the door', shows: (r) => r[17].startsWith('Please press the N,D,Q or S'), kind: 'keys', keys: 'NDQSM' },
];
const expected = (rows) => PROMPTS.find((p) => p.shows(rows)) || { at: 'no wait for a key', kind: 'nothing', keys: '' };

test('the buttons are the keys the game takes, at every moment', async () => {
  const page = await openCasino(b, { speech: 'none' });
  // Samples taken in the page, each one moment: the screen, the offer and
  // the buttons shown; and the buzzes of the win.
  await page.evaluate(() => {
    window.samples = [];
    window.buzzes = 0;
    Object.defineProperty(navigator, 'vibrate', { configurable: true, value: () => { window.buzzes++; return true; } });
    setInterval(() => {
      const row = document.getElementById('prompt-keys');
      window.samples.push({
        rows: ['', ...ReelixPage.screen.text.split('\n')],
        kind: ReelixPage.offered.kind,
        keys: ReelixPage.offered.keys,
        buttons: [...row.querySelectorAll('button')].map((x) => x.getAttribute('aria-keyshortcuts')),
        field: !!row.querySelector('#line'),
        height: row.offsetHeight,
      });
    }, 15);
  });
  // Each wait is sampled before it is answered.
  const answer = async (key) => {
    const n = await page.evaluate(() => window.samples.length);
    await page.waitForFunction((n) => window.samples.length > n + 1, {}, n);
    await press(page, key);
  };
  // Dime machines with one dime: a round that loses ends in the broke pause,
  // one that wins is cashed out at the next coin. Visits until both are seen.
  let won = false, broke = false;
  for (let visit = 0; visit < 25 && !(won && broke); visit++) {
    await answer('d');
    await waitForScreen(page, 'how much money');
    await page.keyboard.type('.1');
    await answer('Enter');
    await waitForScreen(page, 'Press #1 for keyboard');
    await answer('1');
    await waitForScreen(page, 'Press Enter to insert coin');
    await answer('Enter');
    await waitForScreen(page, 'Press Enter to pull the arm');
    await answer('Enter');
    await waitForScreen(page, /Press Enter to insert coin|Press E to Exit/);
    if ((await screenText(page)).includes('Press E to Exit')) {
      broke = true;
    } else {
      won = true;
      await answer('Escape');
    }
    await waitForScreen(page, 'Press E to Exit the casino');
    await answer(visit < 24 && !(won && broke) ? 'm' : 'e');
    if (!(won && broke)) await waitForScreen(page, 'greets you at the door');
  }
  assert.ok(won && broke, `won ${won}, broke ${broke}`);
  await waitForScreen(page, 'Press any key to play again');
  await answer('x');
  await waitForScreen(page, 'greets you at the door');
  const { samples, buzzes } = await page.evaluate(() => ({ samples: window.samples, buzzes: window.buzzes }));

  const names = { '\r': 'Enter', '\x1b': 'Esc' };
  const seen = new Set();
  let before = null;
  for (const s of samples) {
    const want = expected(s.rows);
    seen.add(want.at);
    const where = `${want.at}:\n${s.rows.slice(17, 24).join('\n')}`;
    assert.deepEqual({ kind: s.kind, keys: s.keys }, { kind: want.kind, keys: want.keys }, where);
    assert.deepEqual(s.buttons, want.kind === 'any' ? ['Enter'] : want.kind === 'line' ? ['Enter']
      : [...want.keys].map((k) => names[k] || k), where);
    assert.equal(s.field, want.kind === 'line', where);
    // Nothing jumps under a thumb when the buttons go.
    if (before && s.kind === 'nothing') assert.equal(s.height, before.height, where);
    before = s;
  }
  assert.deepEqual([...seen].sort(), [...PROMPTS.map((p) => p.at), 'no wait for a key'].sort());
  // The spin, the celebration and the broke pause were among the samples.
  const idle = samples.filter((s) => expected(s.rows).kind === 'nothing');
  assert.ok(idle.some((s) => /You now have \$\s+0\.00/.test(s.rows[20])), 'no sample of the broke pause');
  assert.ok(idle.length > 100, `${idle.length} samples while the game took no key`);
  assert.ok(buzzes > 0, 'the win was not felt');
  assert.deepEqual(page.errors, []);
});
