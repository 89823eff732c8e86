// The canvas shows, pixel for pixel, what the pixel screen draws of the
// headless host's screen after the same keys: the door, and the cabinet at the
// first coin prompt (cells whose content does not depend on the reels).
import assert from 'node:assert/strict';
import test from 'node:test';
import { isVisible, launch, sleep, openCasino, reference, sitDown } from './lib.mjs';

const b = await launch();
test.after(() => b.close());

async function canvasCells(page, cells) {
  return page.evaluate((cells) => {
    const out = {};
    for (const cell of cells) {
      const [row, col] = cell.split(',').map(Number);
      const d = ReelixPage.sourcePixels((col - 1) * 9, (row - 1) * 16, 9, 16);
      const px = [];
      for (let i = 0; i < d.length; i += 4) px.push((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      out[cell] = px;
    }
    return out;
  }, cells);
}

const cases = [
  {
    name: 'the door',
    keys: '',
    // The welcome line, a pay line's symbol name, the losing symbol, the choice lines.
    cells: ['1,3', '1,10', '5,20', '5,26', '13,20', '15,1', '20,49'],
  },
  {
    name: 'the cabinet at the coin prompt',
    keys: 'q5\r1',
    // Walls, shading, reel frames, name plate, tray, money line, prompt (the
    // marquee's lights blink, and the canvas may be in either phase).
    cells: ['2,16', '3,15', '3,53', '3,54', '4,18', '6,19', '13,20', '16,26', '18,16',
      '20,20', '20,38', '20,40', '22,20', '22,64'],
  },
];

test('the canvas equals the pixel screen of the headless host', async (t) => {
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openCasino(b, { speech: 'none' });
      if (c.keys) await sitDown(page);
      await sleep(100);
      const expected = (await reference(c.keys, c.cells)).cells;
      const shown = await canvasCells(page, c.cells);
      for (const cell of c.cells) {
        assert.deepEqual(shown[cell], expected[cell], `cell ${cell}`);
      }
      await page.close();
    });
  }
});
