// The browser build's figures (make web-bench), in chromium and firefox-esr,
// each beside a peer or floor measured in the same run and judged with a
// margin beyond the spread of its own runs:
// - the door's first painted frame (the animation frame after the first blit
//   that shows it) against a minimal emscripten page that draws one frame
//   from wasm, with where the page's load spends its time;
// - the whole tab's CPU at rest (every process of the browser's tree) at the
//   door beside a blank page and at the coin prompt beside a canvas page that
//   blinks the marquee's 35 lights at the game's phase, each measured once the
//   browser has settled (its own start-up work done), over windows long
//   enough that the ratio's spread is smaller than the margin it is judged by;
// - the onset of a tone after a key, with the audio context awake and rested;
// - as information: the transfer size and what Asyncify costs.
// Game and peer run in rotating order, each in a browser of its own.
//
//   node bench/web_figures.mjs WEBDIR [--quick] [--engines=chromium,firefox] [--first-frame-only]
//
// WEBDIR is the web build (build-web): the site in WEBDIR/site, the bench's
// programs and peers (the Makefile's web-bench target) in WEBDIR/bench.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { serve } from '../tools/serve/web_serve.mjs';

const dir = process.argv[2] || 'build-web';
const quick = process.argv.includes('--quick');
const engineArg = process.argv.find((a) => a.startsWith('--engines='));
const engines = engineArg ? engineArg.slice(10).split(',') : ['chromium', 'firefox'];
const firstFrameOnly = process.argv.includes('--first-frame-only');
const siteDir = join(dir, 'site');
const peerDir = join(dir, 'bench', 'web_peer');
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// ---- statistics and verdicts, as the native bench's table reads them: a
// verdict "meets" when every run meets the goal (the worst quartile from eight
// runs on), "MISSES" when none does, and is "within noise" in between.
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
function percentile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  const k = (s.length - 1) * q;
  const lo = Math.floor(k);
  const hi = Math.min(lo + 1, s.length - 1);
  return s[lo] + (s[hi] - s[lo]) * (k - lo);
}
const spread = (xs) => (xs.length >= 8 ? [percentile(xs, 0.25), percentile(xs, 0.75)] : [Math.min(...xs), Math.max(...xs)]);
const good = (xs) => xs.filter((x) => Number.isFinite(x));
function judge(values, limit) {
  const xs = good(values);
  if (!xs.length || xs.length < values.length) return 'MISSES';
  const [lo, hi] = spread(xs);
  if (hi <= limit) return 'meets';
  if (lo > limit) return 'MISSES';
  return 'within noise';
}
function span(values, digits = 2, unit = '') {
  const xs = good(values);
  if (!xs.length) return 'not measured';
  const f = (x) => x.toFixed(digits) + unit;
  if (xs.length === 1) return f(xs[0]);
  const [lo, hi] = spread(xs);
  return `${f(median(xs))} [${f(lo)}-${f(hi)}]`;
}
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

const rows = [];
const row = (figure, measured, peer, goal, verdict = 'information') => rows.push({ figure, measured, peer, goal, verdict });

