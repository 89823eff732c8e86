// The game's keys reach the game wherever the focus is on the page: after a
// click on one of the page's buttons, with the screen's text shown (F2) and
// after it is hidden again; Enter and Space stay a button's own only when the
// keyboard moved to it, and the fields that take typing keep their keys.
import assert from 'node:assert/strict';
import test from 'node:test';
import { launch, openCasino, press, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const note = (page) => page.$eval('#wheel-note', (e) => e.textContent);
const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

test('keys wherever the focus is', async () => {
  const page = await openCasino(b, { speech: 'none' });
  const steps = [
    // How the focus moves, then the keys and what the game shows after them.
    { what: 'a click on a button below the picture', move: () => page.click('#wheel-reset'), keys: ['q'], shows: 'how much money' },
    { what: 'Enter and Space after that click', move: () => page.$eval('#wheel-note', (e) => { e.textContent = ''; }), keys: ['5', 'Enter'], shows: 'Press #1 for keyboard' },
    { what: 'the screen\'s text shown and hidden by clicks', move: async () => { await page.click('#read-screen'); await page.click('#read-screen'); }, keys: ['1'], shows: 'Press Enter to insert coin' },
    { what: 'the screen\'s text shown by F2', move: () => press(page, 'F2'), keys: [' '], shows: 'Press Enter to pull the arm' },
    { what: 'the screen\'s text hidden by F2', move: () => press(page, 'F2'), keys: ['Enter'], shows: 'Press Enter to insert coin' },
    { what: 'a prompt\'s button clicked', move: () => page.evaluate(() => document.querySelector('#prompt-keys button').click()), keys: [], shows: 'Press Enter to pull the arm' },
    { what: 'after it, Escape', move: async () => { await press(page, 'Enter'); await waitForScreen(page, 'Press Enter to insert coin'); }, keys: ['Escape'], shows: 'Press E to Exit the casino' },
  ];
  for (const s of steps) {
    await s.move();
    for (const k of s.keys) await press(page, k);
    await waitForScreen(page, s.shows, 20000).catch((e) => { throw new Error(`${s.what}: ${e.message}`); });
  }
  // None of those keys pressed the wheel button that had been clicked.
  assert.equal(await note(page), '');

  // A button the keyboard moved to takes Enter for itself.
  await page.focus('#wheel-reset');
  await press(page, 'Enter');
  await page.waitForFunction(() => document.getElementById('wheel-note').textContent !== '');
  assert.match(await note(page), /own wheel file takes effect/);
  // The keys the game takes still go to it, and a field keeps its own.
  await page.focus('#volume');
  await press(page, 'm');
  await waitForScreen(page, 'greets you at the door');
  assert.equal(await focused(page), 'volume');
  await press(page, 'ArrowLeft');
  assert.equal(await page.$eval('#volume', (e) => e.value), '34');
  assert.deepEqual(page.errors, []);
});
