// The browser build's figures (make web-bench): the page's transfer size, the
// time from navigation to the door's first picture, the tab's CPU at the coin
// prompt against an idle page, the onset of a tone after a key, and what
// Asyncify costs in size and speed. Each figure comes with its peer or floor
// measured in the same run.
//
//   node bench/web_figures.mjs SITEDIR [--quick]   (build-web/site; the bench programs beside it)
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { launch, openCasino, press, sitDown, waitForScreen } from '../tests/web/lib.mjs';

const dir = process.argv[2] || 'build-web/site';
const quick = process.argv.includes('--quick');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

// ---- transfer size
const files = ['index.html', 'reelix_page.js', 'reelix.js', 'reelix.wasm', 'reelix.data'];
let raw = 0, gz = 0, br = 0;
for (const f of files) {
  const body = readFileSync(join(dir, f));
  raw += body.length;
  gz += gzipSync(body, { level: 9 }).length;
  br += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
console.log(`transfer size: ${kb(raw)} as built, ${kb(gz)} gzip -9, ${kb(br)} brotli 11 (${files.join(', ')})`);

// ---- Asyncify: size of the page's program with and without it
const wasm = (f) => statSync(join(dir, f)).size;
const withA = wasm('reelix.wasm');
const without = wasm('../bench/reelix_web_plain.wasm');
console.log(`asyncify size: reelix.wasm ${kb(withA)} with, ${kb(without)} without (x${(withA / without).toFixed(2)}); ` +
  `gzip ${kb(gzipSync(readFileSync(join(dir, 'reelix.wasm')), { level: 9 }).length)} against ` +
  `${kb(gzipSync(readFileSync(join(dir, '../bench/reelix_web_plain.wasm')), { level: 9 }).length)}`);

// ---- Asyncify: speed of the machine's spins, alternating runs, best of each
const spins = quick ? '5000' : '20000';
const best = { asyncify: Infinity, plain: Infinity };
for (let round = 0; round < (quick ? 2 : 5); round++)
  for (const v of ['asyncify', 'plain']) {
    const out = execFileSync('node', ['--no-experimental-fetch', join(dir, `../bench/machine_return_${v}.js`), spins],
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

  // The tab's CPU at the coin prompt against an idle page of the same server.
  const seconds = quick ? 5 : 10;
  async function cpu(page) {
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
      .map((m) => [m.name, m.value]));
    const a = await metric();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const z = await metric();
    return { task: (z.TaskDuration - a.TaskDuration) / seconds, script: (z.ScriptDuration - a.ScriptDuration) / seconds };
  }
  const pct = (x) => (x * 100).toFixed(2) + ' %';
  const game = await openCasino(b, { speech: 'none' });
  await sitDown(game);
  const atPrompt = await cpu(game);
  const idle = await b.newPage();
  await idle.goto(b.url + 'index.html?idle');
  await idle.evaluate(() => window.stop());
  await idle.setContent('<!doctype html><title>idle</title><p>An idle page.</p>');
  const idleCpu = await cpu(idle);
  console.log(`tab CPU at the coin prompt: ${pct(atPrompt.task)} of a core (script ${pct(atPrompt.script)}); ` +
    `idle page ${pct(idleCpu.task)} (script ${pct(idleCpu.script)}); over ${seconds} s`);

  // Tone onset after a key: the key's event time to the first coin tone's
  // start, both on the page's clock (the audio clock read at scheduling).
  await game.evaluate(() => {
    const start = AudioScheduledSourceNode.prototype.start;
    window.onsets = [];
    AudioScheduledSourceNode.prototype.start = function (when) {
      window.onsets.push(performance.now() + (when - this.context.currentTime) * 1000 - ReelixPage.lastKeyAt);
      return start.call(this, when);
    };
  });
  const onsets = [];
  for (let i = 0; i < (quick ? 2 : 5); i++) {
    await game.evaluate(() => { window.onsets.length = 0; });
    await press(game, 'Enter');
    await waitForScreen(game, 'Press Enter to pull the arm');
    onsets.push(await game.evaluate(() => window.onsets[0]));
    await press(game, 'Enter');
    await waitForScreen(game, 'Press Enter to insert coin');
  }
  const latency = await game.evaluate(() => {
    const a = new AudioContext();
    return { base: a.baseLatency * 1000, output: (a.outputLatency || 0) * 1000 };
  });
  console.log(`tone onset after a key: ${median(onsets).toFixed(1)} ms to the scheduled start (median of ${onsets.length}; ` +
    `the lead starts at 25 ms); the audio context adds ${latency.base.toFixed(1)} ms base and ${latency.output.toFixed(1)} ms output latency`);
} finally {
  await b.close();
}
