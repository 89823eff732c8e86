// The window host on SDL's offscreen video driver: no display needed.
#include "hosts/window/window_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "pixel/vga.h"

namespace reelix {
namespace {

// The window host as the tests see it: on a video driver that draws nowhere,
// with the window's size, its pixels as last drawn and the number of draws.
class TestWindowHost final : public WindowHost {
 public:
  static std::unique_ptr<TestWindowHost> open(std::string& error) {
    bool blank = false;
    SDL_Window* window = openWindow(WindowOptions{}, true, blank, error);
    if (!window) return nullptr;
    return std::unique_ptr<TestWindowHost>(new TestWindowHost(window, blank));
  }
  int frameWidth() const { return frameW_; }
  int frameHeight() const { return frameH_; }
  int draws() const { return draws_; }
  // One pixel of the window as last drawn, 0xRRGGBB.
  std::uint32_t shownPixel(int x, int y) const {
    std::uint8_t b[4] = {};
    if (direct_) {
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (!surface) return 0;
      std::memcpy(b, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4,
                  4);
      if (swapRedBlue_) std::swap(b[0], b[2]);
    } else {
      std::memcpy(b, &frame_[static_cast<std::size_t>(y) * frameW_ + x], 4);
    }
    return static_cast<std::uint32_t>(b[0]) << 16 | b[1] << 8 | b[2];
  }

 private:
  TestWindowHost(SDL_Window* window, bool blank) : WindowHost(window, WindowOptions{}, blank) {}
};

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    if (old) oldDriver_ = old;
    hadDriver_ = old != nullptr;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    window_ = TestWindowHost::open(error);
    ASSERT_TRUE(window_) << error;
  }
  void TearDown() override {
    window_.reset();
    if (hadDriver_) {
      ::setenv("SDL_VIDEODRIVER", oldDriver_.c_str(), 1);
    } else {
      ::unsetenv("SDL_VIDEODRIVER");
    }
  }
  // The window pixel at the centre of the scaled picture pixel (x, y), as 0xRRGGBB.
  std::uint32_t shown(int x, int y) {
    PictureRect r = pictureRect(window_->frameWidth(), window_->frameHeight());
    const int wx = r.x + (2 * x + 1) * r.w / (2 * 720);
    const int wy = r.y + (2 * y + 1) * r.h / (2 * 400);
    return window_->shownPixel(wx, wy);
  }
  void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); }

  std::unique_ptr<TestWindowHost> window_;
  std::string oldDriver_;
  bool hadDriver_ = false;
};

TEST_F(WindowHostTest, ShowsTheCellsAndDrawsOnlyWhenThePictureChanges) {
  CellScreen cells;
  cells.fillRows(3, 3, Cell{0xdb, makeAttr(2, 0)});  // a green wall of full blocks
  cells.at(10, 40) = Cell{' ', makeAttr(7, 4)};      // a red plate's cell
  window_->present(cells, CursorState{});
  EXPECT_EQ(shown(4, 2 * 16 + 8), 0x00aa00u);
  EXPECT_EQ(shown(39 * 9 + 4, 9 * 16 + 8), 0xaa0000u);
  EXPECT_EQ(shown(100, 100), 0x000000u);
  const int draws = window_->draws();
  window_->present(cells, CursorState{});
  // Nothing changed and nothing blinks: waiting draws nothing either.
  window_->sleepUntil(window_->monotonicNs() + 300'000'000, false);
  EXPECT_EQ(window_->draws(), draws);
  cells.at(10, 41) = Cell{0xdb, makeAttr(16 + 14, 1)};  // a blinking yellow block
  window_->present(cells, CursorState{});
  EXPECT_EQ(window_->draws(), draws + 1);
  // A blink flip every 16 of the VGA's frames: three to five in a second.
  window_->sleepUntil(window_->monotonicNs() + 1'000'000'000, false);
  EXPECT_GE(window_->draws(), draws + 1 + 3);
  EXPECT_LE(window_->draws(), draws + 1 + 5);
}

TEST_F(WindowHostTest, KeysFromEventsAndAWaitThatAKeyEnds) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "q5");
  push(text);
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_UP;
  push(down);
  down.key.keysym.sym = SDLK_c;
  down.key.keysym.mod = KMOD_LCTRL;
  push(down);
  EXPECT_EQ(window_->pollKey(), "q");
  EXPECT_EQ(window_->pollKey(), "5");
  EXPECT_EQ(window_->pollKey(), std::string("\0H", 2));
  EXPECT_EQ(window_->pollKey(), "\x03");
  EXPECT_EQ(window_->pollKey(), std::nullopt);
  // A key ends a long wait at once.
  down.key.keysym.sym = SDLK_RETURN;
  down.key.keysym.mod = 0;
  push(down);
  const std::int64_t start = window_->monotonicNs();
  window_->sleepUntil(start + 5'000'000'000, true);
  EXPECT_LT(window_->monotonicNs() - start, 1'000'000'000);
  EXPECT_EQ(window_->pollKey(), "\r");
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheGameAsAHangUp) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  try {
    window_->sleepUntil(window_->monotonicNs() + 5'000'000'000, true);
    FAIL() << "the wait went on";
  } catch (const HostHangUp&) {
  }
  // Whatever the game does on its way out finds nothing left to use.
  window_->present(CellScreen{}, CursorState{});
  EXPECT_EQ(window_->pollKey(), std::nullopt);
}

}  // namespace
}  // namespace reelix
