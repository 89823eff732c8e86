// The page's picture: the pixel screen's 720 x 400 picture on the canvas, in
// the screen's own device pixels, and the screen as text for a screen reader
// (F2 or its button).
'use strict';

(function (page) {
  // ---- the screen: a 720 x 400 picture, shown 4:3 in the canvas's device pixels
  // The picture is kept in a canvas of its own (`source`, 720 x 400). What is
  // shown is drawn "sharp bilinear": the picture repeated a whole number of
  // times each way into `tall` (the fewest that reach the shown size), then
  // shrunk smoothly onto the visible canvas, whose pixels are the device's.
  // Where the room allows a whole number of device pixels per picture column
  // (leaving at most a third of the room's width unused), the
  // columns come out exactly that wide and only rows mix, at the edge between
  // two picture rows.
  let canvas = null;
  let context = null;
  let source = null;
  let sourceContext = null;
  let tall = null;
  let tallContext = null;
  let picture = null;
  let repeatX = 1;
  let repeatY = 1;
  page.screen = { text: '', row: 1, col: 1, cursor: false, presents: 0 };
  page.firstPictureAt = 0;
  // Draws picture pixels [x, x + w) x [y, y + h) where they show.
  function show(x, y, w, h) {
    tallContext.drawImage(source, x, y, w, h, x * repeatX, y * repeatY, w * repeatX, h * repeatY);
    // A shown pixel mixes the repeated pixels beside its centre: one picture
    // pixel more on each side covers every shown pixel that changed.
    const sx = canvas.width / 720;
    const sy = canvas.height / 400;
    const x0 = Math.max(0, Math.floor((x - 1) * sx));
    const y0 = Math.max(0, Math.floor((y - 1) * sy));
    const x1 = Math.min(canvas.width, Math.ceil((x + w + 1) * sx));
    const y1 = Math.min(canvas.height, Math.ceil((y + h + 1) * sy));
    context.save();
    context.beginPath();
    context.rect(x0, y0, x1 - x0, y1 - y0);
    context.clip();
    context.drawImage(tall, 0, 0, canvas.width, canvas.height);
    context.restore();
  }
  // A frame's rectangles are copied into `picture` as they come, and shown
  // together once they are all in (drawn()): one rectangle that holds them
  // all, put, repeated and drawn once. Each of those calls costs about as
  // much for one cell as for the whole picture, and a new screen comes in
  // rectangles by the hundred.
  let blitted = false;
  let changed = null;  // [x0, y0, x1, y1] of picture pixels not yet shown
  page.blit = page.guarded(function (heap, ptr, stride, x, y, w, h) {
    blitted = true;
    const data = picture.data;
    for (let r = 0; r < h; r++) {
      const from = ptr + (y + r) * stride + x * 4;
      data.set(heap.subarray(from, from + w * 4), ((y + r) * 720 + x) * 4);
    }
    const c = changed;
    changed = c ? [Math.min(c[0], x), Math.min(c[1], y), Math.max(c[2], x + w), Math.max(c[3], y + h)]
      : [x, y, x + w, y + h];
  });
  function showChanged() {
    if (!changed) return;
    const [x0, y0, x1, y1] = changed;
    changed = null;
    sourceContext.putImageData(picture, 0, 0, x0, y0, x1 - x0, y1 - y0);
    show(x0, y0, x1 - x0, y1 - y0);
  }
  page.drawn = page.guarded(showChanged);
  // The picture's own pixels, as the pixel screen drew them (for tests).
  if (page.testing) page.sourcePixels = (x, y, w, h) => sourceContext.getImageData(x, y, w, h).data;
  page.shown = function (text, row, col, cursor) {
    const s = page.screen;
    s.text = text;
    s.row = row;
    s.col = col;
    s.cursor = cursor;
    s.presents++;
    if (mirror && !mirror.parentElement.hidden) mirror.textContent = text;
    if (!page.firstPictureAt && text.trim() !== '') {
      page.firstPictureAt = performance.now();
      page.started();
      // The worker fetches the site's files for itself: after the door is
      // shown, not while the page is fetching them for its first picture.
      setTimeout(() => page.keepOffline && page.keepOffline(), 0);
    }
  };
  // The room the picture has, in CSS pixels: the page's layout puts it in
  // #picture, whose width is the room's; its height is what the viewport
  // leaves beside the rest of the page that must stay in view.
  function room() {
    const box = page.$('picture');
    const side = document.body.classList.contains('side');
    const keep = page.$('prompt-keys').offsetHeight + 8;
    const top = box.getBoundingClientRect().top + window.scrollY;
    const w = box.clientWidth;
    const high = viewport().h;
    const h = high - (side ? 8 : Math.min(top, high / 3)) - keep - 8;
    return { w: Math.max(w, 80), h: Math.max(h, 60) };
  }
  // What shows of the page, less its scroll bars (a phone's browser widens
  // window.innerWidth to take in whatever sticks out of the page).
  function viewport() {
    const d = document.documentElement;
    return { w: d.clientWidth || window.innerWidth, h: d.clientHeight || window.innerHeight };
  }
  // Sizing the picture can make scroll bars come or go, and with them the
  // room: it is sized again until the room stays.
  function fit() {
    for (let i = 0; i < 3; i++) {
      const before = viewport();
      fitOnce();
      const after = viewport();
      if (after.w === before.w && after.h === before.h) return;
    }
  }
  function fitOnce() {
    const v = viewport();
    document.body.classList.toggle('side', v.w > v.h * 1.3 && v.h < 600);
    const dpr = window.devicePixelRatio || 1;
    const r = room();
    const most = Math.floor(Math.min(r.w * dpr, (r.h * dpr * 4) / 3));
    const whole = Math.floor(most / 720);
    const w = whole >= 1 && whole * 720 * 3 >= most * 2 ? whole * 720 : Math.max(most, 4);
    const h = Math.round((w * 3) / 4);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      repeatX = Math.max(1, Math.ceil(w / 720));
      repeatY = Math.max(1, Math.ceil(h / 400));
      tall.width = 720 * repeatX;
      tall.height = 400 * repeatY;
      tallContext.imageSmoothingEnabled = false;
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = w < 720 ? 'high' : 'low';
      // (Before the first picture there is nothing to show.)
      if (blitted) {
        showChanged();
        show(0, 0, 720, 400);
      }
    }
    canvas.style.width = w / dpr + 'px';
    canvas.style.height = h / dpr + 'px';
    // Whole device pixels: the canvas starts on one. A margin, not a
    // transform: a canvas moved by a fraction of a pixel would be resampled.
    // Centred in its box, rounded to the device's pixels.
    const box = page.$('picture');
    canvas.style.marginLeft = canvas.style.marginTop = '0px';
    const inside = box.getBoundingClientRect();
    const top = canvas.getBoundingClientRect().top;
    const left = Math.round((inside.left + (box.clientWidth - w / dpr) / 2) * dpr) / dpr;
    const down = Math.ceil(top * dpr - 0.001) / dpr;
    canvas.style.marginLeft = Math.max(0, left - inside.left) + 'px';
    canvas.style.marginTop = Math.max(0, down - top) + 'px';
  }

  // ---- the screen as text, on demand: the 80 x 25 rows as a screen reader's
  // review reads them, kept up to date while shown (F2 or the button).
  let mirror = null;
  function readScreen(show) {
    const box = page.$('screen-text-box');
    const button = page.$('read-screen');
    box.hidden = !show;
    button.setAttribute('aria-expanded', String(show));
    button.textContent = show ? 'Hide the screen\'s text' : 'Read the screen';
    if (show) {
      mirror.textContent = page.screen.text;
      mirror.focus();
    } else if (!document.activeElement || document.activeElement === document.body) {
      // The text went with the focus in it: the picture has it again.
      canvas.focus();
    }
  }

  // Sizes the picture again: the offered buttons took another line.
  page.fit = () => {
    if (canvas) fit();
  };
  page.onStart(function () {
    canvas = page.$('screen');
    page.canvas = canvas;
    context = canvas.getContext('2d', { alpha: false });
    source = document.createElement('canvas');
    source.width = 720;
    source.height = 400;
    sourceContext = source.getContext('2d', { alpha: false, willReadFrequently: true });
    tall = document.createElement('canvas');
    tallContext = tall.getContext('2d', { alpha: false });
    picture = sourceContext.createImageData(720, 400);
    fit();
    window.addEventListener('resize', fit);
    // A move to a screen of another pixel ratio (or a zoom) changes no size.
    const watchRatio = () => {
      const q = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
      q.addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
    };
    if (window.matchMedia) watchRatio();
    mirror = page.$('screen-text');
    page.$('read-screen').addEventListener('click', () => readScreen(page.$('screen-text-box').hidden));
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'F2' || e.altKey || e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      readScreen(page.$('screen-text-box').hidden);
    });
  });
})(ReelixPage);
