// The console device's text, spoken as the player chose on the page: by the
// browser's voice, through the player's screen reader (a live region), or
// not at all.
'use strict';

(function (page) {
  const SPEECH_CHOICES = ['none', 'voice', 'reader'];
  let speechMode = page.stored('speech', 'none');
  if (!SPEECH_CHOICES.includes(speechMode)) speechMode = 'none';
  page.speechMode = () => speechMode;
  page.say = page.guarded(function (text) {
    if (speechMode === 'voice' && window.speechSynthesis) {
      const u = new SpeechSynthesisUtterance(text);
      u.lang = 'en-US';
      window.speechSynthesis.speak(u);
    } else if (speechMode === 'reader') {
      const live = page.$('live');
      const p = document.createElement('p');
      p.textContent = text;
      live.appendChild(p);
      while (live.childNodes.length > 4) live.removeChild(live.firstChild);
    }
  });
  page.cancelSpeech = page.guarded(function () {
    if (speechMode === 'voice' && window.speechSynthesis) window.speechSynthesis.cancel();
  });
  // Told when the choice changes (the buttons say what the T key changes).
  const watchers = [];
  page.onSpeechChoice = (fn) => watchers.push(fn);
  page.onStart(function () {
    const speechChoice = page.$('speech');
    speechChoice.value = speechMode;
    speechChoice.addEventListener('change', () => {
      if (speechMode === 'voice' && window.speechSynthesis) window.speechSynthesis.cancel();
      speechMode = speechChoice.value;
      page.store('speech', speechMode);
      for (const fn of watchers) fn(speechMode);
    });
  });
})(ReelixPage);
