// The browser build's figures (make web-bench): the page's transfer size, the
// time from navigation to the door's first picture, the onset of a tone after
// a key, the whole tab's CPU at the door and the coin prompt against a blank
// page and a blinking canvas page, and what
// Asyncify costs in size and speed. Each figure comes with its peer or floor
// measured in the same run.
//
//   node bench/web_figures.mjs WEBDIR [--quick]
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { CHROMIUM_ARGS, chromiumApi, chromiumPath, launch, openCasino, press, siteDir, sitDown, sleep, waitForScreen } from '../tests/web/lib.mjs';
import { serve } from '../tools/web_serve.mjs';

const dir = process.argv[2] || 'build-web';
const quick = process.argv.includes('--quick');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

// ---- transfer size
const files = ['index.html', 'reelix_page.js', 'reelix.js', 'reelix.wasm', 'reelix.data'];
let raw = 0, gz = 0, br = 0;
for (const f of files) {
  const body = readFileSync(join(siteDir(), f));
  raw += body.length;
  gz += gzipSync(body, { level: 9 }).length;
  br += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
console.log(`transfer size: ${kb(raw)} as built, ${kb(gz)} gzip -9, ${kb(br)} brotli 11 (${files.join(', ')})`);

// ---- Asyncify: size of the page's program with and without it
const wasm = (f) => statSync(join(dir, f)).size;
const withA = wasm('site/reelix.wasm');
const without = wasm('bench/reelix_web_plain.wasm');
console.log(`asyncify size: reelix.wasm ${kb(withA)} with, ${kb(without)} without (x${(withA / without).toFixed(2)}); ` +
  `gzip ${kb(gzipSync(readFileSync(join(siteDir(), 'reelix.wasm')), { level: 9 }).length)} against ` +
  `${kb(gzipSync(readFileSync(join(dir, 'bench/reelix_web_plain.wasm')), { level: 9 }).length)}`);

// ---- Asyncify: speed of the machine's spins, alternating runs, best of each
const spins = quick ? '5000' : '20000';
const best = { asyncify: Infinity, plain: Infinity };
for (let round = 0; round < (quick ? 2 : 5); round++)
  for (const v of ['asyncify', 'plain']) {
    const out = execFileSync('node', ['--no-experimental-fetch', join(dir, `bench/machine_return_${v}.js`), spins],
      { encoding: 'utf8' });
    best[v] = Math.min(best[v], Number(/([0-9.]+) us per spin/.exec(out)[1]));
  }
console.log(`asyncify speed: ${best.asyncify} us per spin with, ${best.plain} without ` +
  `(x${(best.asyncify / best.plain).toFixed(2)}; best of ${quick ? 2 : 5} runs of ${spins} spins under node)`);

// ---- in the browser
const b = await launch();
try {
  // Navigation to the door's first picture, against the page's own
  // DOMContentLoaded (the floor: the HTML alone).
  const door = [], loaded = [];
  for (let i = 0; i < (quick ? 3 : 7); i++) {
    const page = await b.newPage();
    await page.goto(b.url);
    await waitForScreen(page, 'greets you at the door');
    const t = await page.evaluate(() => ({
      door: ReelixPage.firstPictureAt,
      loaded: performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
    }));
    door.push(t.door);
    loaded.push(t.loaded);
    await page.close();
  }
  console.log(`door's first picture: ${median(door).toFixed(0)} ms after navigation (median of ${door.length}); ` +
    `the HTML's DOMContentLoaded at ${median(loaded).toFixed(0)} ms`);

  // Tone onset after a key: the key's event time to the first coin tone's
  // start on the audio clock (read beside the page's clock when the tone is
  // placed), with the context awake (keys in quick succession) and after it
  // has rested (no tone for two seconds).
  const game = await openCasino(b, { speech: 'none' });
  await sitDown(game);
  await game.evaluate(() => {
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
      await game.evaluate(() => { window.onsets.length = 0; });
      await press(game, 'Enter');
      await waitForScreen(game, 'Press Enter to pull the arm');
      onsets[kind].push(await game.evaluate(() => window.onsets[0]));
      await press(game, 'Enter');
      await waitForScreen(game, 'Press Enter to insert coin');
    }
  const latency = await game.evaluate(() => {
    const a = new AudioContext();
    return { base: a.baseLatency * 1000, output: (a.outputLatency || 0) * 1000 };
  });
  const spread = (xs) => `${Math.min(...xs).toFixed(1)}-${Math.max(...xs).toFixed(1)}`;
  console.log(`tone onset after a key: ${median(onsets.awake).toFixed(1)} ms awake (${spread(onsets.awake)}), ` +
    `${median(onsets.rested).toFixed(1)} ms after 2 s at rest (${spread(onsets.rested)}), to the start on the ` +
    `audio clock (medians of ${onsets.awake.length}; goal under 30 ms); the audio context adds ` +
    `${latency.base.toFixed(1)} ms base and ${latency.output.toFixed(1)} ms output latency`);
  await game.close();
} finally {
  await b.close();
}

// ---- the whole tab's CPU at rest: every process of the browser's tree
// (browser, renderer, GPU, audio service), each scene in a browser of its own,
// the scenes in rotating order, beside the peers: a blank page and a canvas
// page that blinks one cell at the game's phase (bench/web_peer/).
function treeCpuSeconds(rootPid) {
  const parent = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(f[1]));
      ticks.set(Number(name), Number(f[11]) + Number(f[12]));
    } catch {
      // gone meanwhile
    }
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0)
      if (p === rootPid) {
        sum += t;
        break;
      }
  }
  return sum / 100;  // USER_HZ
}

