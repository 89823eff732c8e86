// Ctrl-C at the money prompt, the way to leave at the door: the game ends as
// on the other hosts, the page offers a key to play again, and the next game
// opens its files as the first did.
import assert from 'node:assert/strict';
import test from 'node:test';
import { isVisible, launch, openCasino, press, screenText, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

test('Ctrl-C at the money prompt', async () => {
  const page = await openCasino(b, { speech: 'reader' });
  for (let game = 1; game <= 2; game++) {
    await press(page, 'q');
    await waitForScreen(page, 'how much money');
    await press(page, 'Control+c');
    await waitForScreen(page, 'Press any key to play again', 10000);
    // The break's mark ends the typed line, and the closing line stands on a
    // line of its own, spoken apart from it.
    const rows = (await screenText(page)).split('\n');
    const mark = rows.findIndex((r) => r.includes('*Break*'));
    assert.ok(mark >= 0 && rows[mark].includes('to lose'), rows.join('\n'));
    assert.ok(!rows[mark].includes('Press any key'), rows.join('\n'));
    assert.equal(rows[mark + 2].trim(), 'Press any key to play again', rows.join('\n'));
    const live = await page.evaluate(() => window.recorded.live.slice());
    assert.ok(live.some((u) => u.endsWith('*Break* Press any key to play again')), JSON.stringify(live));
    // A break is no failure of the page.
    assert.equal(await isVisible(page, '#failure'), false);
    assert.ok((await page.evaluate(() => window.recorded.live.join('\n'))).includes('Press any key to play again'));
    await press(page, 'x');
    await waitForScreen(page, 'greets you at the door', 10000);
  }
  // The game after the break plays on past the prompt.
  await press(page, 'q');
  await waitForScreen(page, 'how much money');
  await page.keyboard.type('5');
  await press(page, 'Enter');
  await waitForScreen(page, 'Press #1 for keyboard');
  assert.deepEqual(page.errors, []);
});
