// The page's side of the web host, in parts loaded one after another, this one
// first: the page's namespace and settings, the clock, the game's sleep, the
// way in for keys, the failure line, and the start of the other parts. The
// game's thread calls the parts through web_host.cpp; none of them may throw
// back into it, so a page without sound, speech or gamepad support simply
// plays without them.
//
// The parts: reelix_screen.js (the picture and its text), reelix_sound.js (the
// speaker, the bell and the win's buzz), reelix_speech.js, reelix_keys.js (the
// keyboard), reelix_buttons.js (the offered keys as buttons, the money field),
// reelix_touch.js (taps, the stick by touch, the gamepad, full screen),
// reelix_files.js (the player's wheel file), reelix_recording.js (the visit's
// recording saved, a recording replayed), reelix_offline.js (the worker).
// A new feature of the page is a part of its own: it adds its calls to
// ReelixPage, sets itself up in page.onStart, and is listed in index.html (in
// the order it needs), in REELIX_PAGE_FILES (src/hosts/web/CMakeLists.txt),
// which also has the worker keep it, and in the offline test's list.
'use strict';

var ReelixPage = (function () {
  const page = {};
  page.$ = (id) => document.getElementById(id);

  // What a test looks at inside the page (the tones placed, the stick's
  // readings, the picture's own pixels, the count of sleeps) is kept only when
  // the test asks for it before the page loads.
  page.testing = window.reelixTesting === true;

  page.stored = function (key, fallback) {
    try {
      const v = window.localStorage.getItem('reelix.' + key);
      return v === null ? fallback : v;
    } catch (e) {
      return fallback;
    }
  };
  // False when the browser keeps nothing (or its storage is full): the choice
  // lasts for this visit only.
  page.store = function (key, value) {
    try {
      if (value === null) window.localStorage.removeItem('reelix.' + key);
      else window.localStorage.setItem('reelix.' + key, value);
      return true;
    } catch (e) {
      return false;
    }
  };
  page.guarded = function (fn, fallback) {
    return function () {
      try {
        return fn.apply(null, arguments);
      } catch (e) {
        return fallback;
      }
    };
  };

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
  // Wakes a sleep that a key may end (a key came, or the stick moved).
  page.wakeForInput = function () {
    if (sleeper && sleeper.onKey) wake(sleeper);
  };
  // Wakes any sleep (a recording was chosen to replay).
  page.wakeNow = function () {
    if (sleeper) wake(sleeper);
  };
  if (page.testing) page.sleeps = 0;
  // A timer takes whole milliseconds and would drop the fraction, waking the
  // game just short of its deadline to sleep again: the sleep is rounded up.
  page.sleep = function (ms, onKey, wakeUp) {
    const s = { wakeUp: wakeUp, onKey: onKey, timer: 0 };
    sleeper = s;
    if (page.testing) page.sleeps++;
    // The game has taken what waited: the rest of a typed line goes in now.
    const more = typeOn();
    s.timer = setTimeout(() => wake(s), more && onKey ? 0 : Math.max(0, Math.ceil(ms)));
  };

  // ---- keys go into the game's own key queue (15 keys, the rest dropped),
  // as the PC gives them: a character below 128 as itself, a key without one
  // as 0x100 and its scan code, any other character as 0x200000 and its code.
  page.lastKeyAt = 0;
  function push(code) {
    const m = page.module;
    return typeof m._reelixPushKey === 'function' && m._reelixPushKey(code) === 1;
  }
  page.key = function (code) {
    if (push(code)) page.wakeForInput();
  };
  // A line typed in a field: its keys go in as the game takes them, so that
  // none is dropped from a full queue.
  const typing = [];
  page.typeLine = function (text) {
    for (const ch of text) typing.push(ch.codePointAt(0));
    typing.push(13);
    if (typeOn()) page.wakeForInput();
  };
  function typeOn() {
    let any = false;
    while (typing.length && push(typing[0])) {
      typing.shift();
      any = true;
    }
    return any;
  }

  // ---- the parts' set-up, once the page's elements are there
  const starts = [];
  page.onStart = (fn) => starts.push(fn);
  function start() {
    for (const fn of starts) fn();
  }

  // ---- failures
  const RETRIED = 'reelix.reloaded';
  function session(key, value) {
    try {
      if (value === undefined) return window.sessionStorage.getItem(key);
      if (value === null) window.sessionStorage.removeItem(key);
      else window.sessionStorage.setItem(key, value);
    } catch (e) {
      return null;
    }
    return null;
  }
  function failure(text) {
    const p = page.$('failure');
    p.textContent = 'The game stopped: ' + text;
    p.hidden = false;
  }
  // The game could not start. Started from the files a worker kept, the page
  // removes them and the worker, and loads once more from the network; when
  // that fails too, the failure line says so.
  let stopped = false;
  // Whether the site answers (a request no worker takes).
  const reachable = () => fetch('reelix_sw.js', { method: 'HEAD', cache: 'no-store' })
    .then((r) => r.ok, () => false);
  async function cannotStart(text) {
    if (stopped) return;
    stopped = true;
    const retried = session(RETRIED) !== null;
    const sw = navigator.serviceWorker;
    const kept = !!(sw && sw.controller);
    if (!retried && kept && await reachable()) {
      session(RETRIED, '1');
      await page.forgetKeptCopy().catch(() => {});
      location.reload();
      return;
    }
    let why = text + '.';
    if (retried) why += ' The page was loaded again from the network after its kept copy failed, and failed again.';
    else if (kept) why += ' Its kept copy failed, and the network cannot be reached to load it again.';
    failure(why + ' Reload the page to play again.');
  }
  // Set by reelix_offline.js: removes this folder's kept files and worker.
  page.forgetKeptCopy = () => Promise.resolve();
  page.started = function () {
    session(RETRIED, null);
  };
  // An error in the site's own scripts before the first picture is a start
  // that failed (a script of another build beside this one's program, say);
  // so is a program that could not be fetched before it ran.
  window.addEventListener('error', (e) => {
    if (!page.firstPictureAt && String(e.filename || '').startsWith(location.origin))
      cannotStart(String(e.message || 'an error while loading'));
  });
  window.addEventListener('unhandledrejection', (e) => {
    if (!page.firstPictureAt && !page.module.calledRun && e.reason instanceof TypeError)
      cannotStart(String(e.reason.message || e.reason));
  });
  // A fault the game's thread caught at its top: it waits for a key.
  page.failed = page.guarded(function (text) {
    failure(text + '. Press any key to play again.');
  });
  page.failureGone = page.guarded(function () {
    page.$('failure').hidden = true;
  });
  page.module = {
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    onAbort: (what) => {
      if (!page.firstPictureAt) cannotStart(String(what));
      else failure(String(what) + '. Reload the page to play again.');
    },
  };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else setTimeout(start, 0);
  return page;
})();

var Module = ReelixPage.module;