// ---- transfer size and Asyncify (information: nothing to beat here)
{
  // What a first visit fetches, and all that the service worker keeps (the
  // icons, manifest and help besides; the source tarball is only linked).
  const sizes = (files) => {
    let raw = 0, gz = 0, br = 0;
    for (const f of files) {
      const body = readFileSync(join(siteDir, f));
      raw += body.length;
      gz += gzipSync(body, { level: 9 }).length;
      br += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    }
    return { raw, gz, br, text: `${kb(raw)}; ${kb(gz)} gzip -9; ${kb(br)} brotli 11` };
  };
  // The page and the scripts it loads (its parts and reelix.js), the program and its files.
  const first = ['index.html',
    ...[...readFileSync(join(siteDir, 'index.html'), 'utf8').matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]),
    'reelix.wasm', 'reelix.data'];
  const worker = readFileSync(join(siteDir, 'reelix_sw.js'), 'utf8');
  const kept = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1].replace(/'/g, '"'))
    .map(([f]) => f).filter((f) => f !== './');
  const peerFiles = ['first_frame.html', 'first_frame.js', 'first_frame.wasm', 'first_frame.data'];
  const peerGz = peerFiles.reduce((n, f) => n + gzipSync(readFileSync(join(peerDir, f)), { level: 9 }).length, 0);
  row(`transfer size, first visit (${first.join(', ')})`, sizes(first).text,
    `the emscripten peer: ${kb(peerGz)} gzip -9`, '(information)');
  const all = [...kept, 'reelix_sw.js'];
  const allSizes = sizes(all);
  row(`transfer size, all the service worker keeps (${all.length} files)`,
    `${allSizes.text}; by file, gzip: ${all.map((f) => `${f} ${kb(sizes([f]).gz)}`).join(', ')}`, '',
    '<= 100 KiB gzip', allSizes.gz <= 100 * 1024 ? 'meets' : 'MISSES');
  const size = (f) => statSync(join(dir, f)).size;
  const gzSize = (f) => gzipSync(readFileSync(join(dir, f)), { level: 9 }).length;
  const withA = size('site/reelix.wasm');
  const without = size('bench/reelix_web_plain.wasm');
  row('Asyncify: reelix.wasm', `${kb(withA)} (${kb(gzSize('site/reelix.wasm'))} gzip)`,
    `linked without it: ${kb(without)} (${kb(gzSize('bench/reelix_web_plain.wasm'))} gzip), x${(withA / without).toFixed(2)}`,
    '(information)');

  const spins = quick ? '5000' : '20000';
  const runs = { asyncify: [], plain: [] };
  for (let round = 0; round < (quick ? 2 : 5); round++)
    for (const v of round % 2 ? ['plain', 'asyncify'] : ['asyncify', 'plain']) {
      const out = execFileSync('node', ['--no-experimental-fetch', join(dir, `bench/machine_return_${v}.js`), spins],
        { encoding: 'utf8' });
      runs[v].push(Number(/([0-9.]+) us per spin/.exec(out)?.[1]));
    }
  const ratios = runs.asyncify.map((a, i) => a / runs.plain[i]);
  row(`Asyncify: the machine's spins under node (${runs.plain.length} runs of ${spins})`,
    `${span(runs.asyncify, 0, ' us')} a spin; x${span(ratios)}`, `without it: ${span(runs.plain, 0, ' us')}`,
    '(information)');
}

// ---- the browsers, through puppeteer-core from the browser tests' packages
const requireHere = createRequire(new URL('../tests/web/package.json', import.meta.url));
let puppeteerPath;
try {
  puppeteerPath = requireHere.resolve('puppeteer-core');
} catch {
  console.error('web-bench: no puppeteer-core in tests/web/node_modules (bash scripts/setup-deps.sh test)');
  process.exit(1);
}
const puppeteerModule = await import(pathToFileURL(puppeteerPath).href);
const puppeteer = puppeteerModule.default ?? puppeteerModule;

const BROWSERS = {
  chromium: { env: 'REELIX_CHROMIUM', names: ['chromium', 'chromium-browser', 'google-chrome'] },
  firefox: { env: 'REELIX_FIREFOX', names: ['firefox-esr', 'firefox'] },
};
function browserPath(engine) {
  const b = BROWSERS[engine];
  if (process.env[b.env]) return process.env[b.env];
  for (const d of (process.env.PATH || '').split(delimiter))
    for (const name of b.names) if (existsSync(join(d, name))) return join(d, name);
  return null;
}
// Both engines as the browser tests run them: sound allowed without a gesture
// and muted. This machine has no sound device, and there firefox's audio
// context never runs; its mock audio backend (a device that renders in real
// time into nothing) stands in, so a tone sounds and the page's context rests
// as it would on a real device.
async function launch(engine) {
  const executablePath = browserPath(engine);
  if (engine === 'firefox')
    return puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, protocol: 'webDriverBiDi',
      extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0, 'media.volume_scale': '0.0',
        'media.cubeb.force_mock_context': true },
    });
  return puppeteer.launch({
    browser: 'chrome', executablePath, headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
}
async function newPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  return page;
}