const peers = await serve(join(dirname(fileURLToPath(import.meta.url)), 'web_peer'), 0);
const site = await serve(siteDir(), 0);
const scenes = {
  blank: async (page) => page.goto(peers.url + 'blank.html'),
  blink: async (page) => page.goto(peers.url + 'blink.html'),
  door: async (page) => {
    await page.addInitScript(() => localStorage.setItem('reelix.speech', 'none'));
    await page.goto(site.url);
    await waitForScreen(page, 'greets you at the door');
  },
  coin: async (page) => {
    await page.addInitScript(() => localStorage.setItem('reelix.speech', 'none'));
    await page.goto(site.url);
    await waitForScreen(page, 'greets you at the door');
    await sitDown(page);
  },
};
const wakes = async (page) => page.evaluate(() => (window.ReelixPage ? ReelixPage.sleeps : window.flips) ?? NaN);
const chromium = await chromiumApi();
const tabSeconds = quick ? 5 : 10;
const cpuRuns = Object.fromEntries(Object.keys(scenes).map((k) => [k, []]));
const wakeRuns = Object.fromEntries(Object.keys(scenes).map((k) => [k, []]));
const names = Object.keys(scenes);
for (let round = 0; round < (quick ? 2 : 4); round++)
  for (let i = 0; i < names.length; i++) {
    const name = names[(i + round) % names.length];
    const server = await chromium.launchServer({ executablePath: chromiumPath(), args: CHROMIUM_ARGS });
    try {
      const browser = await chromium.connect(server.wsEndpoint());
      const page = await browser.newPage();
      await scenes[name](page);
      await page.waitForTimeout(2000);
      const pid = server.process().pid;
      const w0 = await wakes(page);
      const c0 = treeCpuSeconds(pid);
      const t0 = performance.now();
      await new Promise((ok) => setTimeout(ok, tabSeconds * 1000));
      const c1 = treeCpuSeconds(pid);
      const w1 = await wakes(page);
      const s = (performance.now() - t0) / 1000;
      cpuRuns[name].push((c1 - c0) / s);
      wakeRuns[name].push((w1 - w0) / s);
      await browser.close();
    } finally {
      await server.close();
    }
  }
peers.server.close();
site.server.close();
const pctOf = (xs) => `${(median(xs) * 100).toFixed(2)} % (${(Math.min(...xs) * 100).toFixed(2)}-${(Math.max(...xs) * 100).toFixed(2)})`;
const ratio = (a, b) => (median(cpuRuns[a]) / median(cpuRuns[b])).toFixed(2);
console.log(`whole tab CPU at rest, of a core (median and range of ${cpuRuns.blank.length} runs of ${tabSeconds} s, ` +
  `every process of the browser): blank page ${pctOf(cpuRuns.blank)}; door ${pctOf(cpuRuns.door)} ` +
  `(x${ratio('door', 'blank')} the blank page, goal 1.1); blinking-cell canvas peer ${pctOf(cpuRuns.blink)} ` +
  `(${median(wakeRuns.blink).toFixed(2)} wakes/s); coin prompt ${pctOf(cpuRuns.coin)} ` +
  `(${median(wakeRuns.coin).toFixed(2)} sleeps/s; x${ratio('coin', 'blink')} the canvas peer, goal 1.2)`);
