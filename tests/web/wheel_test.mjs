// A wheel file of the player's own: loaded on the page, it names the symbols
// from the next visit on and stays for the next time the page is opened; a bad
// one ends the game with its message and the key to play again.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';
import { launch, openCasino, press, screenText, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const OWN = 'ANVIL\r\nBANJO\r\nCOMET\r\nDAISY\r\nEMBER\r\nFALCON\r\n';

async function load(page, text, note = /next visit/) {
  await page.evaluate(() => { document.getElementById('wheel-note').textContent = ''; });
  const dir = mkdtempSync(join(tmpdir(), 'reelix-wheel-'));
  writeFileSync(join(dir, 'sltwheel.dat'), text);
  await (await page.$('#wheel')).uploadFile(join(dir, 'sltwheel.dat'));
  await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('wheel-note').textContent), {}, note.source);
  rmSync(dir, { recursive: true });
  await page.focus('#screen');
}
const note = (page) => page.$eval('#wheel-note', (e) => e.textContent);

// The symbol names of the pay table on the door, each once, in order.
async function doorNames(page) {
  const text = await screenText(page);
  const names = [...text.matchAll(/(?:for a|And a) (\S+)/g)].map((m) => m[1]);
  return [...new Set(names)].sort();
}
const OWN_NAMES = ['ANVIL', 'BANJO', 'COMET', 'DAISY', 'EMBER', 'FALCON'];
const SHIPPED_NAMES = ['ACORN', 'BELL', 'CHERRY', 'CLOVER', 'KETTLE', 'RAVEN'];
// Longer than OWN, so it cannot take OWN's place in a full storage.
const OTHER = 'GONGS\r\nHARPSICHORD\r\nIGLOOS\r\nJADEITE\r\nKITESURF\r\nLYNXES\r\n';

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
    assert.deepEqual(await doorNames(page), SHIPPED_NAMES);
  });
  assert.deepEqual(page.errors, []);
});

test('a browser whose storage is full', async () => {
  const page = await openCasino(b, { speech: 'none' });
  await load(page, OWN);
  // Everything the site may keep is taken by something else.
  await page.evaluate(() => {
    let chunk = 'x'.repeat(1 << 20);
    for (let i = 0; chunk.length > 0; i++) {
      try {
        localStorage.setItem('filler.' + i, chunk);
      } catch (e) {
        chunk = chunk.slice(0, chunk.length >> 1);
      }
    }
  });
  await load(page, OTHER, /could not keep/);
  assert.match(await note(page), /next visit/, 'it is still used at this visit');
  await nextVisit(page);
  await waitForScreen(page, 'HARPSIC');
  // Neither the file it could not keep nor the one before it comes back.
  await page.reload();
  await waitForScreen(page, 'KETTLE');
  assert.deepEqual(await doorNames(page), SHIPPED_NAMES);
  assert.deepEqual(page.errors, []);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('a file far too large is refused before it is read', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'reelix-wheel-'));
  try {
    const big = join(dir, 'sltwheel.dat');
    writeFileSync(big, '');
    truncateSync(big, 100 * 1024 * 1024);
    const page = await openCasino(b, { speech: 'none' });
    await page.evaluate(() => {
      window.readSizes = [];
      for (const name of ['arrayBuffer', 'text', 'stream', 'bytes']) {
        const read = Blob.prototype[name];
        if (read) Blob.prototype[name] = function (...args) {
          window.readSizes.push(this.size);
          return read.apply(this, args);
        };
      }
    });
    await (await page.$('#wheel')).uploadFile(big);
    await page.waitForFunction(() => /too large/.test(document.getElementById('wheel-note').textContent));
    assert.deepEqual(await page.evaluate(() => window.readSizes), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
