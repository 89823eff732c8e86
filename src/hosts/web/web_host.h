// The web host: the game in a web page, with the page's side of every call in page/.
// The host of a web page: the game's screen on a canvas, the page's keyboard,
// its monotonic clock, the speaker through Web Audio, the Gamepad API as the
// joystick and the console device's text through the browser's speech
// synthesis or a live region for the player's screen reader.
//
// The C++ side is the same single thread as everywhere: waiting hands control
// back to the page (Asyncify), which keeps taking keys, scheduling sound and
// blinking while the game sleeps. The page's side of every call is in
// reelix_page.js.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/host.h"
#include "devices/speech/speech_sink.h"
#include "pixel/pixel_screen.h"

namespace reelix {

// Joystick A's reading from a Gamepad API axis (-1 pushed forward, 1 pulled
// back), on the same scale as a joystick read through SDL.
int stickReadingFromAxis(double axis);

// A key as the page gives it (a character below 128 as itself, a key without
// one as 0x100 and its scan code, any other character as 0x200000 and its
// code point), as the PC's keyboard gives it; nothing for a character the PC
// could not type.
std::optional<std::string> keyFromPage(int code);

class WebHost final : public Display,
                      public KeySource,
                      public Clock,
                      public Speaker,
                      public Joystick {
 public:
  WebHost();

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void bell() override;
  // A page has no system to return to: after a fatal failure the page itself
  // offers to play again.
  bool interactive() const override { return false; }
  // The page shows buttons for the keys the game's wait takes.
  void offerKeys(const KeyOffer& offer) override;
  // KeySource
  std::optional<std::string> pollKey() override;
  // Clock
  std::int64_t monotonicNs() override;
  std::int64_t timeOfDayNs() override;
  void sleepUntil(std::int64_t monotonicDeadlineNs, bool wakeOnKey) override;
  // Speaker
  void tone(double frequencyHz, std::int64_t startNs, std::int64_t endNs) override;
  void stop() override;
  // A win's chimes are felt where the page can vibrate.
  void cue(Cue cue) override;
  // Joystick
  std::optional<int> readStickY() override;
  Buttons takeButtons() override;

 private:
  void draw(std::int64_t nowNs);

  PixelScreen pixels_;
  CellScreen screen_;
  CursorState cursor_;
  bool haveScreen_ = false;
  KeyOffer offered_;
};

// The player chose a recording to replay on the page: the keys and the sleeps
// of the web host throw this, so that the visit or replay in progress is given
// up for it.
struct ReplayChosen {};
// The recording is waiting, in the page's file system: its bytes and its name.
inline constexpr const char* kChosenReplayFile = "/chosen.rec";
inline constexpr const char* kChosenNameFile = "/chosen.name";
bool replayWaiting();
// The replay has taken it.
void takeChosenReplay();
// How the replay went (or that it plays), on the page's line beside the chooser.
void showReplayNote(const std::string& text);
// One line of the visit's recording, for the page to save (a visit begins
// with the version line).
void recordPageLine(const std::string& line);

// The page's failure line below the screen, for a fault that reached the top
// of the program: it names the fault and offers the key to play again.
void showPageFailure(const std::string& text);
void clearPageFailure();

// The browser's own speech: what the player chose on the page (nothing, the
// browser's voice, or a live region read by the player's screen reader).
class PageSpeech final : public speech::SpeechBackend {
 public:
  void say(const std::string& utf8Utterance) override;
  void cancel() override;
  std::string note() const override { return {}; }
};

}  // namespace reelix
