// The casino folder: the shipped wheel file, or one of the player's own,
// chosen on the page and kept by the browser for the next visits.
'use strict';

(function (page) {
  // ---- the casino folder: a wheel file of the player's own
  let shippedWheel = null;
  page.prepareFiles = page.guarded(function (fs) {
    page.fs = fs;
    shippedWheel = fs.readFile('/casino/sltwheel.dat');
    const own = page.stored('wheel', null);
    if (own !== null) {
      const bytes = Uint8Array.from(atob(own), (c) => c.charCodeAt(0));
      fs.writeFile('/casino/sltwheel.dat', bytes);
      wheelNote('Your own wheel file is in use.');
    }
  });
  function wheelNote(text) {
    page.$('wheel-note').textContent = text;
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
    const kept = page.store('wheel', btoa(text));
    // An older file of the player's must not come back in its place.
    if (!kept) page.store('wheel', null);
    if (page.fs) page.fs.writeFile('/casino/sltwheel.dat', bytes);
    if (kept) wheelNote('Your wheel file takes effect at the next visit.');
    else if (page.fs)
      wheelNote('Your wheel file takes effect at the next visit, but this browser could not keep it ' +
        '(its storage for this site is full): it is gone when the page is opened again.');
    else wheelNote('This browser could not keep your wheel file (its storage for this site is full).');
  }
  function shippedWheelAgain() {
    page.store('wheel', null);
    if (page.fs && shippedWheel) page.fs.writeFile('/casino/sltwheel.dat', shippedWheel);
    wheelNote('The casino\'s own wheel file takes effect at the next visit.');
  }

  page.onStart(function () {
    page.$('wheel').addEventListener('change', (e) => {
      if (e.target.files.length) loadWheel(e.target.files[0]).catch(() => wheelNote('That file could not be read.'));
    });
    page.$('wheel-reset').addEventListener('click', shippedWheelAgain);
  });
})(ReelixPage);