async function waitForScreen(page, text, timeout = 60000) {
  await page.waitForFunction((t) => window.ReelixPage && ReelixPage.screen.text.includes(t), { timeout, polling: 20 }, text);
}
async function press(page, ...keys) {
  for (const k of keys) await page.keyboard.press(k);
}
// From the door to the keyboard coin prompt of a quarter machine with $5.
async function sitDown(page) {
  await press(page, 'q');
  await waitForScreen(page, 'how much money');
  await page.keyboard.type('5');
  await press(page, 'Enter');
  await waitForScreen(page, 'Press #1 for keyboard');
  await press(page, '1');
  await waitForScreen(page, 'Press Enter to insert coin');
}
const noSpeech = () => {
  localStorage.setItem('reelix.speech', 'none');
  // The page counts its sleeps only when asked to.
  window.reelixTesting = true;
};

// The first painted frame: the animation frame after the first blit to the
// canvas that shows the page's picture (on the game's page, a screen with
// text), on both pages alike; with when the page's files were fetched and
// when its .wasm was compiled, to show where the time goes.
function firstFrameProbe() {
  const f = { blitAt: 0, frameAt: 0, compile: [] };
  window.firstFrame = f;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  let asked = false;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const r = put.apply(this, args);
    if (!f.frameAt && !asked) {
      asked = true;
      const blitAt = performance.now();
      requestAnimationFrame(() => {
        asked = false;
        if (window.ReelixPage && !ReelixPage.screen.text.trim()) return;
        f.blitAt = blitAt;
        f.frameAt = performance.now();
      });
    }
    return r;
  };
  // emscripten's loader starts by reading the global Module (the game's page
  // sets it first): the first read is when the loader's script runs.
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() {
      if (!f.loaderAt) f.loaderAt = performance.now();
      return module;
    },
    set(v) { module = v; },
  });
  for (const name of ['instantiateStreaming', 'instantiate', 'compileStreaming', 'compile']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      const entry = { name, start: performance.now(), end: 0 };
      f.compile.push(entry);
      const p = original.apply(this, args);
      p.then(() => { entry.end = performance.now(); }, () => {});
      return p;
    };
  }
}
async function firstFrame(engine, url) {
  const browser = await launch(engine);
  try {
    const page = await newPage(browser);
    await page.evaluateOnNewDocument(noSpeech);
    await page.evaluateOnNewDocument(firstFrameProbe);
    await page.goto(url);
    await page.waitForFunction(() => window.firstFrame.frameAt > 0, { timeout: 30000, polling: 20 });
    return await page.evaluate(() => {
      const f = window.firstFrame;
      const files = {};
      for (const e of performance.getEntriesByType('resource')) {
        const name = e.name.split('/').pop().split('.').pop();  // js, wasm, data
        if (['wasm', 'data'].includes(name) || (name === 'js' && !/_page\.js$/.test(e.name)))
          files[name] = { start: e.startTime, end: e.responseEnd };
      }
      const c = f.compile.find((e) => e.end) || null;
      const nav = performance.getEntriesByType('navigation')[0];
      const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint');
      return {
        frame: f.frameAt, blit: f.blitAt, files, compile: c, loader: f.loaderAt,
        loaded: nav ? nav.domContentLoadedEventEnd : NaN, painted: paint ? paint.startTime : NaN,
      };
    });
  } finally {
    await browser.close();
  }
}

// The whole tab's CPU: the nanoseconds on a processor (schedstat) of every
// thread of every process under the browser's, by thread, so that a stretch
// counts what each thread ran within it. A thread that ends within the stretch
// takes its last share with it: those are counted, to show when that happened.
function treeThreads(rootPid) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const ns = new Map();
  for (const pid of parent.keys()) {
    let p = pid;
    while (p > 1 && p !== rootPid) p = parent.get(p) ?? 0;
    if (p !== rootPid) continue;
    try {
      // (chromium's child processes rewrite theirs as one string of words)
      const kind = processKind(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/).filter(Boolean),
        readFileSync(`/proc/${pid}/comm`, 'utf8').trim());
      for (const tid of readdirSync(`/proc/${pid}/task`))
        ns.set(`${pid}/${tid}`, {
          kind, ns: Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]),
        });
    } catch {
      // gone meanwhile
    }
  }
  return ns;
}
// What a process of the browser is: chromium's --type (a utility process by
// its service; none for the browser itself), else its name (firefox names its
// processes: Web Content, RDD Process, Socket Process, ...).
function processKind(args, name) {
  const type = args.find((a) => a.startsWith('--type='))?.slice(7);
  if (type === 'utility') {
    const sub = args.find((a) => a.startsWith('--utility-sub-type='))?.slice(19) ?? '';
    return sub.split('.')[0] || 'utility';
  }
  if (type) return type;
  return /^chrom/.test(name) ? 'browser' : name;
}
function cpuBetween(before, after) {
  let ns = 0, ended = 0;
  const kinds = {};
  for (const [tid, t] of after) {
    const d = t.ns - (before.get(tid)?.ns ?? 0);
    ns += d;
    kinds[t.kind] = (kinds[t.kind] ?? 0) + d;
  }
  for (const tid of before.keys()) if (!after.has(tid)) ended++;
  return { seconds: ns / 1e9, ended, kinds };
}

