// The visit's recording on the page: a visit played by keys, saved and
// replayed by the native program to the screen the page showed last; a
// recording made natively replayed on the page to its end; and a recording
// that cannot be replayed told on the page in the native program's words.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import test from 'node:test';
import { launch, openCasino, press, screenText, sitDown, waitForScreen } from './lib.mjs';

const b = await launch();
const dir = mkdtempSync(join(tmpdir(), 'reelix-recording-'));
test.after(() => { rmSync(dir, { recursive: true }); return b.close(); });
// The native build's programs stand beside the reference tool.
const native = (name) => join(dirname(process.argv[3]), name);
const FIXTURES = new URL('../recording/fixtures/', import.meta.url).pathname;

// The screen the native replay ends on, as text, row by row.
function nativeLastScreen(file) {
  return execFileSync(native('visit_export'), [file, '--screen'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}
const rows = (text) => text.split('\n').slice(0, 25).map((r) => r.trimEnd());
const note = (page) => page.$eval('#replay-note', (e) => e.textContent);

async function replayOnPage(page, file, done) {
  await (await page.$('#replay')).uploadFile(file);
  await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('replay-note').textContent),
    { timeout: 60000 }, done.source);
}

test('a visit on the page', async (t) => {
  const page = await openCasino(b, { speech: 'none' });

  await t.test('replays natively to the screen the page shows', async () => {
    await sitDown(page);
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to pull the arm');
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to insert coin');
    await page.click('#save-recording');
    const saved = await page.evaluate(() => ReelixPage.savedRecording);
    assert.match(saved, /^reelix recording 1\n0\.000000000 start /);
    // Only what the game was given: the money typed is there, the page's own
    // closing screen and folders are not.
    assert.match(saved, / key \d+ 35 /);
    assert.doesNotMatch(saved, /casino"|\/casino/);
    const file = join(dir, 'page.rec');
    writeFileSync(file, saved);
    assert.deepEqual(rows(nativeLastScreen(file)), rows(await screenText(page)));
  });

  await t.test('a native recording replays on the page to its end', async () => {
    const file = join(FIXTURES, 'win.rec');
    await replayOnPage(page, file, /came to the recording's end/);
    assert.match(await note(page), /^win\.rec: the replay came to the recording's end \(line 16, tick \d+\); the game ended with status 0$/);
    assert.deepEqual(rows(await screenText(page)), rows(nativeLastScreen(file)));
    // Any key then plays again from the door.
    await page.focus('#screen');
    await press(page, 'Enter');
    await waitForScreen(page, 'greets you at the door');
  });

  await t.test('a recording that cannot be replayed is told as the native program tells it', async () => {
    const cases = {
      'later.rec': 'reelix recording 2\n0.000000000 start 21:04:30.000000000 interactive\n',
      'malformed.rec': 'reelix recording 1\n0.000000000 start 21:04:30.000000000 interactive\n0.5 key 1 0x 0000000000000000\n',
    };
    for (const [name, text] of Object.entries(cases)) {
      const file = join(dir, name);
      writeFileSync(file, text);
      const run = spawnSync(native('reelix'), ['--replay', file, '--cast', '-'], { encoding: 'utf8' });
      assert.equal(run.status, 1, name);
      const said = run.stderr.trim().replace('reelix: ' + dir + '/', '');
      await replayOnPage(page, file, new RegExp('^' + name.replace('.', '\\.') + ': (?!replaying)'));
      assert.equal(await note(page), said, name);
    }
    // The game plays on from the door.
    await press(page, 'Enter');
    await waitForScreen(page, 'greets you at the door');
  });
  assert.deepEqual(page.errors, []);
});
