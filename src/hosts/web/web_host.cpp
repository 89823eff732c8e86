#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "console/cp437.h"
#include "pixel/vga.h"
#include "platform/stick_reading.h"

namespace reelix {

// ---- the page's side (reelix_page.js defines ReelixPage) ------------------
// clang-format off
EM_JS(double, reelixNowMs, (), { return performance.now(); });
EM_JS(double, reelixTimeOfDayMs, (), { return ReelixPage.timeOfDayMs(); });
EM_JS(int, reelixKeyWaiting, (), { return ReelixPage.keys.length > 0 ? 1 : 0; });
EM_JS(int, reelixTakeKey, (), { return ReelixPage.takeKey(); });
EM_JS(void, reelixSleep, (double ms, int wakeOnKey), {
  Asyncify.handleSleep(function(wakeUp) { ReelixPage.sleep(ms, wakeOnKey !== 0, wakeUp); });
});
EM_JS(void, reelixBlit, (const std::uint8_t* rgba, int stride, int x, int y, int w, int h), {
  ReelixPage.blit(HEAPU8, rgba, stride, x, y, w, h);
});
EM_JS(void, reelixDrawn, (), { ReelixPage.drawn(); });
EM_JS(void, reelixShown, (const char* text, int row, int col, int cursorVisible), {
  ReelixPage.shown(UTF8ToString(text), row, col, cursorVisible !== 0);
});
EM_JS(void, reelixBell, (), { ReelixPage.bell(); });
EM_JS(void, reelixOffer, (int kind, const char* keys, int trigger, int stick), {
  ReelixPage.offer(["nothing", "any", "keys", "line"][kind], UTF8ToString(keys), trigger !== 0, stick !== 0);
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
// clang-format on

// ---------------------------------------------------------------------------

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
  if (offer == offered_) return;
  offered_ = offer;
  reelixOffer(static_cast<int>(offer.kind), offer.keys.c_str(), offer.trigger ? 1 : 0,
              offer.stick ? 1 : 0);
}

void WebHost::bell() {
  reelixBell();
}

std::optional<std::string> WebHost::pollKey() {
  // The page gives a character below 128 as itself, a key without one as
  // 0x100 and its scan code, any other character as 0x200000 and its code point.
  for (;;) {
    int k = reelixTakeKey();
    if (k < 0) return std::nullopt;
    if (k < 0x80) return std::string(1, static_cast<char>(k));
    if (k < 0x200) return std::string{'\0', static_cast<char>(k & 0xFF)};
    int code = cp437::fromUnicode(static_cast<char32_t>(k - 0x200000));
    // A character the PC could not type is no key at all.
    if (code >= 0) return std::string(1, static_cast<char>(code));
  }
}

std::int64_t WebHost::monotonicNs() {
  return static_cast<std::int64_t>(reelixNowMs() * 1e6);
}

std::int64_t WebHost::timeOfDayNs() {
  return static_cast<std::int64_t>(reelixTimeOfDayMs() * 1e6);
}

void WebHost::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  for (;;) {
    std::int64_t now = monotonicNs();
    draw(now);
    if (now >= deadline || (wakeOnKey && reelixKeyWaiting())) return;
    // Wake for the deadline, a key, or the next blink of the picture.
    std::int64_t until = deadline;
    if (std::optional<std::int64_t> change = pixels_.nextChangeNs(now))
      until = std::min(until, *change);
    reelixSleep(static_cast<double>(until - now) / 1e6, wakeOnKey ? 1 : 0);
  }
}

void WebHost::tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) {
  reelixTone(frequencyHz, static_cast<double>(startNs), static_cast<double>(endNs));
}

void WebHost::stop() {
  reelixStopTones();
}

std::optional<int> WebHost::readStickY() {
  double axis = reelixStickAxis();
  if (std::isnan(axis)) return std::nullopt;
  return stickReadingFromAxis(axis);
}

Joystick::Buttons WebHost::takeButtons() {
  int bits = reelixButtons();
  Buttons b;
  b.pressed = static_cast<std::uint8_t>(bits & 0x0F);
  b.held = static_cast<std::uint8_t>((bits >> 4) & 0x0F);
  return b;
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