const peers = await serve(peerDir, 0);
const site = await serve(siteDir, 0);
// The rest windows start after the browser has settled: a blank page costs
// several times as much in its first seconds (its own start-up work) as 5 s
// later.
const settleSeconds = quick ? 4 : 5;
const tabSeconds = quick ? 8 : 15;
// Eight runs from a full bench, so that a verdict reads the worst quartile.
const rounds = quick ? 2 : 8;
const frameRounds = quick ? 3 : 8;

const scenes = {
  blank: async (page) => page.goto(peers.url + 'blank.html'),
  blink: async (page) => page.goto(peers.url + 'blink.html'),
  door: async (page) => {
    await page.evaluateOnNewDocument(noSpeech);
    await page.goto(site.url);
    await waitForScreen(page, 'greets you at the door');
  },
  coin: async (page) => {
    await page.evaluateOnNewDocument(noSpeech);
    await page.goto(site.url);
    await waitForScreen(page, 'greets you at the door');
    await sitDown(page);
  },
};
// The page's wakes (the game's sleeps, the peer's flips) and what it puts on
// the canvas.
function blitCounter() {
  window.blits = { count: 0, pixels: 0 };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    window.blits.count++;
    window.blits.pixels += dirty.length === 4 ? dirty[2] * dirty[3] : image.width * image.height;
    return put.call(this, image, x, y, ...dirty);
  };
  const fill = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (x, y, w, h) {
    window.blits.count++;
    window.blits.pixels += w * h;
    return fill.call(this, x, y, w, h);
  };
}
const wakes = async (page) => page.evaluate(() => ({
  wakes: (window.ReelixPage ? ReelixPage.sleeps : window.flips) ?? NaN,
  blits: window.blits.count,
  pixels: window.blits.pixels,
}));
async function tabCpu(engine, scene) {
  const browser = await launch(engine);
  try {
    const page = await newPage(browser);
    await page.evaluateOnNewDocument(blitCounter);
    await scenes[scene](page);
    await sleep(settleSeconds * 1000);  // past the page's audio rest and the browser's start-up
    const pid = browser.process().pid;
    const w0 = await wakes(page);
    const c0 = treeThreads(pid);
    const t0 = performance.now();
    await sleep(tabSeconds * 1000);
    const c1 = treeThreads(pid);
    const s = (performance.now() - t0) / 1000;
    const w1 = await wakes(page);
    const used = cpuBetween(c0, c1);
    const blits = w1.blits - w0.blits;
    return {
      cpu: used.seconds / s, ended: used.ended,
      kinds: Object.fromEntries(Object.entries(used.kinds).map(([k, v]) => [k, v / 1e9 / s])), threads: c1.size, wakes: (w1.wakes - w0.wakes) / s,
      blits: blits / s, pixels: blits ? (w1.pixels - w0.pixels) / blits : 0,
    };
  } finally {
    await browser.close();
  }
}

