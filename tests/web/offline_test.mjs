// The site folder holds only what a web server should serve, its service
// worker keeps all the page needs, and after one visit the game opens and
// plays a round with the network cut.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import test from 'node:test';
import { launch, openCasino, press, siteDir, sitDown, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());
const site = siteDir();

const PAGE = ['index.html', 'reelix_page.js', 'reelix.js', 'reelix.wasm', 'reelix.data',
  'reelix.webmanifest', 'icon-32.png', 'icon-180.png', 'icon-192.png', 'icon-512.png', 'reelix.txt'];

test('the site and offline play', async (t) => {
  await t.test('the site folder holds the page, its worker and the source, nothing else', () => {
    assert.deepEqual(readdirSync(site).sort(),
      [...PAGE, 'reelix_sw.js', 'reelix-source.tar.gz'].sort());
    const worker = readFileSync(join(site, 'reelix_sw.js'), 'utf8');
    const kept = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1].replace(/'/g, '"'));
    assert.deepEqual(kept.filter((f) => f !== './').sort(), [...PAGE].sort());
    assert.match(worker, /const CACHE = 'reelix-[0-9a-f]{16}';/);
  });

  await t.test('a second visit with no network plays a round', async () => {
    const page = await openCasino(b, { speech: 'none' });
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => caches.keys()));
    await page.waitForFunction(async () => {
      const names = await caches.keys();
      if (names.length !== 1) return false;
      return (await (await caches.open(names[0])).keys()).length >= 12;
    }, { polling: 100, timeout: 20000 });
    await page.setOfflineMode(true);
    await page.reload();
    await waitForScreen(page, 'greets you at the door');
    await sitDown(page);
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to pull the arm');
    await press(page, 'Enter');
    await waitForScreen(page, /Pays \$/);
    await waitForScreen(page, 'Press Enter to insert coin');
    assert.deepEqual(page.errors, []);
    await page.setOfflineMode(false);
    await page.close();
  });
});
