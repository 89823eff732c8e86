// The page's speaker: the game's tones as square waves on the audio context's
// clock, back to back, the console's bell, the win's buzz, and the volume.
'use strict';

(function (page) {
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
    const text = page.stored('volume', null);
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
        if (made) page.guarded(() => made.close())();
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
    const note = page.$('sound-note');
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
    if (page.testing && page.tones.length < 4096) page.tones.push({ hz: hz, startNs: startNs, endNs: endNs });
  }
  // The win's chimes are felt too, on a device that can, while the sound is
  // on (whether or not the browser lets the page sound yet): the game marks
  // each round of them, and each is a short buzz.
  const BUZZ_MS = 60;
  let buzzed = false;
  page.cue = page.guarded(function (what) {
    if (what === 'win' && volume > 0 && navigator.vibrate) buzzed = navigator.vibrate(BUZZ_MS) || buzzed;
  });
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
  if (page.testing) {
    page.tones = [];
    // How far ahead the next fresh tone is placed.
    page.toneLead = () => leadS;
  }
  // A sound that waited longer than this for the context is dropped.
  const STALE_MS = 100;
  function whenRunning(sound, endMs) {
    if (ready()) sound();
    else if (waking && waiting.length < 256)
      waiting.push(() => {
        if (performance.now() < endMs + STALE_MS) sound();
      });
  }
  page.tone = page.guarded(function (hz, startNs, endNs) {
    whenRunning(() => place(hz, startNs, endNs), endNs / 1e6);
  });
  page.stopTones = page.guarded(function () {
    waiting.length = 0;
    if (buzzed) navigator.vibrate(0);
    buzzed = false;
    if (!audio) return;
    const now = audio.currentTime;
    for (const osc of sounding) osc.stop(now);
    chainEndNs = NaN;
  });
  // The console's bell, of the pitch and length the console layer gives.
  page.bell = page.guarded(function (hz, ms) {
    whenRunning(() => play(hz, audio.currentTime, audio.currentTime + ms / 1000), performance.now() + ms);
  });

  page.startAudio = startAudio;
  page.onStart(function () {
    const volumeChoice = page.$('volume');
    volumeChoice.value = String(volume);
    volumeChoice.addEventListener('input', () => {
      volume = Number(volumeChoice.value);
      page.store('volume', String(volume));
      if (gain) gain.gain.value = loudness();
    });
  });
})(ReelixPage);
