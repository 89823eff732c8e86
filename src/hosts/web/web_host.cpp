/*
 * Joins the game to the page it runs in: the EM_JS functions are thin bridges to the browser,
 * nearly all to the page's ReelixPage object, and the host's methods turn the game's types into
 * the numbers and C strings these take. Keys come the other way, through reelixPushKey into a
 * queue that pollKey empties. present keeps a copy of the screen and cursor, from which sleepUntil
 * redraws blinking while the game waits. While a replay waits on the page, pollKey and sleepUntil
 * throw ReplayChosen, until takeChosenReplay clears the page's flag.
 */
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "console/cp437.h"
#include "console/key_queue.h"
#include "pixel/vga.h"
#include "platform/stick_reading.h"

namespace reelix {

// ---- the page's side (page/*.js define ReelixPage) -------------------------
// clang-format off
EM_JS(double, reelixNowMs, (), { return performance.now(); });
EM_JS(double, reelixTimeOfDayMs, (), { return ReelixPage.timeOfDayMs(); });
// The C++ stack is put aside until the page calls wakeUp. Asyncify allows one such sleep at a
// time, so what the page calls meanwhile, such as reelixPushKey, must not sleep.
EM_JS(void, reelixSleep, (double ms, int wakeOnKey), {
  Asyncify.handleSleep(function(wakeUp) { ReelixPage.sleep(ms, wakeOnKey !== 0, wakeUp); });
});
// A pointer reaches JavaScript as a byte offset into HEAPU8.
EM_JS(void, reelixBlit, (const std::uint8_t* rgba, int stride, int x, int y, int w, int h), {
  ReelixPage.blit(HEAPU8, rgba, stride, x, y, w, h);
});
EM_JS(void, reelixDrawn, (), { ReelixPage.drawn(); });
EM_JS(void, reelixShown, (const char* text, int row, int col, int cursorVisible), {
  ReelixPage.shown(UTF8ToString(text), row, col, cursorVisible !== 0);
});
EM_JS(void, reelixBell, (double frequencyHz, double lengthMs), { ReelixPage.bell(frequencyHz, lengthMs); });
EM_JS(void, reelixCue, (int cue), { ReelixPage.cue(["win"][cue]); });
// The kind's number picks its name by position, so the list must keep the order of the enum. A top
// of 0 or less tells the page that there is no stick area.
EM_JS(void, reelixOffer, (int kind, const char* keys, const char* labels, int trigger,
                          const char* triggerLabel, int top, int left, int bottom, int right), {
  ReelixPage.offer({
    kind: ["nothing", "any", "keys", "line"][kind],
    keys: UTF8ToString(keys),
    labels: UTF8ToString(labels).split("\n"),
    trigger: trigger ? UTF8ToString(triggerLabel) : null,
    stick: top > 0 ? { top: top, left: left, bottom: bottom, right: right } : null
  });
});
EM_JS(void, reelixTone, (double frequencyHz, double startNs, double endNs), {
  ReelixPage.tone(frequencyHz, startNs, endNs);
});
EM_JS(void, reelixStopTones, (), { ReelixPage.stopTones(); });
EM_JS(double, reelixStickAxis, (), { return ReelixPage.stickAxis(); });
EM_JS(int, reelixButtons, (), { return ReelixPage.buttons(); });
EM_JS(void, reelixSay, (const char* text), { ReelixPage.say(UTF8ToString(text)); });
EM_JS(void, reelixCancelSpeech, (), { ReelixPage.cancelSpeech(); });
EM_JS(void, reelixPrepareFiles, (), { ReelixPage.prepareFiles(FS); });
EM_JS(void, reelixFailed, (const char* text), { ReelixPage.failed(UTF8ToString(text)); });
EM_JS(void, reelixFailureGone, (), { ReelixPage.failureGone(); });
EM_JS(int, reelixReplayWaiting, (), { return ReelixPage.replayWaiting ? 1 : 0; });
EM_JS(void, reelixReplayTaken, (), { ReelixPage.replayWaiting = false; });
EM_JS(void, reelixReplayNote, (const char* text), { ReelixPage.replayNote(UTF8ToString(text)); });
EM_JS(void, reelixRecordLine, (const char* line), { ReelixPage.recordLine(UTF8ToString(line)); });
// clang-format on

// ---------------------------------------------------------------------------

namespace {

// The page's keys wait here, as every host's do, while the game sleeps.
KeyQueue& pageKeys() {
  // One queue for the whole program, since reelixPushKey has no host object to ask.
  static KeyQueue keys;
  return keys;
}

}  // namespace

std::optional<std::string> keyFromPage(int code) {
  // A character below 128 is itself, a key without one 0x100 and its scan
  // code, any other character 0x200000 and its code point.
  if (code < 0) return std::nullopt;
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  // The up arrow, 0x148, becomes code 0 followed by 0x48.
  if (code >= 0x100 && code < 0x200) return std::string{'\0', static_cast<char>(code & 0xFF)};
  // What is left below 0x200000 fits none of the three forms.
  if (code < 0x200000) return std::nullopt;
  // For example 0x2000E9 is U+00E9, which code page 437 has at 0x82.
  int pc = cp437::fromUnicode(static_cast<char32_t>(code - 0x200000));
  // A character the PC could not type is no key at all.
  if (pc < 0) return std::nullopt;
  return std::string(1, static_cast<char>(pc));
}

// NaN must be kept out, as readStickY does: it passes through both clamps, and its conversion to
// int is undefined.
int stickReadingFromAxis(double axis) {
  // The axis as SDL gives it, -32768 to 32767, read as SDL's joystick is.
  double raw = std::floor(std::clamp(axis, -1.0, 1.0) * 32767.5);
  return stickReadingOf(static_cast<int>(std::clamp(raw, -32768.0, 32767.0)));
}

WebHost::WebHost() {
  reelixPrepareFiles();
}

void WebHost::present(const CellScreen& screen, CursorState cursor) {
  screen_ = screen;
  cursor_ = cursor;
  haveScreen_ = true;
  reelixShown(screen.text().c_str(), cursor.row, cursor.col, cursor.visible ? 1 : 0);
  draw(monotonicNs());
}

void WebHost::draw(std::int64_t nowNs) {
  if (!haveScreen_) return;
  bool drew = false;
  for (const PixelRect& r : pixels_.update(screen_, cursor_, vga::blinkPhaseAt(nowNs))) {
    reelixBlit(pixels_.rgba(), PixelScreen::kStride, r.x, r.y, r.width, r.height);
    drew = true;
  }
  // The page shows the rectangles together.
  if (drew) reelixDrawn();
}

void WebHost::offerKeys(const KeyOffer& offer) {
  // An unchanged offer is not sent again, so the page hears only of changes.
  if (offer == offered_) return;
  offered_ = offer;
  std::string labels;
  for (const std::string& label : offer.labels) {
    // The labels cross as one string that the page splits at newlines, so no label may contain
    // one.
    if (!labels.empty()) labels += '\n';
    labels += label;
  }
  const ScreenArea& a = offer.stick ? offer.stickArea : ScreenArea{};
  reelixOffer(static_cast<int>(offer.kind), offer.keys.c_str(), labels.c_str(),
              offer.trigger ? 1 : 0, offer.triggerLabel.c_str(), a.top, a.left, a.bottom, a.right);
}

void WebHost::bell() {
  reelixBell(kBellHz, static_cast<double>(kBellNs) / 1e6);
}

void WebHost::cue(Cue cue) {
  reelixCue(static_cast<int>(cue));
}

std::optional<std::string> WebHost::pollKey() {
  // Checked before the pop, so a key in the queue is not lost to the throw.
  if (reelixReplayWaiting()) throw ReplayChosen{};
  return pageKeys().pop();
}

std::int64_t WebHost::monotonicNs() {
  return static_cast<std::int64_t>(reelixNowMs() * 1e6);
}

std::int64_t WebHost::timeOfDayNs() {
  return static_cast<std::int64_t>(reelixTimeOfDayMs() * 1e6);
}

void WebHost::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  for (;;) {
    if (reelixReplayWaiting()) throw ReplayChosen{};
    std::int64_t now = monotonicNs();
    // Drawn before the deadline is looked at, so even a call whose deadline has passed brings the
    // blinking up to date.
    draw(now);
    if (now >= deadline || (wakeOnKey && !pageKeys().empty())) return;
    // Wake for the deadline, a key, or the next blink of the picture.
    std::int64_t until = deadline;
    if (std::optional<std::int64_t> change = pixels_.nextChangeNs(now))
      until = std::min(until, *change);
    // The fraction of a millisecond is kept. Waking early does no harm, as the loop reads the
    // clock again.
    reelixSleep(static_cast<double>(until - now) / 1e6, wakeOnKey ? 1 : 0);
  }
}

