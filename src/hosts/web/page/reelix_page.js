// The page's side of the web host: keys, the clock, the canvas, Web Audio,
// speech and the gamepad. The game's thread calls these through web_host.cpp;
// none of them may throw back into it, so a page without sound, speech or
// gamepad support simply plays without them.
'use strict';

var ReelixPage = (function () {
  const page = {};
  const $ = (id) => document.getElementById(id);

  function stored(key, fallback) {
    try {
      const v = window.localStorage.getItem('reelix.' + key);
      return v === null ? fallback : v;
    } catch (e) {
      return fallback;
    }
  }
  // False when the browser keeps nothing (or its storage is full): the choice
  // lasts for this visit only.
  function store(key, value) {
    try {
      if (value === null) window.localStorage.removeItem('reelix.' + key);
      else window.localStorage.setItem('reelix.' + key, value);
      return true;
    } catch (e) {
      return false;
    }
  }
  function guarded(fn, fallback) {
    return function () {
      try {
        return fn.apply(null, arguments);
      } catch (e) {
        return fallback;
      }
    };
  }

  // ---- clock: the time of day at load, carried on by the monotonic clock
  const loadedAt = performance.now();
  const loadDate = new Date();
  const loadTimeOfDay =
    ((loadDate.getHours() * 60 + loadDate.getMinutes()) * 60 + loadDate.getSeconds()) * 1000 +
    loadDate.getMilliseconds();
  page.timeOfDayMs = () => (loadTimeOfDay + performance.now() - loadedAt) % 86400000;

  // ---- sleeping: the game's thread waits here, woken by its deadline or a key
  let sleeper = null;
  function wake(s) {
    if (sleeper !== s) return;
    sleeper = null;
    clearTimeout(s.timer);
    s.wakeUp();
  }
  // A timer takes whole milliseconds and would drop the fraction, waking the
  // game just short of its deadline to sleep again: the sleep is rounded up.
  page.sleeps = 0;
  page.sleep = function (ms, onKey, wakeUp) {
    const s = { wakeUp: wakeUp, onKey: onKey, timer: 0 };
    sleeper = s;
    page.sleeps++;
    s.timer = setTimeout(() => wake(s), Math.max(0, Math.ceil(ms)));
  };

  // ---- keys, as the PC gives them: a character, or 0x100 and a scan code
  // Like every host's key queue, 15 keys wait and the rest are dropped. They
  // wait here, on the page's side, because they come while the game sleeps.
  const KEY_LIMIT = 15;
  const SCAN = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, Clear: 76,
  };
  page.keys = [];
  page.lastKeyAt = 0;
  function pcKey(e) {
    if (e.isComposing || e.altKey || e.metaKey) return null;
    if (e.ctrlKey) {
      // Ctrl-C is the one control key the game knows; the others stay the browser's.
      return e.key === 'c' || e.key === 'C' ? 3 : null;
    }
    if (e.key in SCAN) return 0x100 | SCAN[e.key];
    if (e.key === 'Enter') return 13;
    if (e.key === 'Escape') return 27;
    if (e.key === 'Backspace') return 8;
    const cp = e.key.codePointAt(0);
    if (cp === undefined || e.key.length > (cp > 0xffff ? 2 : 1)) return null;
    return cp < 0x80 ? cp : 0x200000 + cp;
  }
  function pushKey(k) {
    if (page.keys.length >= KEY_LIMIT) return;
    page.keys.push(k);
    if (sleeper && sleeper.onKey) wake(sleeper);
  }
  page.takeKey = () => (page.keys.length ? page.keys.shift() : -1);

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
  page.blit = guarded(function (heap, ptr, stride, x, y, w, h) {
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
  page.drawn = guarded(showChanged);
  // The picture's own pixels, as the pixel screen drew them (for tests).
  page.sourcePixels = (x, y, w, h) => sourceContext.getImageData(x, y, w, h).data;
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
      // The worker fetches the site's files for itself: after the door is
      // shown, not while the page is fetching them for its first picture.
      setTimeout(keepOffline, 0);
    }
  };
  // The room the picture has, in CSS pixels: the page's layout puts it in
  // #picture, whose width is the room's; its height is what the viewport
  // leaves beside the rest of the page that must stay in view.
  function room() {
    const box = $('picture');
    const side = document.body.classList.contains('side');
    const keep = $('prompt-keys').offsetHeight + 8;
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
    const box = $('picture');
    canvas.style.marginLeft = canvas.style.marginTop = '0px';
    const inside = box.getBoundingClientRect();
    const top = canvas.getBoundingClientRect().top;
    const left = Math.round((inside.left + (box.clientWidth - w / dpr) / 2) * dpr) / dpr;
    const down = Math.ceil(top * dpr - 0.001) / dpr;
    canvas.style.marginLeft = Math.max(0, left - inside.left) + 'px';
    canvas.style.marginTop = Math.max(0, down - top) + 'px';
  }

  // ---- the speaker: tones placed on the audio context's clock, back to back
  // There is one audio context, made at the first key or click. After a quiet
  // second it is suspended (a running context renders silence, and that costs
  // the machine), and the next key or tone wakes it; tones asked for while it
  // wakes are placed as soon as it runs.
  let audio = null;
  let gain = null;
  let audioTried = false;
  let audioRan = false;  // it has run once: the browser lets this page sound
  let resting = false;  // suspended by the page itself
  let waking = false;
  const waiting = [];  // sounds asked for while the context wakes
  const sounding = new Set();
  let chainEndNs = NaN;
  let chainEndTime = 0;
  const REST_AFTER_MS = 1000;
  let quietFrom = 0;  // the page's time at which the last tone ends
  let restTimer = 0;
  // Tones are placed this far ahead on the audio clock: the game asks for the
  // next tone when the one before has ended by the page's clock, and a timer
  // of the page wakes it a few milliseconds late. Within this lead the next
  // tone still starts exactly where the one before ends; a tone that comes
  // later than that starts at once, and the lead grows for the tones after it,
  // until the speaker rests: a late timer once does not delay every key after.
  const LEAD_S = 0.025;
  let leadS = LEAD_S;
  const MAX_LEAD_S = 0.1;
  const DEFAULT_VOLUME = 35;
  // Another page of the same site can write anything there.
  function storedVolume() {
    const text = stored('volume', null);
    const v = text === null || text.trim() === '' ? NaN : Number(text);
    return Number.isFinite(v) && v >= 0 && v <= 100 ? v : DEFAULT_VOLUME;
  }
  let volume = storedVolume();
  function loudness() {
    // Loudness follows the square of the setting, so the low end stays usable.
    const v = Math.min(Math.max(volume, 0), 100) / 100;
    return 0.4 * v * v;
  }
  function startAudio() {
    if (!audioTried) {
      // Made once: a context whose set-up fails is closed, and the page plays
      // without sound.
      audioTried = true;
      let made = null;
      try {
        const AC = window.AudioContext || window.webkitAudioContext;
        if (AC) {
          made = new AC({ latencyHint: 'interactive' });
          const g = made.createGain();
          g.gain.value = loudness();
          g.connect(made.destination);
          made.onstatechange = audioState;
          square(made);
          audio = made;
          gain = g;
        }
      } catch (e) {
        if (made) guarded(() => made.close())();
      }
    }
    wakeAudio();
    soundNote();
  }
  function wakeAudio() {
    if (!audio || waking || audio.state === 'closed') return;
    resting = false;
    if (audio.state !== 'running') {
      waking = true;
      audio.resume().then(awake, awake);
    }
    quietFrom = Math.max(quietFrom, performance.now());
    restLater();
  }
  function awake() {
    waking = false;
    audioState();
    restLater();
    const sounds = waiting.splice(0);
    if (audio.state === 'running' && !resting) for (const sound of sounds) sound();
  }
  function restLater() {
    if (restTimer) return;
    restTimer = setTimeout(() => {
      restTimer = 0;
      if (!audio || resting || waking) return;
      const now = performance.now();
      if (now < quietFrom + REST_AFTER_MS || sounding.size > 0) {
        restLater();
        return;
      }
      resting = true;
      leadS = LEAD_S;
      audio.suspend().catch(() => {});
    }, Math.ceil(Math.max(quietFrom + REST_AFTER_MS - performance.now(), 0)) + 1);
  }
  function audioState() {
    if (audio && audio.state === 'running') audioRan = true;
    soundNote();
  }
  function soundNote() {
    const note = $('sound-note');
    if (note) note.hidden = !!audio && (audio.state === 'running' || audioRan);
  }
  // Web Audio's square wave is band-limited (its harmonics stop short of the
  // Nyquist frequency), and the context makes its table once: no tone waits
  // for one to be computed.
  function square(ctx) {
    const osc = (ctx || audio).createOscillator();
    osc.type = 'square';
    return osc;
  }
  // Whether a tone can sound now; false when it must wait for the context to
  // wake (or cannot sound at all).
  function ready() {
    if (!audio) return false;
    if (!resting && !waking && audio.state === 'running') return true;
    if (audioRan) wakeAudio();
    return false;
  }
  function place(hz, startNs, endNs) {
    const now = audio.currentTime;
    let t0;
    if (startNs === chainEndNs && chainEndTime >= now) {
      t0 = chainEndTime;
    } else {
      if (startNs === chainEndNs) leadS = Math.min(MAX_LEAD_S, leadS + 0.025);
      t0 = Math.max(now, now + leadS + (startNs / 1e6 - performance.now()) / 1000);
    }
    const t1 = t0 + (endNs - startNs) / 1e9;
    play(hz, t0, t1);
    chainEndNs = endNs;
    chainEndTime = t1;
    if (page.tones.length < 4096) page.tones.push({ hz: hz, startNs: startNs, endNs: endNs });
  }
  // The win's chimes are felt too, on a device that can, while the sound is
  // on (whether or not the browser lets the page sound yet). A chime's tone is
  // a few milliseconds, shorter than a motor can make felt: each one buzzes
  // for a short while, and a chime that follows within it carries it on.
  const CHIME_HZ = 1555;
  const BUZZ_MS = 40;
  let buzzed = false;
  function feel(hz) {
    if (hz === CHIME_HZ && volume > 0 && navigator.vibrate) buzzed = navigator.vibrate(BUZZ_MS) || buzzed;
  }
  function play(hz, t0, t1) {
    const osc = square();
    osc.frequency.value = hz;
    osc.connect(gain);
    osc.start(t0);
    osc.stop(t1);
    sounding.add(osc);
    osc.onended = () => {
      sounding.delete(osc);
      osc.disconnect();
    };
    quietFrom = Math.max(quietFrom, performance.now() + (t1 - audio.currentTime) * 1000);
    restLater();
  }
  page.tones = [];
  // How far ahead the next fresh tone is placed (for tests).
  page.toneLead = () => leadS;
  // A sound that waited longer than this for the context is dropped.
  const STALE_MS = 100;
  function whenRunning(sound, endMs) {
    if (ready()) sound();
    else if (waking && waiting.length < 256)
      waiting.push(() => {
        if (performance.now() < endMs + STALE_MS) sound();
      });
  }
  page.tone = guarded(function (hz, startNs, endNs) {
    feel(hz);
    whenRunning(() => place(hz, startNs, endNs), endNs / 1e6);
  });
  page.stopTones = guarded(function () {
    waiting.length = 0;
    if (buzzed) navigator.vibrate(0);
    buzzed = false;
    if (!audio) return;
    const now = audio.currentTime;
    for (const osc of sounding) osc.stop(now);
    chainEndNs = NaN;
  });
  page.bell = guarded(function () {
    whenRunning(() => play(896, audio.currentTime, audio.currentTime + 0.2), performance.now() + 200);
  });

  // ---- speech: the browser's voice, the player's screen reader, or nothing
  const SPEECH_CHOICES = ['none', 'voice', 'reader'];
  let speechMode = stored('speech', 'none');
  if (!SPEECH_CHOICES.includes(speechMode)) speechMode = 'none';
  page.say = guarded(function (text) {
    if (speechMode === 'voice' && window.speechSynthesis) {
      const u = new SpeechSynthesisUtterance(text);
      u.lang = 'en-US';
      window.speechSynthesis.speak(u);
    } else if (speechMode === 'reader') {
      const live = $('live');
      const p = document.createElement('p');
      p.textContent = text;
      live.appendChild(p);
      while (live.childNodes.length > 4) live.removeChild(live.firstChild);
    }
  });
  page.cancelSpeech = guarded(function () {
    if (speechMode === 'voice' && window.speechSynthesis) window.speechSynthesis.cancel();
  });

  // ---- touch: buttons for the keys the game's wait takes, a line typed in
  // a numeric field, a tap for Enter, a downward stroke over the arm for the
  // joystick's pull, and full screen on request.
  const LABELS = {
    N: 'Nickel', D: 'Dime', Q: 'Quarter', S: 'Silver dollar', M: 'More information',
    1: 'Keyboard', 2: 'Joystick', T: 'Speech on or off', ' ': 'Next page', q: 'Stop reading',
    E: 'Exit the casino', '\x1b': 'Cash out',
  };
  const KEY_NAMES = { '\r': 'Enter', '\x1b': 'Esc', ' ': 'Space' };
  page.offered = { kind: 'nothing', keys: '', trigger: false, stick: false };
  function keyButton(label, key, onPress) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    if (key) b.setAttribute('aria-keyshortcuts', KEY_NAMES[key] || key);
    b.addEventListener('click', () => {
      startAudio();
      onPress();
    });
    return b;
  }
  function enterLabel(keys) {
    if (page.offered.kind === 'any') return 'Continue';
    return keys === '\r' ? 'Pull the arm' : 'Insert a coin';
  }
  page.offer = guarded(function (kind, keys, trigger, stick) {
    page.offered = { kind: kind, keys: keys, trigger: trigger, stick: stick };
    const row = $('prompt-keys');
    const focused = row.contains(document.activeElement);
    const height = row.offsetHeight;
    row.replaceChildren();
    if (kind === 'line') {
      const form = document.createElement('form');
      const input = document.createElement('input');
      input.id = 'line';
      input.inputMode = 'decimal';
      input.autocomplete = 'off';
      input.setAttribute('aria-label', 'Your answer (the money you bring)');
      form.append(input, keyButton('OK', '\r', () => form.requestSubmit()));
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        for (const ch of input.value.slice(0, 13)) if (ch.codePointAt(0) < 0x80) pushKey(ch.codePointAt(0));
        pushKey(13);
        input.value = '';
      });
      row.append(form);
    } else if (kind === 'any') {
      row.append(keyButton('Continue', '\r', () => pushKey(13)));
    } else if (kind === 'keys') {
      for (const k of keys) {
        let label = k === '\r' ? enterLabel(keys) : LABELS[k] || k;
        if (k === 'M' && keys.includes('E')) label = 'Move to another machine';
        row.append(keyButton(label, k, () => pushKey(k.charCodeAt(0))));
      }
      if (trigger) row.append(keyButton('Trigger', null, () => { touchTrigger = true; }));
    }
    if (focused && row.firstElementChild) row.querySelector('button, input').focus();
    // Buttons that take another line make room for themselves.
    if (canvas && row.offsetHeight !== height) fit();
  });
  // The stick as a finger moves it: at rest until a stroke starts over the
  // arm, then following the finger down (a quarter of the picture's height
  // is the whole pull) and back to rest when it lifts.
  const touchStick = { used: false, axis: 0, from: 0, id: null };
  let touchTrigger = false;
  page.touchAxes = [];
  function overArm(e) {
    const r = canvas.getBoundingClientRect();
    const x = (e.clientX - r.left) / r.width;
    const y = (e.clientY - r.top) / r.height;
    return x > 0.68 && x < 0.84 && y < 0.6;
  }
  function touchStart(e) {
    startAudio();
    if (page.offered.stick && overArm(e)) {
      touchStick.id = e.pointerId;
      touchStick.from = e.clientY;
      touchStick.used = true;
      e.preventDefault();
    }
  }
  function touchMove(e) {
    if (e.pointerId !== touchStick.id) return;
    const r = canvas.getBoundingClientRect();
    touchStick.axis = Math.max(-1, Math.min(1, (e.clientY - touchStick.from) / (r.height / 4)));
    if (page.touchAxes.length < 4096) page.touchAxes.push(touchStick.axis);
    if (sleeper && sleeper.onKey) wake(sleeper);
  }
  function touchEnd(e) {
    if (e.pointerId === touchStick.id) {
      touchStick.id = null;
      touchStick.axis = 0;
      page.touchAxes.push(0);
      return;
    }
    // A tap (not a click): Enter, where the wait takes it.
    if (e.pointerType === 'mouse') return;
    const o = page.offered;
    if (o.kind === 'any' || (o.kind === 'keys' && o.keys.includes('\r'))) pushKey(13);
    doubleTap(e);
  }
  // A second tap close by, soon after the first, also asks for full screen.
  // It only ever enters it: taps in quick succession are the game's Enters
  // too (a coin and the arm), and must not take the page in and out.
  const DOUBLE_TAP_MS = 350;
  const DOUBLE_TAP_PX = 40;
  let lastTap = null;
  function doubleTap(e) {
    const t = lastTap;
    lastTap = { at: e.timeStamp, x: e.clientX, y: e.clientY };
    if (!t || e.timeStamp - t.at > DOUBLE_TAP_MS ||
        Math.hypot(e.clientX - t.x, e.clientY - t.y) > DOUBLE_TAP_PX) return;
    lastTap = null;
    if (!document.fullscreenElement) fullScreen();
  }
  const fullScreen = guarded(function () {
    const el = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (el.requestFullscreen) el.requestFullscreen().catch(() => {});
  });
  function fullScreenChanged() {
    $('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  }

  // ---- the joystick: the first two gamepads as joysticks A and B
  let heldBefore = 0;
  function gamepads() {
    const out = [];
    const list = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const p of list) if (p && p.connected && out.length < 2) out.push(p);
    return out;
  }
  page.stickAxis = guarded(function () {
    const a = gamepads()[0];
    if (a && a.axes.length > 1) return a.axes[1];
    return touchStick.used ? touchStick.axis : NaN;
  }, NaN);
  // Bits 0-3 pressed since the last call, 4-7 held now: A1, B1, A2, B2.
  page.buttons = guarded(function () {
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

  // ---- the casino folder: a wheel file of the player's own
  let shippedWheel = null;
  page.prepareFiles = guarded(function (fs) {
    page.fs = fs;
    shippedWheel = fs.readFile('/casino/sltwheel.dat');
    const own = stored('wheel', null);
    if (own !== null) {
      const bytes = Uint8Array.from(atob(own), (c) => c.charCodeAt(0));
      fs.writeFile('/casino/sltwheel.dat', bytes);
      wheelNote('Your own wheel file is in use.');
    }
  });
  function wheelNote(text) {
    $('wheel-note').textContent = text;
  }
  const WHEEL_LIMIT = 65536;
  async function loadWheel(file) {
    // Its size is known before it is read: a large file is never read at all.
    if (file.size > WHEEL_LIMIT) {
      wheelNote('That file is too large to be a wheel file.');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length > WHEEL_LIMIT) {
      wheelNote('That file is too large to be a wheel file.');
      return;
    }
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    const kept = store('wheel', btoa(text));
    // An older file of the player's must not come back in its place.
    if (!kept) store('wheel', null);
    if (page.fs) page.fs.writeFile('/casino/sltwheel.dat', bytes);
    if (kept) wheelNote('Your wheel file takes effect at the next visit.');
    else if (page.fs)
      wheelNote('Your wheel file takes effect at the next visit, but this browser could not keep it ' +
        '(its storage for this site is full): it is gone when the page is opened again.');
    else wheelNote('This browser could not keep your wheel file (its storage for this site is full).');
  }
  function shippedWheelAgain() {
    store('wheel', null);
    if (page.fs && shippedWheel) page.fs.writeFile('/casino/sltwheel.dat', shippedWheel);
    wheelNote('The casino\'s own wheel file takes effect at the next visit.');
  }

  // ---- the page itself
  function failure(text) {
    const p = $('failure');
    p.textContent = 'The game stopped: ' + text + ' Reload the page to play again.';
    p.hidden = false;
  }
  // A fault the game's thread caught at its top: it waits for a key.
  page.failed = guarded(function (text) {
    const p = $('failure');
    p.textContent = 'The game stopped: ' + text + '. Press any key to play again.';
    p.hidden = false;
  });
  page.failureGone = guarded(function () {
    $('failure').hidden = true;
  });
  page.module = {
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    onAbort: (what) => failure(String(what)),
  };

  // ---- the screen as text, on demand: the 80 x 25 rows as a screen reader's
  // review reads them, kept up to date while shown (F2 or the button).
  let mirror = null;
  function readScreen(show) {
    const box = $('screen-text-box');
    const button = $('read-screen');
    box.hidden = !show;
    button.setAttribute('aria-expanded', String(show));
    button.textContent = show ? 'Hide the screen\'s text' : 'Read the screen';
    if (show) {
      mirror.textContent = page.screen.text;
      mirror.focus();
    }
  }

  // ---- offline: the service worker keeps the site's files
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('reelix_sw.js').catch(() => {});
  }

  function start() {
    canvas = $('screen');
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
    mirror = $('screen-text');
    $('read-screen').addEventListener('click', () => readScreen($('screen-text-box').hidden));
    document.addEventListener('keydown', (e) => {
      if (e.key !== 'F2' || e.altKey || e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      readScreen($('screen-text-box').hidden);
    });
    canvas.addEventListener('keydown', (e) => {
      startAudio();
      const k = pcKey(e);
      if (k === null) return;
      e.preventDefault();
      page.lastKeyAt = e.timeStamp;
      pushKey(k);
    });
    canvas.addEventListener('pointerdown', (e) => {
      touchStart(e);
      canvas.focus();
    });
    // From the first touch or click on the page on, the arm can be pulled by a
    // stroke: until then a page with no gamepad has no joystick.
    document.addEventListener('pointerdown', () => { touchStick.used = true; }, true);
    canvas.addEventListener('pointermove', touchMove);
    canvas.addEventListener('pointerup', touchEnd);
    canvas.addEventListener('pointercancel', (e) => { if (e.pointerId === touchStick.id) touchEnd(e); });
    // A mouse's double click toggles full screen; a finger's double tap is
    // seen by the taps themselves (a browser may or may not make it a click).
    let lastPointer = 'mouse';
    canvas.addEventListener('pointerup', (e) => { lastPointer = e.pointerType; }, true);
    canvas.addEventListener('dblclick', () => { if (lastPointer === 'mouse') fullScreen(); });
    $('fullscreen').addEventListener('click', fullScreen);
    document.addEventListener('fullscreenchange', fullScreenChanged);
    const speechChoice = $('speech');
    speechChoice.value = speechMode;
    speechChoice.addEventListener('change', () => {
      if (speechMode === 'voice' && window.speechSynthesis) window.speechSynthesis.cancel();
      speechMode = speechChoice.value;
      store('speech', speechMode);
    });
    const volumeChoice = $('volume');
    volumeChoice.value = String(volume);
    volumeChoice.addEventListener('input', () => {
      volume = Number(volumeChoice.value);
      store('volume', String(volume));
      if (gain) gain.gain.value = loudness();
    });
    $('wheel').addEventListener('change', (e) => {
      if (e.target.files.length) loadWheel(e.target.files[0]).catch(() => wheelNote('That file could not be read.'));
    });
    $('wheel-reset').addEventListener('click', shippedWheelAgain);
    canvas.focus();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
  return page;
})();

var Module = ReelixPage.module;
