// The visit's recording: every visit on the page is recorded as it is played
// (what the game was given, a line at a time, as with --record), and the
// player can save the current or the last visit's as a file; a recording
// chosen on the page is replayed by the game's thread at the game's own pace.
'use strict';

(function (page) {
  // ---- the recording of this visit and of the one before
  let current = [];
  let last = null;
  const KEY = /^\S+ key /;
  const holdsKeys = (lines) => lines.some((l) => KEY.test(l));
  // A visit begins with the version line.
  page.recordLine = page.guarded(function (line) {
    if (line.startsWith('reelix recording ')) {
      if (holdsKeys(current)) last = current;
      current = [];
    }
    current.push(line);
  });
  // The visit being played once a key was taken in it, else the last one.
  page.recordingText = function () {
    const lines = !holdsKeys(current) && last ? last : current;
    return lines.length ? lines.join('\n') + '\n' : '';
  };
  function save() {
    const text = page.recordingText();
    if (page.testing) page.savedRecording = text;
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'reelix-visit.rec';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // ---- a recording to replay: it waits in the page's file system, and the
  // game's thread gives up what it plays for it at its next key or sleep.
  page.replayWaiting = false;
  const REPLAY_LIMIT = 64 * 1024 * 1024;
  page.replayNote = page.guarded(function (text) {
    page.$('replay-note').textContent = text;
  });
  async function replay(file) {
    if (file.size > REPLAY_LIMIT) {
      page.replayNote(file.name + ': that file is too large to be a recording');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!page.fs) return;
    page.fs.writeFile('/chosen.rec', bytes);
    page.fs.writeFile('/chosen.name', file.name);
    page.replayWaiting = true;
    page.wakeNow();
  }

  page.onStart(function () {
    page.$('save-recording').addEventListener('click', save);
    const chooser = page.$('replay');
    chooser.addEventListener('change', () => {
      if (chooser.files.length) {
        replay(chooser.files[0]).catch(() => page.replayNote('That file could not be read.'));
        // The same file can be chosen again.
        chooser.value = '';
      }
      page.$('screen').focus();
    });
  });
})(ReelixPage);
