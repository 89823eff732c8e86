// The site folder holds only what a web server should serve, its service
// worker keeps all the page needs, each file checked against its digest, and
// after one visit the game opens and plays a round with the network cut. A
// new build takes the old one's place whole, a build half copied to the
// server never does (the old one plays on), a kept file that was damaged is
// fetched again, a page that cannot start from what an older worker kept
// loads once more from the network, and two folders of one site keep their
// builds apart.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';
import { serve } from '../../tools/serve/web_serve.mjs';
import { isVisible, launch, openCasino, press, siteDir, sitDown, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());
const site = siteDir();

const SCRIPTS = ['reelix_page.js', 'reelix_screen.js', 'reelix_sound.js', 'reelix_speech.js', 'reelix_keys.js',
  'reelix_buttons.js', 'reelix_touch.js', 'reelix_files.js', 'reelix_recording.js', 'reelix_offline.js'];
const PAGE = ['index.html', ...SCRIPTS, 'reelix.js', 'reelix.wasm', 'reelix.data',
  'reelix.webmanifest', 'icon-32.png', 'icon-180.png', 'icon-192.png', 'icon-512.png', 'reelix.txt'];

const digest = (bytes) => 'sha256-' + createHash('sha256').update(bytes).digest('base64');
// The worker's list: each file and its digest.
const keptList = (worker) => [...worker.matchAll(/\['([^']+)', '(sha256-[^']+)'\]/g)].map((m) => [m[1], m[2]]);
// The worker of a folder whose files changed: their digests and a new version.
function newWorker(folder, version) {
  const worker = readFileSync(join(folder, 'reelix_sw.js'), 'utf8');
  const list = keptList(worker).map(([f]) =>
    `['${f}', '${digest(readFileSync(join(folder, f === './' ? 'index.html' : f)))}']`).join(', ');
  return worker.replace(/reelix-[0-9a-f]{16}/, version).replace(/const FILES = \[.*\];/, `const FILES = [${list}];`);
}
// Waits until this folder's worker keeps the whole build.
const keptWhole = (page) => page.waitForFunction(async (n) => {
  const r = await navigator.serviceWorker.getRegistration();
  if (!r || !r.active) return false;
  const mine = (await caches.keys()).filter((k) => k.endsWith(' ' + r.scope));
  return mine.length === 1 && (await (await caches.open(mine[0])).keys()).length === n;
}, { polling: 100, timeout: 20000 }, PAGE.length + 1);

