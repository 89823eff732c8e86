// The phone's figures, each beside its peer from the same run: the site's
// transfer size (the first load, and everything the service worker keeps),
// the door's first picture after navigation on a desktop and in a phone's
// emulation (beside each, the page's own DOMContentLoaded, the floor), and the
// coin's first tone after a tap on the picture beside the same after the
// Enter key: when the game asks the page for it, and (where an audio context
// runs) its scheduled onset.
//
//   node bench/web_touch_figures.mjs SITEDIR [ENGINE]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { DESKTOP, launch, openCasino, press, sitDown, waitForScreen } from '../tests/web/lib.mjs';

const dir = process.argv[2] || 'build-web/site';
const engine = process.argv[3] || 'chromium';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function sizes(files) {
  let raw = 0, gz = 0, br = 0;
  for (const f of files) {
    const body = readFileSync(join(dir, f));
    raw += body.length;
    gz += gzipSync(body, { level: 9 }).length;
    br += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return `${kb(raw)} as built, ${kb(gz)} gzip -9, ${kb(br)} brotli 11`;
}
// The page and the scripts it loads (its parts and reelix.js), the program and its files.
const first = ['index.html',
  ...[...readFileSync(join(dir, 'index.html'), 'utf8').matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]),
  'reelix.wasm', 'reelix.data'];
const worker = readFileSync(join(dir, 'reelix_sw.js'), 'utf8');
const kept = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1].replace(/'/g, '"'))
  .map(([f]) => f).filter((f) => f !== './');
console.log(`transfer size, first load (${first.length} files): ${sizes(first)}`);
console.log(`transfer size, all the worker keeps (${kept.length + 1} files): ${sizes([...kept, 'reelix_sw.js'])}`);

const b = await launch(engine, dir);
try {
  for (const [name, viewport] of [['desktop', DESKTOP], ['phone emulation', PHONE]]) {
    const door = [], loaded = [];
    for (let i = 0; i < 7; i++) {
      const page = await b.newPage(viewport);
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
    console.log(`${engine} ${name}: door's first picture ${median(door).toFixed(0)} ms after navigation ` +
      `(median of 7, ${Math.min(...door).toFixed(0)}-${Math.max(...door).toFixed(0)}); ` +
      `its DOMContentLoaded ${median(loaded).toFixed(0)} ms`);
  }

  // The tone onset: from the input event's time to the first coin tone's
  // scheduled start, both on the page's clock.
  const page = await openCasino(b, { speech: 'none' }, await b.newPage(PHONE));
  await sitDown(page);
  await page.evaluate(() => {
    const start = AudioScheduledSourceNode.prototype.start;
    window.onsets = [];
    window.inputAt = 0;
    document.addEventListener('pointerup', (e) => { window.inputAt = e.timeStamp; }, true);
    document.addEventListener('keydown', (e) => { window.inputAt = e.timeStamp; }, true);
    AudioScheduledSourceNode.prototype.start = function (when) {
      window.onsets.push(performance.now() + (when - this.context.currentTime) * 1000 - window.inputAt);
      return start.call(this, when);
    };
    window.asked = [];
    const tone = ReelixPage.tone;
    ReelixPage.tone = function (...args) {
      window.asked.push(performance.now() - window.inputAt);
      return tone.apply(this, args);
    };
  });
  const onsets = { tap: [], key: [] };
  const asked = { tap: [], key: [] };
  for (let i = 0; i < 10; i++) {
    const how = i % 2 ? 'key' : 'tap';
    await page.evaluate(() => { window.onsets.length = 0; window.asked.length = 0; });
    if (how === 'tap') await page.tap('#screen');
    else await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to pull the arm');
    const o = await page.evaluate(() => [window.onsets[0], window.asked[0]]);
    if (o[0] !== undefined) onsets[how].push(o[0]);
    if (o[1] !== undefined) asked[how].push(o[1]);
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to insert coin');
  }
  console.log(`${engine} coin tone asked for after input: tap ${median(asked.tap).toFixed(1)} ms, ` +
    `Enter ${median(asked.key).toFixed(1)} ms (medians of ${asked.tap.length} and ${asked.key.length})`);
  if (onsets.tap.length && onsets.key.length)
    console.log(`${engine} tone onset after input: tap ${median(onsets.tap).toFixed(1)} ms, ` +
      `Enter ${median(onsets.key).toFixed(1)} ms (medians of ${onsets.tap.length} and ${onsets.key.length}; ` +
      'to the scheduled start, the lead starting at 25 ms)');
  else console.log(`${engine} tone onset: no tone scheduled (no running audio context here)`);
} finally {
  await b.close();
}
