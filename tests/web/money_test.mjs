// The money field gives the game what the player sees in it, or says what it
// cannot take: digits of another script and a minus sign that is not the
// keyboard's are refused with a word, full-width digits are the keyboard's, a
// long entry goes in whole.
import assert from 'node:assert/strict';
import test from 'node:test';
import { launch, openCasino, press, screenRow, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

const CASES = [
  { what: 'Arabic-Indic digits', typed: '\u0665', refused: /"\u0665" is not on the casino's keyboard/ },
  { what: 'the minus sign U+2212', typed: '\u22125', refused: /"\u2212" is not on the casino's keyboard/ },
  { what: 'full-width digits', typed: '\uff11\uff12', money: '12.00' },
  { what: 'a long entry', typed: '0'.repeat(30) + '7', money: '7.00' },
  { what: 'a paste longer than the row', typed: '    ' + '0'.repeat(60) + '9', money: '9.00', paste: true },
];

test('the money field', async (t) => {
  const page = await openCasino(b, { speech: 'none' });
  const money = async () => (/You now have \$\s*([0-9.]+)/.exec(await screenRow(page, 20)) || [])[1];
  for (const c of CASES) {
    await t.test(c.what, async () => {
      await press(page, 'q');
      await waitForScreen(page, 'how much money');
      if (c.paste) await page.$eval('#line', (e, v) => { e.value = v; }, c.typed);
      else await page.type('#line', c.typed);
      await page.click('#prompt-keys button');
      if (c.refused) {
        await page.waitForFunction(() => document.getElementById('line-note').textContent !== '');
        assert.match(await page.$eval('#line-note', (e) => e.textContent), c.refused);
        // The game never had it: the next answer is the one it takes.
        await page.$eval('#line', (e) => { e.value = ''; });
        await page.type('#line', '3');
        await page.click('#prompt-keys button');
      }
      await waitForScreen(page, 'Press #1 for keyboard');
      await press(page, '1');
      await waitForScreen(page, 'Press Enter to insert coin');
      assert.equal(await money(), c.refused ? '3.00' : c.money);
      await press(page, 'Escape');
      await waitForScreen(page, 'Press E to Exit the casino');
      await press(page, 'm');
      await waitForScreen(page, 'greets you at the door');
    });
  }
  assert.deepEqual(page.errors, []);
});
