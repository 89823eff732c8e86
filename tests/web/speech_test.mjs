// Speech on the page follows the routing table: the channel's texts reach the
// chosen facility (the browser's voice or the live region of a screen reader),
// T silences only the prompts, and with "none" (where a first visit starts)
// nothing is said at all.
import assert from 'node:assert/strict';
import test from 'node:test';
import { isVisible, launch, openCasino, press, sitDown, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const PROMPT = 'Press Enter to insert coin or ESC to cash out';

const facilities = [
  { speech: 'voice', said: (page) => page.evaluate(() => window.recorded.said.slice()) },
  {
    speech: 'reader',
    said: (page) => page.evaluate(() => window.recorded.live.slice()),
  },
];

test('speech follows the routing table', async (t) => {
  for (const f of facilities) {
    await t.test(f.speech, async () => {
      const page = await openCasino(b, { speech: f.speech });
      await sitDown(page);
      const last = async () => (await f.said(page)).at(-1);
      // The round top: the money line through the channel, then the prompt.
      assert.match(await last(), /You now have 5 dollars/);
      assert.match(await last(), new RegExp(PROMPT));
      // The coin goes in: the money line is written directly, the pull prompt
      // through the channel.
      await press(page, 'Enter');
      // (What the game says at a wait is given to the page as it shows it.)
      await waitForScreen(page, 'Press Enter to pull the arm');
      assert.equal(await last(), 'Press Enter to pull the arm');
      await press(page, 'Enter');
      await waitForScreen(page, PROMPT);
      // The spin's result and the pays line are spoken whatever T says.
      const round = (await f.said(page)).join(' | ');
      assert.match(round, /Pays/);
      const quiet = (await f.said(page)).length;
      await press(page, 't');
      await press(page, 'Enter');
      await waitForScreen(page, 'Press Enter to pull the arm');
      assert.equal((await f.said(page)).length, quiet, 'a silent coin prompt after T and a silent pull prompt');
      await press(page, 'Enter');
      await waitForScreen(page, PROMPT);
      const afterSpin = await f.said(page);
      assert.ok(afterSpin.slice(quiet).some((u) => /Pays/.test(u)), 'the pays line is still spoken');
      assert.ok(!afterSpin.slice(quiet).some((u) => u.includes(PROMPT)), 'a silent coin prompt');
      await page.close();
    });
  }

  await t.test('none', async () => {
    const page = await openCasino(b, { speech: 'none' });
    await sitDown(page);
    const said = await page.evaluate(() => ({
      voice: window.recorded.said.length,
      reader: document.querySelectorAll('#live p').length,
    }));
    assert.deepEqual(said, { voice: 0, reader: 0 });
    await page.close();
  });

  await t.test('the help document is read page by page', async () => {
    const page = await openCasino(b, { speech: 'reader' });
    await press(page, 'm');
    await waitForScreen(page, '-- More --');
    await page.waitForFunction(() => window.recorded.live.some((u) => u.includes('Ned Vantrel greets you at the door of his casino')));
    await page.close();
  });

  await t.test('a first visit says nothing until a choice is made, and the choice is remembered', async () => {
    const page = await openCasino(b, { speech: null });
    assert.equal(await page.$eval('#speech', (e) => e.value), 'none');
    assert.deepEqual(await page.evaluate(() => [window.recorded.said.length, window.recorded.live.length]), [0, 0]);
    await page.select('#speech', 'reader');
    assert.equal(await page.evaluate(() => localStorage.getItem('reelix.speech')), 'reader');
    await page.reload();
    await waitForScreen(page, 'greets you at the door');
    assert.equal(await page.$eval('#speech', (e) => e.value), 'reader');
    await page.waitForFunction(() => window.recorded.live.some((u) => u.includes('greets you at the door')));
    await page.close();
  });
});
