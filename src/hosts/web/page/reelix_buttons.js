// The keys the game's wait takes, as buttons under the picture, each named in
// the game's own words, and the money field for a typed line. A wait that
// takes no key shows none (the row keeps its height).
'use strict';

(function (page) {
  const KEY_NAMES = { '\r': 'Enter', '\x1b': 'Esc', ' ': 'Space' };
  page.offered = { kind: 'nothing', keys: '', labels: [], trigger: null, stick: null };
  function keyButton(label, key, onPress) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    if (key) b.setAttribute('aria-keyshortcuts', KEY_NAMES[key] || key);
    b.addEventListener('click', () => {
      page.startAudio();
      onPress();
    });
    return b;
  }
  // The T key switches the speaking of the game's messages: with no speech
  // chosen on the page there is nothing to hear, and its button says so.
  function speechButton(b, label) {
    b.textContent = page.speechMode() === 'none' ? label + ' (choose a speech below to hear them)' : label;
  }
  // What a typed line may hold: what the casino's keyboard types. Full-width
  // digits and the like are those keys; any other character is refused, with
  // a word, and never changed into another amount.
  const LINE_LIMIT = 255;
  function lineProblem(text) {
    for (const ch of text) {
      const c = ch.codePointAt(0);
      if (c < 0x20 || c > 0x7e)
        return `"${ch}" is not on the casino's keyboard: type the amount with the digits 0 to 9 and a point.`;
    }
    if (text.length > LINE_LIMIT) return `The answer takes at most ${LINE_LIMIT} characters.`;
    return null;
  }
  function moneyField(row) {
    const form = document.createElement('form');
    const input = document.createElement('input');
    input.id = 'line';
    input.inputMode = 'decimal';
    input.autocomplete = 'off';
    input.setAttribute('aria-label', 'Your answer (the money you bring)');
    input.setAttribute('aria-describedby', 'line-note');
    const note = document.createElement('span');
    note.id = 'line-note';
    note.setAttribute('role', 'status');
    form.append(input, keyButton('OK', '\r', () => form.requestSubmit()));
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const text = input.value.normalize('NFKC');
      const problem = lineProblem(text);
      note.textContent = problem || '';
      input.setAttribute('aria-invalid', String(!!problem));
      page.fit();
      if (problem) return;
      input.value = '';
      page.typeLine(text);
    });
    row.append(form, note);
  }
  // A player who moved to the buttons by keys keeps the focus among them, also
  // across a wait that offers none.
  let keep = false;
  function show(o) {
    const row = page.$('prompt-keys');
    const focused = (row.contains(document.activeElement) && page.keyboardFocus()) ||
      (keep && (document.activeElement === document.body || !document.activeElement));
    const height = row.offsetHeight;
    row.replaceChildren();
    // A wait that takes no key leaves the row as high as it was: nothing
    // moves under a thumb while the game plays on.
    row.style.minHeight = o.kind === 'nothing' ? height + 'px' : '';
    if (o.kind === 'line') {
      moneyField(row);
    } else if (o.kind === 'any') {
      row.append(keyButton(o.labels[0] || 'Continue', '\r', () => page.key(13)));
    } else if (o.kind === 'keys') {
      [...o.keys].forEach((k, i) => {
        const label = o.labels[i] || k;
        const b = keyButton(label, k, () => page.key(k.charCodeAt(0)));
        if (k === 'T') speechButton(b, label);
        row.append(b);
      });
      if (o.trigger !== null) row.append(keyButton(o.trigger, null, () => page.pullTrigger()));
    }
    keep = focused && !row.firstElementChild;
    if (focused && row.firstElementChild) row.querySelector('button, input').focus();
    // Buttons that take another line make room for themselves.
    if (row.offsetHeight !== height) page.fit();
  }
  page.offer = page.guarded(function (o) {
    page.offered = o;
    show(o);
    page.offerChanged(o);
  });
  page.offerChanged = () => {};
  page.onSpeechChoice(() => {
    if (page.offered.kind === 'keys' && page.offered.keys.includes('T')) show(page.offered);
  });
})(ReelixPage);
