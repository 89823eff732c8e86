// axe-core finds no accessibility fault on the page at the door, in the
// cabinet and at the summary, on a desktop and on a phone.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import test from 'node:test';
import { DESKTOP, launch, openCasino, press, sitDown, waitForScreen } from './lib.mjs';

const b = await launch();
test.after(() => b.close());
const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function faults(page) {
  await page.evaluate(axe);
  const { passed, violations } = await page.evaluate(async () => {
    const r = await window.axe.run(document);
    return { passed: r.passes.length, violations: r.violations
      .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`) };
  });
  assert.ok(passed > 5, `axe checked ${passed} rules only`);
  return violations;
}

test('no accessibility faults', async (t) => {
  for (const [name, viewport] of [['desktop', DESKTOP], ['phone', PHONE]]) {
    await t.test(name, async () => {
      const page = await openCasino(b, { speech: 'none' }, await b.newPage(viewport));
      assert.deepEqual(await faults(page), [], 'at the door');
      await sitDown(page);
      assert.deepEqual(await faults(page), [], 'in the cabinet');
      await press(page, 'Escape');
      await waitForScreen(page, 'Press E to Exit the casino');
      assert.deepEqual(await faults(page), [], 'at the summary');
      await page.close();
    });
  }
});
