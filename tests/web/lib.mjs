// Shared pieces of the browser tests: the built page served on 127.0.0.1, the
// system's chromium driven by playwright-core, and helpers that read the
// game's screen as the page last showed it.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { serve } from '../../tools/web_serve.mjs';

// ctest counts this exit status as a skipped test.
export const SKIP = 77;

export function chromiumPath() {
  if (process.env.REELIX_CHROMIUM) return process.env.REELIX_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
      if (existsSync(join(dir, name))) return join(dir, name);
  return null;
}

// The page folder is the first argument (build-web).
export async function launch() {
  const { chromium } = await import('playwright-core');
  const executablePath = chromiumPath();
  if (!executablePath) {
    console.log('SKIP: no chromium on PATH (set REELIX_CHROMIUM to its path)');
    process.exit(SKIP);
  }
  let browser;
  try {
    browser = await chromium.launch({
      executablePath,
      args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
    });
  } catch (e) {
    console.log(`SKIP: chromium cannot start: ${String(e.message).split('\n')[0]}`);
    process.exit(SKIP);
  }
  const dir = process.argv[2] || 'build-web';
  const { server, url } = await serve(dir, 0);
  return {
    browser,
    url,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

export async function screenText(page) {
  return page.evaluate(() => ReelixPage.screen.text);
}

// Waits until the shown screen contains the text (a string or a RegExp).
export async function waitForScreen(page, text, timeout = 15000) {
  try {
    await page.waitForFunction(
      ([t, isRe]) => (isRe ? new RegExp(t) : null)?.test(ReelixPage.screen.text) ?? ReelixPage.screen.text.includes(t),
      [text instanceof RegExp ? text.source : text, text instanceof RegExp],
      { timeout, polling: 20 });
  } catch (e) {
    throw new Error(`screen never showed ${text}; it shows:\n${await screenText(page)}`);
  }
}

// One row of the shown screen (rows count from 1).
export async function screenRow(page, row) {
  return (await screenText(page)).split('\n')[row - 1] || '';
}

export async function press(page, ...keys) {
  for (const k of keys) await page.keyboard.press(k);
}
