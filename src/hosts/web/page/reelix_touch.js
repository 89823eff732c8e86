// Touch and the joystick: a tap on the picture for Enter where the wait takes
// it, a stroke down over the arm for the stick's pull where it counts, the
// trigger's button, the first two gamepads as joysticks A and B, and full
// screen by its button (or a mouse's double click), never by taps that play.
'use strict';

(function (page) {
  let canvas = null;
  // The stick as a finger moves it: at rest until a stroke starts over the
  // arm, then following the finger down (a quarter of the picture's height
  // is the whole pull) and back to rest when it lifts, is cancelled or loses
  // the picture, or when the wait no longer takes the stick.
  const touchStick = { used: false, axis: 0, from: 0, id: null };
  let touchTrigger = false;
  if (page.testing) page.touchAxes = [];
  function moved(axis) {
    touchStick.axis = axis;
    if (page.testing && page.touchAxes.length < 4096) page.touchAxes.push(axis);
    page.wakeForInput();
  }
  // The arm's cells, as the game gives them, and a finger's width around them.
  const MARGIN_COLS = 3;
  const MARGIN_ROWS = 1;
  function overArm(e) {
    const area = page.offered.stick;
    if (!area) return false;
    const r = canvas.getBoundingClientRect();
    const col = ((e.clientX - r.left) / r.width) * 80 + 1;
    const row = ((e.clientY - r.top) / r.height) * 25 + 1;
    return col >= area.left - MARGIN_COLS && col < area.right + 1 + MARGIN_COLS &&
      row >= area.top - MARGIN_ROWS && row < area.bottom + 1 + MARGIN_ROWS;
  }
  function touchStart(e) {
    page.startAudio();
    if (!overArm(e)) return;
    touchStick.id = e.pointerId;
    touchStick.from = e.clientY;
    touchStick.used = true;
    // The stroke is the picture's wherever the finger goes.
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch (err) {
      // (a pointer that is already gone ends by its own events)
    }
    e.preventDefault();
  }
  function touchMove(e) {
    if (e.pointerId !== touchStick.id) return;
    const r = canvas.getBoundingClientRect();
    moved(Math.max(-1, Math.min(1, (e.clientY - touchStick.from) / (r.height / 4))));
  }
  function rest() {
    if (touchStick.id === null) return;
    touchStick.id = null;
    moved(0);
  }
  function touchEnd(e) {
    if (e.pointerId === touchStick.id) {
      rest();
      return;
    }
    // A tap (not a click): Enter, where the wait takes it.
    if (e.pointerType === 'mouse') return;
    const o = page.offered;
    if (o.kind === 'any' || (o.kind === 'keys' && o.keys.includes('\r'))) page.key(13);
  }
  page.offerChanged = (o) => {
    if (!o.stick) rest();
  };
  page.pullTrigger = () => {
    touchTrigger = true;
  };

  const fullScreen = page.guarded(function () {
    const el = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (el.requestFullscreen) el.requestFullscreen().catch(() => {});
  });
  function fullScreenChanged() {
    page.$('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  }

  // ---- the joystick: the first two gamepads as joysticks A and B
  let heldBefore = 0;
  function gamepads() {
    const out = [];
    const list = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const p of list) if (p && p.connected && out.length < 2) out.push(p);
    return out;
  }
  page.stickAxis = page.guarded(function () {
    const a = gamepads()[0];
    if (a && a.axes.length > 1) return a.axes[1];
    return touchStick.used ? touchStick.axis : NaN;
  }, NaN);
  // Bits 0-3 pressed since the last call, 4-7 held now: A1, B1, A2, B2.
  page.buttons = page.guarded(function () {
    let held = 0;
    gamepads().forEach((p, slot) => {
      for (let b = 0; b < 2; b++)
        if (p.buttons[b] && p.buttons[b].pressed) held |= 1 << (b * 2 + slot);
    });
    let pressed = held & ~heldBefore;
    heldBefore = held;
    if (touchTrigger) pressed |= 1;
    touchTrigger = false;
    return pressed | (held << 4);
  }, 0);

  page.onStart(function () {
    canvas = page.$('screen');
    canvas.addEventListener('pointerdown', (e) => {
      touchStart(e);
      canvas.focus();
    });
    // From the first touch or click on the page on, the arm can be pulled by a
    // stroke: until then a page with no gamepad has no joystick.
    document.addEventListener('pointerdown', () => { touchStick.used = true; }, true);
    canvas.addEventListener('pointermove', touchMove);
    canvas.addEventListener('pointerup', touchEnd);
    canvas.addEventListener('pointercancel', (e) => { if (e.pointerId === touchStick.id) rest(); });
    canvas.addEventListener('lostpointercapture', (e) => { if (e.pointerId === touchStick.id) rest(); });
    // A mouse's double click toggles full screen; a finger's taps are the
    // game's Enters (a coin and the arm), and never change it.
    let lastPointer = 'mouse';
    canvas.addEventListener('pointerup', (e) => { lastPointer = e.pointerType; }, true);
    canvas.addEventListener('dblclick', () => { if (lastPointer === 'mouse') fullScreen(); });
    page.$('fullscreen').addEventListener('click', fullScreen);
    document.addEventListener('fullscreenchange', fullScreenChanged);
    canvas.focus();
  });
})(ReelixPage);
