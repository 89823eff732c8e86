// The window host: the game in an SDL window of its own, its keys and its scaler.
// The game in a window of its own: the 80 x 25 cells drawn as the PC's VGA
// text mode draws them, shown 4:3 (columns a whole number of pixels wide, rows
// enlarged sharp bilinear); keys from the window; the steady clock and the
// local time of day.
//
// The window is drawn again only when the picture changes: the game shows a
// new screen, a blink or cursor phase flips, or the window is resized or
// uncovered. Waiting costs nothing else. Closing the window, or losing the
// display, ends the game as a terminal hang-up does (exit status 129).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/cell_screen.h"
#include "console/host.h"
#include "console/key_queue.h"
#include "pixel/pixel_screen.h"
#include "pixel/window_scaler.h"

namespace reelix {

struct WindowOptions {
  bool fullScreen = false;
  std::string title = "Reelix";
  // The window's icon for the task bar: iconSize x iconSize pixels of red,
  // green, blue and alpha bytes, row by row (none when empty).
  std::vector<std::uint8_t> icon;
  int iconSize = 0;
};

class WindowHost final : public Display, public KeySource, public Clock {
 public:
  // Opens the window (SDL's video). Without a display, or with a video driver
  // that draws nowhere, returns nothing and says why.
  static std::unique_ptr<WindowHost> open(const WindowOptions& options, std::string& error);
  // Draws into a window already open on SDL's video, which the host closes,
  // and SDL's video with it.
  explicit WindowHost(SDL_Window* window);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The console's bell sounds on this speaker (none: no bell).
  void setBellSpeaker(Speaker* speaker) { bellSpeaker_ = speaker; }
  // Called when events of other SDL devices (joysticks) wait in SDL's queue,
  // for their owner to take them; without it they are dropped.
  void setDeviceEvents(std::function<void()> take) { deviceEvents_ = std::move(take); }
  // Closes the window; safe to call more than once.
  void close();
  // The connection to the display was lost: the game ended as on a hang-up.
  bool displayLost() const;
  const std::string& fatalNote() const { return fatalNote_; }

  // Display
  void present(const CellScreen& screen, CursorState cursor) override;
  void bell() override;
  bool interactive() const override { return true; }
  void noteFatal(std::string_view text) override { fatalNote_ = std::string(text); }
  // KeySource
  std::optional<std::string> pollKey() override;
  // Clock
  std::int64_t monotonicNs() override;
  std::int64_t timeOfDayNs() override;
  void sleepUntil(std::int64_t monotonicDeadlineNs, bool wakeOnKey) override;

 private:
  SDL_Window* window_;
  // The scaled picture, when it cannot be drawn straight into the window's
  // own pixels (a layout other than four bytes of red, green and blue).
  std::vector<std::uint32_t> frame_;
  bool direct_ = false;
  // The window's pixels hold blue, green, red (direct only).
  bool swapRedBlue_ = false;
  int frameW_ = 0;
  int frameH_ = 0;

  void pump();
  void handle(const SDL_Event& event);
  void resized();
  void draw(bool whole);
  [[noreturn]] void closedByPlayer();

  // Changed rectangles drawn one by one, up to this many.
  static constexpr std::size_t kMostAreas = 32;

  PixelScreen picture_;
  PictureScaler scaler_;
  // The picture's rectangles to draw and the window's to update, kept
  // between draws.
  std::vector<PixelRect> areas_;
  std::vector<SDL_Rect> updates_;
  CellScreen cells_;
  CursorState cursor_;
  KeyQueue keys_;
  Speaker* bellSpeaker_ = nullptr;
  std::function<void()> deviceEvents_;
  std::string fatalNote_;
  bool presented_ = false;
  // The whole window is drawn next (it was resized).
  bool wholePending_ = true;
  bool closed_ = false;
  // The video driver draws nowhere: nothing from outside comes.
  bool blank_ = false;
};

}  // namespace reelix
