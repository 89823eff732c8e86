// The site folder holds only what a web server should serve, its service
// worker keeps all the page needs, after one visit the game opens and plays a
// round with the network cut, and a new build takes the old one's place whole.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';
import { serve } from '../../tools/serve/web_serve.mjs';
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

// The kept files' names and the byte count of each, as a page sees them.
const keptFiles = (page) => page.evaluate(async () => {
  const out = {};
  for (const name of await caches.keys()) {
    const c = await caches.open(name);
    out[name] = {};
    for (const r of await c.keys()) out[name][new URL(r.url).pathname] = (await (await c.match(r)).arrayBuffer()).byteLength;
  }
  return out;
});
const workers = (page) => page.evaluate(async () => {
  const r = await navigator.serviceWorker.getRegistration('/game/');
  return { active: !!(r && r.active), waiting: !!(r && r.waiting), installing: !!(r && r.installing) };
});

test('a new build replaces the kept files whole', async () => {
  // The site in a folder of its own on a host that lets browsers keep files
  // for an hour, with a page outside the worker's scope to look from.
  const top = mkdtempSync(join(tmpdir(), 'reelix-builds-'));
  const game = join(top, 'game');
  cpSync(site, game, { recursive: true });
  writeFileSync(join(top, 'look.html'), '<!doctype html><title>look</title>\n');
  const { server, url } = await serve(top, 0, { cacheControl: 'max-age=3600' });
  const context = await b.browser.createBrowserContext();
  try {
    const visit = async () => {
      const page = await context.newPage();
      await page.goto(url + 'game/');
      await waitForScreen(page, 'greets you at the door');
      return page;
    };
    const build = (page) => page.evaluate(() =>
      [ReelixPage.build || 'first', document.querySelector('meta[name=build]')?.content || 'first']);
    const first = await visit();
    await first.waitForFunction(async () => (await caches.keys()).length === 1 &&
      (await (await caches.open((await caches.keys())[0])).keys()).length >= 12, { polling: 100, timeout: 20000 });
    const [old] = Object.keys(await keptFiles(first));

    // The next build: two of the page's files and the worker's cache name change.
    writeFileSync(join(game, 'reelix_page.js'),
      readFileSync(join(game, 'reelix_page.js'), 'utf8') + "ReelixPage.build = 'second';\n");
    writeFileSync(join(game, 'index.html'), readFileSync(join(game, 'index.html'), 'utf8')
      .replace('<title>', '<meta name="build" content="second"><title>'));
    const worker = readFileSync(join(game, 'reelix_sw.js'), 'utf8');
    const next = 'reelix-0000000000000002';
    writeFileSync(join(game, 'reelix_sw.js'), worker.replace(/reelix-[0-9a-f]{16}/, next));

    // The open tab plays on with the old build, whole, while the new one waits.
    await first.reload();
    await waitForScreen(first, 'greets you at the door');
    await first.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await first.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting,
      { polling: 100, timeout: 20000 });
    assert.deepEqual(await build(first), ['first', 'first']);
    await first.close();

    // With no tab of the old build left, the new one takes over and the old cache goes.
    const look = await context.newPage();
    await look.goto(url + 'look.html');
    await look.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration('/game/');
      return r && r.active && !r.waiting && (await caches.keys()).length === 1;
    }, { polling: 100, timeout: 20000 });
    assert.deepEqual(await workers(look), { active: true, waiting: false, installing: false });
    const kept = await keptFiles(look);
    assert.deepEqual(Object.keys(kept), [next], `the old cache was ${old}`);
    for (const [path, bytes] of Object.entries(kept[next])) {
      const file = path === '/game/' ? 'index.html' : path.slice('/game/'.length);
      assert.equal(bytes, statSync(join(game, file)).size, `${file} is kept from the old build`);
    }
    await look.close();

    const second = await visit();
    assert.deepEqual(await build(second), ['second', 'second']);
    await second.close();
  } finally {
    await context.close();
    server.close();
    rmSync(top, { recursive: true, force: true });
  }
});