test('the site and offline play', async (t) => {
  await t.test('the site folder holds the page, its worker and the source, nothing else', () => {
    assert.deepEqual(readdirSync(site).sort(),
      [...PAGE, 'reelix_sw.js', 'reelix-source.tar.gz'].sort());
    const worker = readFileSync(join(site, 'reelix_sw.js'), 'utf8');
    const kept = keptList(worker);
    assert.deepEqual(kept.map(([f]) => f).filter((f) => f !== './').sort(), [...PAGE].sort());
    for (const [f, d] of kept) assert.equal(d, digest(readFileSync(join(site, f === './' ? 'index.html' : f))), f);
    assert.match(worker, /const VERSION = 'reelix-[0-9a-f]{16}';/);
    // The page loads every part of its script.
    const html = readFileSync(join(site, 'index.html'), 'utf8');
    assert.deepEqual([...html.matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]), [...SCRIPTS, 'reelix.js']);
  });

  await t.test('a second visit with no network plays a round', async () => {
    const page = await openCasino(b, { speech: 'none' });
    await keptWhole(page);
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

// Copies of the site in folders of one origin, on a host that lets browsers
// keep files for an hour, with a page outside every worker's scope to look
// from; `body` gets the folders' paths, the address and a browser context.
async function onHost(folders, body) {
  const top = mkdtempSync(join(tmpdir(), 'reelix-builds-'));
  for (const f of folders) cpSync(site, join(top, f), { recursive: true });
  writeFileSync(join(top, 'look.html'), '<!doctype html><title>look</title>\n');
  let { server, url } = await serve(top, 0, { cacheControl: 'max-age=3600' });
  const port = server.address().port;
  // The site's server goes away (the network is cut for the page and its
  // worker alike), and comes back.
  const cut = () => new Promise((ok) => {
    server.closeAllConnections();
    server.close(ok);
  });
  const back = async () => {
    ({ server } = await serve(top, port, { cacheControl: 'max-age=3600' }));
  };
  const context = await b.browser.createBrowserContext();
  const visit = async (folder) => {
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.goto(url + folder + '/');
    await waitForScreen(page, 'greets you at the door');
    return page;
  };
  try {
    await body({ dirs: folders.map((f) => join(top, f)), url, context, visit, cut, back });
  } finally {
    await context.close();
    server.closeAllConnections();
    server.close();
    rmSync(top, { recursive: true, force: true });
  }
}
const build = (page) => page.evaluate(() =>
  [ReelixPage.build || 'first', document.querySelector('meta[name=build]')?.content || 'first']);

test('a new build replaces the kept files whole, and a half copied one never does', async () => {
  await onHost(['game'], async ({ dirs: [game], url, context, visit }) => {
    const first = await visit('game');
    await keptWhole(first);
    const [old] = Object.keys(await keptFiles(first));

    // The next build: two of the page's files and the worker change. Copied
    // in the worst order, the worker and one file come first, the page last.
    const page = readFileSync(join(game, 'reelix_page.js'), 'utf8') + "ReelixPage.build = 'second';\n";
    const html = readFileSync(join(game, 'index.html'), 'utf8')
      .replace('<title>', '<meta name="build" content="second"><title>');
    const oldHtml = readFileSync(join(game, 'index.html'));
    writeFileSync(join(game, 'reelix_page.js'), page);
    writeFileSync(join(game, 'index.html'), html);
    const next = 'reelix-0000000000000002';
    const worker = newWorker(game, next);
    writeFileSync(join(game, 'index.html'), oldHtml);
    writeFileSync(join(game, 'reelix_sw.js'), worker);

    // The half copied build fails to install: the old one opens and plays, whole.
    await first.reload();
    await waitForScreen(first, 'greets you at the door');
    const tried = await first.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      const found = new Promise((ok) => r.addEventListener('updatefound', () => ok(r.installing), { once: true }));
      r.update().catch(() => {});
      const w = r.installing || await found;
      await new Promise((ok) => {
        const done = () => (w.state === 'redundant' || w.state === 'installed' || w.state === 'activated') && ok();
        w.addEventListener('statechange', done);
        done();
      });
      return w.state;
    });
    assert.equal(tried, 'redundant');
    assert.deepEqual(await workers(first), { active: true, waiting: false, installing: false });
    assert.deepEqual(Object.keys(await keptFiles(first)), [old]);
    await first.reload();
    await waitForScreen(first, 'greets you at the door');
    assert.deepEqual(await build(first), ['first', 'first']);
    await sitDown(first);
    await press(first, 'Enter');
    await waitForScreen(first, 'Press Enter to pull the arm');

    // The rest of the copy: the open tab plays on with the old build, whole,
    // while the new one waits.
    writeFileSync(join(game, 'index.html'), html);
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
    const name = `${next} ${url}game/`;
    assert.deepEqual(Object.keys(kept), [name], `the old cache was ${old}`);
    for (const [path, bytes] of Object.entries(kept[name])) {
      const file = path === '/game/' ? 'index.html' : path.slice('/game/'.length);
      assert.equal(bytes, statSync(join(game, file)).size, `${file} is kept from the old build`);
    }
    await look.close();

    const second = await visit('game');
    assert.deepEqual(await build(second), ['second', 'second']);
    assert.deepEqual(second.errors, []);
    await second.close();
  });
});

// Puts damaged copies of the files in the worker's cache, as a full disk or
// a crash while writing leaves them.
const damage = (page, files) => page.evaluate(async (files) => {
  const r = await navigator.serviceWorker.getRegistration();
  const name = (await caches.keys()).find((k) => k.endsWith(' ' + r.scope));
  const c = await caches.open(name);
  for (const f of files) {
    const url = new URL(f, r.scope).href;
    const whole = new Uint8Array(await (await c.match(url)).arrayBuffer());
    await c.put(url, new Response(whole.slice(0, whole.length >> 1), { headers: { 'Content-Type': 'application/wasm' } }));
  }
}, files);

test('a damaged kept file is fetched again, and with no network the failure line says so', async () => {
  await onHost(['game'], async ({ dirs: [game], visit, cut, back }) => {
    const page = await visit('game');
    await keptWhole(page);
    await damage(page, ['reelix.wasm', 'reelix.data']);
    await page.reload();
    await waitForScreen(page, 'greets you at the door');
    await sitDown(page);
    const kept = await keptFiles(page);
    const files = Object.values(kept)[0];
    for (const f of ['reelix.wasm', 'reelix.data'])
      assert.equal(files['/game/' + f], statSync(join(game, f)).size, f);

    // Damaged again and offline: the page cannot start, and says why.
    await damage(page, ['reelix.wasm']);
    await cut();
    await page.reload();
    await page.waitForFunction(() => !document.getElementById('failure').hidden, { timeout: 20000 });
    assert.match(await page.$eval('#failure', (e) => e.textContent),
      /kept copy failed, and the network cannot be reached/);
    // Online again, it plays.
    await back();
    await page.reload();
    await waitForScreen(page, 'greets you at the door');
    assert.equal(await isVisible(page, '#failure'), false);
    await page.close();
  });
});

test('a page that cannot start from an older worker\'s copy loads once more from the network', async () => {
  await onHost(['game'], async ({ dirs: [game], url, visit }) => {
    // A worker of an older kind, which kept whatever the server gave it.
    const real = readFileSync(join(game, 'reelix_sw.js'), 'utf8');
    const files = keptList(real).map(([f]) => f);
    writeFileSync(join(game, 'reelix_sw.js'), `const CACHE = 'reelix-0000000000000001';
const FILES = ${JSON.stringify(files)};
self.addEventListener('install', (e) => e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES))));
self.addEventListener('fetch', (e) => e.respondWith(caches.open(CACHE)
  .then((c) => c.match(e.request, { ignoreSearch: true })).then((hit) => hit || fetch(e.request))));
`);
    const page = await visit('game');
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return r && r.active && (await (await caches.open('reelix-0000000000000001')).keys()).length > 10;
    }, { polling: 100, timeout: 20000 });
    await page.evaluate(async (url) => {
      const c = await caches.open('reelix-0000000000000001');
      const whole = new Uint8Array(await (await c.match(url)).arrayBuffer());
      await c.put(url, new Response(whole.slice(0, 1000), { headers: { 'Content-Type': 'application/wasm' } }));
    }, url + 'game/reelix.wasm');
    writeFileSync(join(game, 'reelix_sw.js'), real);
    let loads = 0;
    page.on('load', () => loads++);
    await page.reload();
    // The broken start removes that worker and loads the build from the
    // network; this build's worker keeps it afresh.
    await waitForScreen(page, 'greets you at the door');
    await sitDown(page);
    assert.equal(await isVisible(page, '#failure'), false);
    assert.equal(loads, 2);
    await keptWhole(page);
    const script = await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).active.scriptURL);
    assert.equal(script, url + 'game/reelix_sw.js');
    await page.close();
  });
});

test('two folders of one site both open offline', async () => {
  await onHost(['a', 'b'], async ({ url, visit }) => {
    const a = await visit('a');
    await keptWhole(a);
    const b2 = await visit('b');
    await keptWhole(b2);
    const names = (await b2.evaluate(() => caches.keys())).sort();
    assert.equal(names.length, 2, JSON.stringify(names));
    assert.ok(names[0].endsWith(` ${url}a/`) && names[1].endsWith(` ${url}b/`), JSON.stringify(names));
    for (const page of [a, b2]) {
      await page.setOfflineMode(true);
      await page.reload();
      await waitForScreen(page, 'greets you at the door');
      await sitDown(page);
      await page.setOfflineMode(false);
      await page.close();
    }
  });
});
