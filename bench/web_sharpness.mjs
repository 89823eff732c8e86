// How sharp the page's picture is, as the screen shows it: a screenshot of the
// canvas in device pixels at the door, the share of its pixels that are not
// one of the sixteen palette colours, and how many device pixels wide the
// picture's columns come out (1.22 means some 1 and some 2).
//
//   node bench/web_sharpness.mjs SITEDIR [ENGINE]
import { inflateSync } from 'node:zlib';
import { launch, openCasino } from '../tests/web/lib.mjs';

const PALETTE = new Set([0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500,
  0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff]);

// An 8-bit RGB or RGBA PNG, as browsers write screenshots.
function decodePng(buf) {
  let pos = 8, w = 0, h = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = w * channels;
  const out = Buffer.alloc(h * stride);
  for (let y = 0; y < h; y++) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? out[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  return { w, h, channels, data: out };
}

const dir = process.argv[2] || 'build-web/site';
const engine = process.argv[3] || 'chromium';
const sizes = [
  { name: 'desktop 1280x800', width: 1280, height: 800, deviceScaleFactor: 1 },
  { name: 'phone 390x844 at 3 device pixels a CSS pixel', width: 390, height: 844, deviceScaleFactor: 3,
    isMobile: true, hasTouch: true },
];
const b = await launch(engine, dir);
for (const size of sizes) {
  const page = await b.newPage(size);
  await openCasino(b, { speech: 'none' }, page);
  await new Promise((r) => setTimeout(r, 300));
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height, dpr: devicePixelRatio };
  });
  const png = decodePng(Buffer.from(await page.screenshot({
    clip: { x: box.x, y: box.y, width: box.width, height: box.height } })));
  let mixed = 0;
  for (let i = 0; i < png.w * png.h; i++) {
    const p = png.data.subarray(i * png.channels, i * png.channels + 3);
    if (!PALETTE.has((p[0] << 16) | (p[1] << 8) | p[2])) mixed++;
  }
  const perColumn = (box.width * box.dpr) / 720;
  console.log(`${engine} ${size.name}: picture ${png.w}x${png.h} device pixels ` +
    `(${box.width.toFixed(1)}x${box.height.toFixed(1)} CSS at ${box.x.toFixed(2)},${box.y.toFixed(2)}), ` +
    `${perColumn.toFixed(3)} device pixels a column, mixed pixels ${(100 * mixed / (png.w * png.h)).toFixed(2)}%`);
  await page.close();
}
await b.close();