// Tone onset after a key: the key's event time to the first coin tone's start
// on the audio clock (read beside the page's clock when the tone is placed),
// with the context awake (keys in quick succession) and after it has rested.
async function toneOnsets(engine) {
  const browser = await launch(engine);
  try {
    const page = await newPage(browser);
    await page.evaluateOnNewDocument(noSpeech);
    await page.goto(site.url);
    await waitForScreen(page, 'greets you at the door');
    await sitDown(page);
    await page.evaluate(() => {
      const start = AudioScheduledSourceNode.prototype.start;
      window.onsets = [];
      AudioScheduledSourceNode.prototype.start = function (when) {
        window.onsets.push(performance.now() + (when - this.context.currentTime) * 1000 - ReelixPage.lastKeyAt);
        return start.call(this, when);
      };
    });
    const onsets = { awake: [], rested: [] };
    for (let i = 0; i < (quick ? 2 : 5); i++)
      for (const kind of ['awake', 'rested']) {
        await sleep(kind === 'rested' ? 2000 : 100);
        await page.evaluate(() => { window.onsets.length = 0; });
        await press(page, 'Enter');
        await waitForScreen(page, 'Press Enter to pull the arm');
        await sleep(100);
        onsets[kind].push(await page.evaluate(() => window.onsets[0] ?? NaN));
        await press(page, 'Enter');
        await waitForScreen(page, 'Press Enter to insert coin');
      }
    // What the engine's audio output adds after a tone's start (a fresh
    // context's own figures; firefox reports no output latency headless).
    onsets.latency = await page.evaluate(() => {
      const a = new AudioContext();
      const l = { base: a.baseLatency * 1000, output: (a.outputLatency || 0) * 1000 };
      a.close();
      return l;
    });
    return onsets;
  } finally {
    await browser.close();
  }
}

