// A whole visit in the browser, by keys: the door, a quarter machine with $5,
// the keyboard, rounds, T, Escape, the summary, E and playing again, the screen
// as text on demand; the tones the page schedules and what it gives the
// browser's voice along the way.
import assert from 'node:assert/strict';
import test from 'node:test';
import { isVisible, launch, openCasino, press, reference, screenRow, screenText, sitDown, waitForScreen } from './lib.mjs';

// How far the audio clock may have moved past a tone's start when it is looked at.
const PAST_S = 1024 / 44100;

const b = await launch();
test.after(() => b.close());

function money(text) {
  const m = /You now have \$\s*(-?[0-9.]+)/.exec(text);
  return m ? Number(m[1]) : NaN;
}

test('a visit by keys', async (t) => {
  const page = await openCasino(b, { speech: 'voice' });
  const said = () => page.evaluate(() => window.recorded.said.slice());

  await t.test('sound waits for the first key, and the page says so', async () => {
    assert.equal(await isVisible(page, '#sound-note'), true);
    assert.equal(await page.evaluate(() => window.recorded.oscillators.length), 0);
  });

  await t.test('the door greets the player and is spoken', async () => {
    assert.equal(await screenRow(page, 1),
      '  Ned Vantrel greets you at the door and says:  Welcome to my favorite casino.');
    assert.match((await said())[0], /^Ned Vantrel greets you at the door/);
  });

  await t.test('the coin sounds are the console\'s tones, scheduled back to back', async () => {
    await sitDown(page);
    // Headless firefox-esr with no sound device keeps every audio context
    // suspended: there the page says sound is off, and schedules no tone.
    const silent = b.engine === 'firefox' && await isVisible(page, '#sound-note');
    if (!silent) assert.equal(await isVisible(page, '#sound-note'), false);
    assert.equal(money(await screenText(page)), 5);
    await press(page, 'Enter');
    await waitForScreen(page, 'Press Enter to pull the arm');
    assert.equal(money(await screenText(page)), 4.75);
    if (silent) {
      assert.equal(await page.evaluate(() => window.recorded.oscillators.length), 0);
      return;
    }
    const expected = (await reference('q5\r1\r')).tones;
    const { tones, oscillators } = await page.evaluate(() =>
      ({ tones: ReelixPage.tones.slice(), oscillators: window.recorded.oscillators.slice() }));
    assert.ok(expected.length > 0);
    assert.deepEqual(tones.map((x) => [x.hz, x.endNs - x.startNs]), expected);
    assert.equal(oscillators.length, tones.length);
    tones.forEach((tone, i) => {
      const o = oscillators[i];
      assert.equal(o.hz, tone.hz);
      assert.ok(Math.abs(o.stop - o.start - (tone.endNs - tone.startNs) / 1e9) < 1e-9, `tone ${i} length`);
      // (The audio clock moves on by itself, a render quantum at a time, and
      // more when a loaded machine holds the page between its look at the clock
      // and the tone's start: a few quanta are allowed, not the lead.)
      assert.ok(o.start >= o.now - PAST_S, `tone ${i} is placed in the past: ${JSON.stringify(o)}`);
      // A tone that follows another starts where it ends, unless the page
      // asked too late for that (a loaded machine), and then at once.
      if (i > 0 && tone.startNs === tones[i - 1].endNs) {
        if (oscillators[i - 1].stop >= o.now)
          assert.equal(o.start, oscillators[i - 1].stop, `tone ${i} follows tone ${i - 1} at once`);
        else
          assert.ok(o.start - o.now < 0.101, `a late tone ${i} starts within the lead`);
      }
    });
  });

  await t.test('rounds take a coin each and add what they pay', async () => {
    let before = 4.75;
    for (let round = 0; round < 2; round++) {
      if (round > 0) {
        await press(page, 'Enter');
        await waitForScreen(page, 'Press Enter to pull the arm');
        before -= 0.25;
      }
      await press(page, 'Enter');
      await waitForScreen(page, 'Press Enter to insert coin');
      const text = await screenText(page);
      const pays = /Pays \$\s*([0-9.]+)/.exec(text);
      assert.ok(pays, text);
      assert.ok(Math.abs(money(text) - (before + Number(pays[1]))) < 0.005, text);
      before = money(text);
    }
  });

  await t.test('T silences the coin prompt and a second T speaks it again', async () => {
    const prompt = 'Press Enter to insert coin or ESC to cash out';
    const count = (list) => list.filter((u) => u.includes(prompt)).length;
    const spoken = count(await said());
    assert.ok(spoken >= 1);
    await press(page, 't');
    assert.equal((await screenRow(page, 22)).trim(), prompt);
    // The second T speaks the prompt again; had the first spoken it, it
    // would be there twice by then.
    await press(page, 'T');
    await page.waitForFunction((n) => window.recorded.said.filter((u) =>
      u.includes('Press Enter to insert coin')).length > n, {}, spoken);
    assert.equal(count(await said()), spoken + 1);
    assert.ok(await page.evaluate(() => window.recorded.cancels) > 0, 'a key cuts speech short');
  });

  await t.test('Escape shows the summary, E leaves and a key plays again', async () => {
    await press(page, 'Escape');
    await waitForScreen(page, 'Press E to Exit the casino');
    const text = await screenText(page);
    assert.match(text, /You chose to play a quarter slot machine\./);
    assert.match(text, /You played the slot machine\s+2\s+times/);
    assert.match(text, /You started with \$\s+5\.00/);
    await press(page, 'e');
    await waitForScreen(page, 'Press any key to play again');
    assert.match(await screenText(page), /You have left the casino\./);
    await press(page, 'x');
    await waitForScreen(page, 'greets you at the door');
    assert.deepEqual(page.errors, []);
  });

  await t.test('F2 and the button show the screen as text, kept up to date', async () => {
    const mirror = () => page.$eval('#screen-text', (e) => ({
      text: e.textContent, shown: !e.parentElement.hidden, focused: document.activeElement === e }));
    assert.equal((await mirror()).shown, false);
    await press(page, 'F2');
    const shown = await mirror();
    assert.ok(shown.shown && shown.focused);
    assert.equal(shown.text, await screenText(page));
    assert.equal(shown.text.split('\n')[0],
      '  Ned Vantrel greets you at the door and says:  Welcome to my favorite casino.');
    await page.focus('#screen');
    await press(page, 'q');
    await waitForScreen(page, 'how much money');
    assert.equal((await mirror()).text, await screenText(page));
    await page.click('#read-screen');
    assert.equal((await mirror()).shown, false);
  });
});

test('the page keeps nothing for tests unless a test asks', async () => {
  const page = await b.newPage();
  await page.goto(b.url);
  await waitForScreen(page, 'greets you at the door');
  const hooks = ['tones', 'toneLead', 'sourcePixels', 'touchAxes', 'sleeps'];
  assert.deepEqual(await page.evaluate((hooks) => hooks.filter((k) => k in ReelixPage), hooks), []);
  await page.close();
});
