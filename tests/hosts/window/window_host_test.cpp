// The window host on SDL's offscreen video driver: no display needed.
#include "hosts/window/window_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/sdl/sdl_library.h"
#include "pixel/vga.h"

namespace reelix {
namespace {

// The frames SDL's offscreen video driver saves, one BMP file for each update
// of the window's surface, in the folder it runs in.
struct SavedFrames {
  int count = 0;
  std::filesystem::path last;
};

SavedFrames savedFrames(const std::filesystem::path& dir) {
  SavedFrames frames;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("SDL_window", 0) != 0) continue;
    ++frames.count;
    if (frames.last.empty() || entry.path() > frames.last) frames.last = entry.path();
  }
  return frames;
}

// The pixels of a saved frame, as 0xRRGGBB.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

Frame readBmp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
  };
  Frame f;
  if (b.size() < 54) return f;
  const std::uint32_t offset = u32(10);
  const auto height = static_cast<std::int32_t>(u32(22));
  const int bytes = (b[28] | b[29] << 8) / 8;
  f.width = static_cast<int>(u32(18));
  f.height = height < 0 ? -height : height;
  const std::size_t stride = (static_cast<std::size_t>(f.width) * bytes + 3) / 4 * 4;
  if (bytes < 3 || b.size() < offset + stride * static_cast<std::size_t>(f.height)) return Frame{};
  f.pixels.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
  for (int y = 0; y < f.height; ++y) {
    const int fileRow = height < 0 ? y : f.height - 1 - y;
    const unsigned char* row = &b[offset + stride * static_cast<std::size_t>(fileRow)];
    for (int x = 0; x < f.width; ++x) {
      const unsigned char* p = row + static_cast<std::size_t>(x) * bytes;
      f.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) +
               static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
    }
  }
  return f;
}

// The window host on SDL's offscreen video driver, in a window the test opens
// (the game's own opening refuses a driver that draws nowhere), in a folder of
// its own where the driver saves every frame drawn.
class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "reelix-window-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_VIDEO_OFFSCREEN_SAVE_FRAMES"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);
    const SdlLibrary* sdl = sdlLibrary();
    ASSERT_TRUE(sdl) << sdlLibraryError();
    // As the game opens its window: its pixels go straight to the window.
    sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(sdl->InitSubSystem(SDL_INIT_VIDEO), 0) << sdl->GetError();
    SDL_Window* window = sdl->CreateWindow("Reelix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           720, 540, SDL_WINDOW_RESIZABLE);
    ASSERT_TRUE(window) << sdl->GetError();
    window_ = std::make_unique<WindowHost>(window);
  }
  void TearDown() override {
    window_.reset();
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  int draws() const { return savedFrames(dir_).count; }
  // The window pixel at the centre of the scaled picture pixel (x, y) in the
  // last frame drawn, as 0xRRGGBB.
  std::uint32_t shown(int x, int y) {
    const Frame f = readBmp(savedFrames(dir_).last);
    if (f.pixels.empty()) return 0xffffffffu;
    PictureRect r = pictureRect(f.width, f.height);
    const int wx = r.x + (2 * x + 1) * r.w / (2 * 720);
    const int wy = r.y + (2 * y + 1) * r.h / (2 * 400);
    return f.at(wx, wy);
  }
  void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); }

  std::unique_ptr<WindowHost> window_;

 private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(WindowHostTest, ShowsTheCellsAndDrawsOnlyWhenThePictureChanges) {
  CellScreen cells;
  cells.fillRows(3, 3, Cell{0xdb, makeAttr(2, 0)});  // a green wall of full blocks
  cells.at(10, 40) = Cell{' ', makeAttr(7, 4)};      // a red plate's cell
  window_->present(cells, CursorState{});
  EXPECT_EQ(shown(4, 2 * 16 + 8), 0x00aa00u);
  EXPECT_EQ(shown(39 * 9 + 4, 9 * 16 + 8), 0xaa0000u);
  EXPECT_EQ(shown(100, 100), 0x000000u);
  const int drawn = draws();
  window_->present(cells, CursorState{});
  // Nothing changed and nothing blinks: waiting draws nothing either.
  window_->sleepUntil(window_->monotonicNs() + 300'000'000, false);
  EXPECT_EQ(draws(), drawn);
  cells.at(10, 41) = Cell{0xdb, makeAttr(16 + 14, 1)};  // a blinking yellow block
  window_->present(cells, CursorState{});
  EXPECT_EQ(draws(), drawn + 1);
  // A blink flip every 16 of the VGA's frames: three to five in a second.
  window_->sleepUntil(window_->monotonicNs() + 1'000'000'000, false);
  EXPECT_GE(draws(), drawn + 1 + 3);
  EXPECT_LE(draws(), drawn + 1 + 5);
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
