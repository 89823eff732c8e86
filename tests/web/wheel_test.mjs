// A wheel file of the player's own: loaded on the page, it names the symbols
// from the next visit on and stays for the next time the page is opened; a bad
// one ends the game with its message and the key to play again.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';
import { isVisible, launch, sleep, openCasino, press, screenText, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const OWN = 'ANVIL\r\nBANJO\r\nCOMET\r\nDAISY\r\nEMBER\r\nFALCON\r\n';

async function load(page, text) {
  const dir = mkdtempSync(join(tmpdir(), 'reelix-wheel-'));
  writeFileSync(join(dir, 'sltwheel.dat'), text);
  await (await page.$('#wheel')).uploadFile(join(dir, 'sltwheel.dat'));
  await page.waitForFunction(() => /next visit/.test(document.getElementById('wheel-note').textContent));
  rmSync(dir, { recursive: true });
  await page.focus('#screen');
}

// The symbol names of the pay table on the door, each once, in order.
async function doorNames(page) {
  const text = await screenText(page);
  const names = [...text.matchAll(/(?:for a|And a) (\S+)/g)].map((m) => m[1]);
  return [...new Set(names)].sort();
}
const OWN_NAMES = ['ANVIL', 'BANJO', 'COMET', 'DAISY', 'EMBER', 'FALCON'];

// Through the help document to the next visit.
async function nextVisit(page) {
  await press(page, 'm');
  await waitForScreen(page, '-- More --');
  await press(page, 'q');
  await waitForScreen(page, 'press any key to continue');
  await press(page, 'Enter');
}

test('a wheel file of the player\'s own', async (t) => {
  const page = await openCasino(b, { speech: 'none' });

  await t.test('takes effect at the next visit', async () => {
    await load(page, OWN);
    assert.doesNotMatch(await screenText(page), /BANJO/, 'not at this visit');
    await nextVisit(page);
    await waitForScreen(page, 'BANJO');
    assert.deepEqual(await doorNames(page), OWN_NAMES);
  });

  await t.test('is still there when the page is opened again', async () => {
    await page.reload();
    await waitForScreen(page, 'BANJO');
    assert.deepEqual(await doorNames(page), OWN_NAMES);
  });

  await t.test('a bad one shows the fatal message and a key plays again', async () => {
    await load(page, 'ONLY\r\nTWO\r\n');
    await nextVisit(page);
    await waitForScreen(page, 'Press any key to play again');
    assert.match(await screenText(page), /Input past end of file/);
    // The casino's own file back, and the next game starts at the door.
    await page.click('#wheel-reset');
    await page.focus('#screen');
    await press(page, 'Enter');
    await waitForScreen(page, 'KETTLE');
    assert.deepEqual(await doorNames(page), ['ACORN', 'BELL', 'CHERRY', 'CLOVER', 'KETTLE', 'RAVEN']);
  });
  assert.deepEqual(page.errors, []);
});