void WebHost::tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) {
  // Nanoseconds cross as doubles, which hold them exactly up to 2^53, about 104 days.
  reelixTone(frequencyHz, static_cast<double>(startNs), static_cast<double>(endNs));
}

void WebHost::stop() {
  reelixStopTones();
}

std::optional<int> WebHost::readStickY() {
  double axis = reelixStickAxis();
  // NaN is the page's answer for no stick.
  if (std::isnan(axis)) return std::nullopt;
  return stickReadingFromAxis(axis);
}

Joystick::Buttons WebHost::takeButtons() {
  // The low four bits are the presses, the next four the buttons held: 0x21 gives pressed 1 and
  // held 2.
  int bits = reelixButtons();
  Buttons b;
  b.pressed = static_cast<std::uint8_t>(bits & 0x0F);
  b.held = static_cast<std::uint8_t>((bits >> 4) & 0x0F);
  return b;
}

bool replayWaiting() {
  return reelixReplayWaiting() != 0;
}

// Must be called before the next pollKey or sleepUntil, or they throw ReplayChosen again.
void takeChosenReplay() {
  reelixReplayTaken();
}

void showReplayNote(const std::string& text) {
  reelixReplayNote(text.c_str());
}

void recordPageLine(const std::string& line) {
  reelixRecordLine(line.c_str());
}

void showPageFailure(const std::string& text) {
  reelixFailed(text.c_str());
}

void clearPageFailure() {
  reelixFailureGone();
}

void PageSpeech::say(const std::string& utf8Utterance) {
  reelixSay(utf8Utterance.c_str());
}

void PageSpeech::cancel() {
  reelixCancelSpeech();
}

}  // namespace reelix

// The page's one way in for keys: a key as the page encodes it (keyFromPage),
// put in the game's key queue. 1 when it was taken, 0 when it was dropped (the
// queue is full) or is no key the PC could type.
extern "C" EMSCRIPTEN_KEEPALIVE int reelixPushKey(int code) {
  // An empty key stops at the first test, so the move is reached only with a value.
  std::optional<std::string> key = reelix::keyFromPage(code);
  return key && reelix::pageKeys().push(std::move(*key)) ? 1 : 0;
}