const ENGINE_NAMES = { chromium: 'chromium', firefox: 'firefox-esr' };
for (const engine of engines) {
  const E = ENGINE_NAMES[engine] || engine;
  if (!browserPath(engine)) {
    row(`${E}: every figure`, 'not measured: no such browser on PATH', '', '', 'MISSES');
    continue;
  }
  // The door's first painted frame against the emscripten peer, alternating
  // which goes first.
  const frames = { game: [], peer: [] };
  for (let i = 0; i < frameRounds; i++)
    for (const who of i % 2 ? ['peer', 'game'] : ['game', 'peer']) {
      try {
        frames[who].push(await firstFrame(engine, who === 'game' ? site.url : peers.url + 'first_frame.html'));
      } catch (e) {
        console.error(`${E}: ${who}'s first frame: ${e.message.split('\n')[0]}`);
        frames[who].push(null);
      }
    }
  const at = (runs, pick) => runs.map((r) => (r ? pick(r) : NaN));
  const gameMs = at(frames.game, (r) => r.frame);
  const peerMs = at(frames.peer, (r) => r.frame);
  const frameRatio = gameMs.map((g, i) => g / peerMs[i]);
  row(`${E}: the door's first painted frame`, `${span(gameMs, 0, ' ms')} after navigation; x${span(frameRatio)} the peer`,
    `a minimal emscripten page drawing one frame from wasm: ${span(peerMs, 0, ' ms')}`, '<= 1.5x the peer', judge(frameRatio, 1.5));
  for (const who of ['game', 'peer']) {
    const runs = frames[who];
    const file = (k, e) => at(runs, (r) => r.files[k]?.[e] ?? NaN);
    const compileEnd = at(runs, (r) => r.compile?.end ?? NaN);
    const compileName = runs.find((r) => r?.compile)?.compile.name ?? 'none seen';
    const gap = at(runs, (r) => r.frame - r.blit);
    row(`  where the ${who === 'game' ? "game's" : "peer's"} load goes`,
      `DOMContentLoaded ${span(at(runs, (r) => r.loaded), 0)} ms; first paint ${span(at(runs, (r) => r.painted), 0, ' ms')}; ` +
      `loader's .js fetched ${span(file('js', 'start'), 0)}-${span(file('js', 'end'), 0)} ms, runs at ${span(at(runs, (r) => r.loader), 0)} ms; ` +
      `.wasm ${span(file('wasm', 'start'), 0)}-${span(file('wasm', 'end'), 0)} ms; ` +
      `.data ${span(file('data', 'start'), 0)}-${span(file('data', 'end'), 0)} ms; ${compileName} done at ${span(compileEnd, 0)} ms; ` +
      `first blit to its frame ${span(gap, 1)} ms`, '', '(information)');
  }

  if (firstFrameOnly) continue;
  // The whole tab's CPU at rest, the four scenes in rotating order.
  const names = Object.keys(scenes);
  const cpu = Object.fromEntries(names.map((k) => [k, []]));
  for (let round = 0; round < rounds; round++)
    for (let i = 0; i < names.length; i++) {
      const name = names[(i + round) % names.length];
      try {
        cpu[name].push(await tabCpu(engine, name));
      } catch (e) {
        console.error(`${E}: ${name}: ${e.message.split('\n')[0]}`);
        cpu[name].push({ cpu: NaN, wakes: NaN, blits: NaN, pixels: NaN, threads: NaN, ended: 0 });
      }
    }
  const pct = (k) => cpu[k].map((r) => r.cpu * 100);
  const per = (k) => cpu[k].map((r) => r.wakes);
  const byRound = (a, b) => cpu[a].map((r, i) => r.cpu / cpu[b][i].cpu);
  const how = `${rounds} runs of ${tabSeconds} s, ${settleSeconds} s after load`;
  row(`${E}: whole tab CPU at the door (${how})`,
    `${span(pct('door'), 2, ' %')} of a core, ${span(per('door'))} sleeps/s; x${span(byRound('door', 'blank'))} the peer`,
    `a blank page: ${span(pct('blank'), 2, ' %')}`, '<= 1.1x the peer', judge(byRound('door', 'blank'), 1.1));
  row(`${E}: whole tab CPU at the coin prompt (${how})`,
    `${span(pct('coin'), 2, ' %')} of a core, ${span(per('coin'))} sleeps/s; x${span(byRound('coin', 'blink'))} the peer`,
    `a canvas page blinking the marquee's 35 lights at the game's phase: ${span(pct('blink'), 2, ' %')}, ${span(per('blink'))} wakes/s`,
    '<= 1.2x the peer', judge(byRound('coin', 'blink'), 1.2));
  const drawn = (k) => `${span(cpu[k].map((r) => r.blits), 2)} canvas draws/s of ${span(cpu[k].map((r) => r.pixels), 0)} pixels`;
  // Each scene's cost by process, medians of its runs, in % of a core.
  const byKind = (k) => {
    const kinds = [...new Set(cpu[k].flatMap((r) => Object.keys(r.kinds ?? {})))].sort();
    return kinds.map((kind) => `${kind} ${(median(cpu[k].map((r) => r.kinds?.[kind] ?? 0)) * 100).toFixed(2)}`)
      .join(', ');
  };
  row('  by process (% of a core, medians)', `door: ${byKind('door')}; coin prompt: ${byKind('coin')}`,
    `blank: ${byKind('blank')}; blinking peer: ${byKind('blink')}`, '(information)');
  const ended = names.reduce((n, k) => n + cpu[k].reduce((m, r) => m + (r.ended || 0), 0), 0);
  row('  what the pages draw at rest', `the coin prompt: ${drawn('coin')}; the door: ${drawn('door')}`,
    `the blinking peer: ${drawn('blink')}`,
    `(information; ${span(cpu.coin.map((r) => r.threads), 0)} threads in the coin prompt's browser, ` +
    `${ended} threads of all ${E}'s stretches ended within them)`);

  const onsets = await toneOnsets(engine).catch((e) => {
    console.error(`${E}: tone onsets: ${e.message.split('\n')[0]}`);
    return { awake: [NaN], rested: [NaN], latency: { base: NaN, output: NaN } };
  });
  row(`${E}: a key to the coin tone's onset, context awake`, span(onsets.awake, 1, ' ms'),
    'the lead the page gives a tone: 25 ms', '< 30 ms', judge(onsets.awake, 30));
  row(`${E}: the same after 2 s at rest (context suspended)`, span(onsets.rested, 1, ' ms'),
    'the lead the page gives a tone: 25 ms', '< 30 ms', judge(onsets.rested, 30));
  row('  the audio output after the start', `base latency ${onsets.latency.base.toFixed(1)} ms, ` +
    `output latency ${onsets.latency.output.toFixed(1)} ms`, '', '(information)');
}
peers.server.close();
site.server.close();

// ---- the table
const cols = ['figure', 'measured', 'peer', 'goal', 'verdict'];
const esc = (s) => String(s).replace(/\|/g, '\\|');
console.log(`| ${cols.join(' | ')} |`);
console.log(`|${cols.map(() => '---').join('|')}|`);
for (const r of rows) console.log(`| ${cols.map((c) => esc(r[c])).join(' | ')} |`);
