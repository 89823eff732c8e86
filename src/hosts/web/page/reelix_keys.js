// The keyboard: the game's keys wherever the focus is on the page, but in the
// fields that take them for themselves. A button the keyboard moved to is pressed by
// Enter and Space; one that a touch or a click pressed keeps no key.
'use strict';

(function (page) {
  const SCAN = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, Clear: 76,
  };
  // A key as the PC gives it (see reelix_page.js), or null for one the game
  // has no use for, which stays the browser's.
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
  // A field keeps the keys it takes: all of them for one that takes typing
  // (the money field, the speech choice, the file chooser), the arrows and
  // their like for a slider (the volume).
  function fieldKeeps(el, e) {
    if (!el) return false;
    if (el.tagName === 'INPUT' && el.type === 'range') return e.key in SCAN;
    return el.tagName === 'INPUT' || el.tagName === 'SELECT' || el.tagName === 'TEXTAREA' || el.isContentEditable;
  }
  // The button or link last pressed by a pointer, while it keeps the focus
  // that press gave it.
  let pointed = null;
  const pressable = (el) => (el && el.closest ? el.closest('button, a[href]') : null);
  document.addEventListener('pointerdown', (e) => { pointed = pressable(e.target); }, true);
  document.addEventListener('focusin', (e) => {
    if (e.target !== pointed) pointed = null;
  }, true);
  // True when the focus is on a control the keyboard moved to, which the
  // player may want to keep for the keys.
  page.keyboardFocus = () => {
    const el = document.activeElement;
    return !!el && el !== document.body && el !== pointed;
  };
  function pressesItself(e) {
    const el = pressable(e.target);
    return !!el && el !== pointed && (e.key === 'Enter' || e.key === ' ');
  }
  document.addEventListener('keydown', (e) => {
    if (fieldKeeps(e.target, e) || pressesItself(e)) return;
    const k = pcKey(e);
    if (k === null) return;
    page.startAudio();
    e.preventDefault();
    page.lastKeyAt = e.timeStamp;
    page.key(k);
  });
})(ReelixPage);
