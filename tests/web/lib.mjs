// Shared pieces of the browser tests: the built page served on 127.0.0.1, the
// system's chromium or firefox-esr driven by puppeteer-core (chromium over
// CDP, firefox over WebDriver BiDi; no browser of its own is downloaded), and
// helpers that read the game's screen as the page last showed it.
//
// A test is run as: node TEST.mjs WEBDIR REFERENCE_TOOL [ENGINE], ENGINE being
// chromium (the default) or firefox.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { serve } from '../../tools/serve/web_serve.mjs';

// ctest counts this exit status as a skipped test.
export const SKIP = 77;

const BROWSERS = {
  chromium: { env: 'REELIX_CHROMIUM', names: ['chromium', 'chromium-browser', 'google-chrome'] },
  firefox: { env: 'REELIX_FIREFOX', names: ['firefox-esr', 'firefox'] },
};

export function browserPath(engine) {
  const b = BROWSERS[engine];
  if (process.env[b.env]) return process.env[b.env];
  for (const dir of (process.env.PATH || '').split(delimiter))
    for (const name of b.names) if (existsSync(join(dir, name))) return join(dir, name);
  return null;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const DESKTOP = { width: 1280, height: 800, deviceScaleFactor: 1 };

// The web build folder is the first argument (build-web); the page's own
// files are in its site/ folder, and only those are served.
export function siteDir() {
  return join(process.argv[2] || 'build-web', 'site');
}

export function chromiumPath() {
  return browserPath('chromium');
}

// Chromium as every browser test and bench runs it.
export const CHROMIUM_ARGS = ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'];

// The engine is the third argument (chromium unless told).
export async function launch(engine = process.argv[4] || 'chromium', dir = siteDir()) {
  const { default: puppeteer } = await import('puppeteer-core');
  const executablePath = browserPath(engine);
  if (!executablePath) {
    console.log(`SKIP: no ${engine} on PATH (set ${BROWSERS[engine].env} to its path)`);
    process.exit(SKIP);
  }
  let browser;
  try {
    browser = engine === 'firefox'
      ? await puppeteer.launch({
        browser: 'firefox', executablePath, headless: true, protocol: 'webDriverBiDi',
        extraPrefsFirefox: {
          'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0, 'media.volume_scale': '0.0',
        },
      })
      : await puppeteer.launch({
        browser: 'chrome', executablePath, headless: true,
        args: CHROMIUM_ARGS,
      });
  } catch (e) {
    console.log(`SKIP: ${engine} cannot start: ${String(e.message).split('\n')[0]}`);
    process.exit(SKIP);
  }
  const { server, url } = await serve(dir, 0);
  return {
    browser,
    engine,
    url,
    // A new tab of that viewport (desktop unless told), in a browser context
    // of its own: nothing stored by another tab, no service worker of its.
    async newPage(viewport = DESKTOP) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(viewport);
      const close = page.close.bind(page);
      page.close = async () => {
        await close();
        await context.close();
      };
      return page;
    },
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// True when the element is shown (not hidden, and has a box).
export async function isVisible(page, selector) {
  return page.$eval(selector, (e) => !e.hidden && e.getClientRects().length > 0 &&
    getComputedStyle(e).visibility !== 'hidden');
}

export async function screenText(page) {
  return page.evaluate(() => ReelixPage.screen.text);
}

// Waits until the shown screen contains the text (a string or a RegExp); a
// big win celebrates for a while.
export async function waitForScreen(page, text, timeout = 60000) {
  // Polled by evaluate: a page that is still loading (no ReelixPage yet, or
  // a navigation in between) reads as not shown yet.
  const want = { t: text instanceof RegExp ? text.source : text, isRe: text instanceof RegExp };
  const end = Date.now() + timeout;
  for (;;) {
    const shown = await page.evaluate((w) => {
      const s = window.ReelixPage ? ReelixPage.screen.text : '';
      return w.isRe ? new RegExp(w.t).test(s) : s.includes(w.t);
    }, want).catch(() => false);
    if (shown) return;
    if (Date.now() > end) break;
    await sleep(20);
  }
  throw new Error(`screen never showed ${text}; it shows:\n${await screenText(page)}`);
}

// One row of the shown screen (rows count from 1).
export async function screenRow(page, row) {
  return (await screenText(page)).split('\n')[row - 1] || '';
}

// Keys by name; "Control+c" holds the first while it presses the second.
export async function press(page, ...keys) {
  for (const k of keys) {
    const [held, key] = k.length > 1 && k.includes('+') ? k.split('+') : [null, k];
    if (held) await page.keyboard.down(held);
    await page.keyboard.press(key);
    if (held) await page.keyboard.up(held);
  }
}

// Stand-ins the tests put into the page before it loads: speech synthesis that
// records what it is given, audio contexts that are counted and whose
// oscillators record when they are scheduled (they still play, muted), and a
// gamepad list the test moves. `stored` sets more of the page's settings;
// speech null stores no speech choice (a first visit).
export function standIns({ speech = 'voice', stored = {} } = {}) {
  return `(${function (speech, stored) {
      // The page keeps what the tests look at inside it (its tones, the
      // stick's readings, its picture's pixels).
      window.reelixTesting = true;
      if (speech !== null) localStorage.setItem('reelix.speech', speech);
      for (const [key, value] of Object.entries(stored)) localStorage.setItem('reelix.' + key, value);
      window.recorded = { said: [], cancels: 0, oscillators: [], live: [], contexts: [] };
      // Every audio context the page makes.
      const AC = window.AudioContext;
      window.AudioContext = function (...args) {
        const made = new AC(...args);
        window.recorded.contexts.push(made);
        return made;
      };
      window.AudioContext.prototype = AC.prototype;
      // Every text the live region is given, however few it keeps.
      document.addEventListener('DOMContentLoaded', () => {
        new MutationObserver((changes) => {
          for (const c of changes) for (const n of c.addedNodes) window.recorded.live.push(n.textContent);
        }).observe(document.getElementById('live'), { childList: true });
      });
      const synth = {
        speak(u) { window.recorded.said.push(u.text); },
        cancel() { window.recorded.cancels++; },
        speaking: false,
        pending: false,
      };
      Object.defineProperty(window, 'speechSynthesis', { value: synth, configurable: true });
      const start = AudioScheduledSourceNode.prototype.start;
      const stop = AudioScheduledSourceNode.prototype.stop;
      AudioScheduledSourceNode.prototype.start = function (when) {
        if (this.frequency) {
          this.record = { hz: this.frequency.value, start: when, stop: NaN, now: this.context.currentTime };
          window.recorded.oscillators.push(this.record);
        }
        return start.call(this, when);
      };
      AudioScheduledSourceNode.prototype.stop = function (when) {
        if (this.record && Number.isNaN(this.record.stop)) this.record.stop = when;
        return stop.call(this, when);
      };
      window.pads = [null, null];
      navigator.getGamepads = () => window.pads;
    }})(${JSON.stringify(speech)}, ${JSON.stringify(stored)})`;
}

// The headless host's screen cells (pixels) and tones after the same keys.
export async function reference(keys, cells = []) {
  const { execFileSync } = await import('node:child_process');
  const tool = process.argv[3];
  const wheel = new URL('../../data/sltwheel.dat', import.meta.url).pathname;
  return JSON.parse(execFileSync(tool, [wheel, keys, ...cells], { encoding: 'utf8' }));
}

// Opens the page with the stand-ins and waits for the door.
export async function openCasino(b, options, page = null) {
  page = page || await b.newPage();
  const errors = [];
  page.on('pageerror', (e) => { errors.push(e.message); if (process.env.REELIX_DEBUG) console.log(e.stack); });
  page.errors = errors;
  await page.evaluateOnNewDocument(standIns(options));
  await page.goto(b.url);
  await waitForScreen(page, 'greets you at the door');
  return page;
}

// From the door to the keyboard coin prompt of a quarter machine with $5.
export async function sitDown(page, device = '1') {
  await press(page, 'q');
  await waitForScreen(page, 'how much money');
  await page.keyboard.type('5');
  await press(page, 'Enter');
  await waitForScreen(page, 'Press #1 for keyboard');
  await press(page, device);
  await waitForScreen(page, device === '1' ? 'Press Enter to insert coin' : 'Pull the trigger');
}
