#include "hosts/window/window_host.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "console/console.h"
#include "console/pc_clock.h"
#include "devices/sdl/sdl_library.h"
#include "hosts/window/window_keys.h"

namespace reelix {
namespace {

// The PC's beep for the console bell.
constexpr double kBellHz = 896.0;
constexpr std::int64_t kBellNs = 250'000'000;
// SDL's events of joysticks and game controllers, left to their owner.
constexpr Uint32 kDeviceFirst = SDL_JOYAXISMOTION;
constexpr Uint32 kDeviceLast = SDL_FINGERDOWN - 1;

std::int64_t steadyNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The biggest whole-number size that fits the desktop with room to spare.
void startSize(int& w, int& h) {
  w = 720;
  h = 540;
  SDL_Rect usable{};
  if (sdlLibrary()->GetDisplayUsableBounds(0, &usable) != 0) return;
  for (int n = 2; n <= 4; ++n) {
    if (720 * n > usable.w * 9 / 10 || 540 * n > usable.h * 9 / 10) break;
    w = 720 * n;
    h = 540 * n;
  }
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(const WindowOptions& options, std::string& error) {
  if (!sdlLibrary()) {
    error = "no window: " + sdlLibraryError();
    return nullptr;
  }
  sdlLibrary()->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is drawn by us; a desktop compositor may stay on.
  sdlLibrary()->SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Our own pixels go straight to the window: no GPU renderer, no threads.
  sdlLibrary()->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int started;
  {
    // The display libraries SDL tries may complain on standard error.
    QuietStderr quiet;
    started = sdlLibrary()->InitSubSystem(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    error = std::string("no window: ") + sdlLibrary()->GetError();
    return nullptr;
  }
  // Without a display SDL may still start a driver that draws nowhere; the
  // player would face nothing. Such drivers count only when asked for.
  const char* driver = sdlLibrary()->GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!driver || ((std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0) &&
                  !(asked && std::strstr(asked, driver)))) {
    error = std::string("no display to open a window on (SDL found only its ") +
            (driver ? driver : "no") + " video driver)";
    sdlLibrary()->QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  int w = 0, h = 0;
  startSize(w, h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = sdlLibrary()->CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                                  SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) {
    error = std::string("no window: ") + sdlLibrary()->GetError();
    sdlLibrary()->QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  sdlLibrary()->SetWindowMinimumSize(window, 360, 270);
  // The task bar shows the icon (SDL keeps a copy of the pixels).
  const int iconSize = options.iconSize;
  if (iconSize > 0 && options.icon.size() == static_cast<std::size_t>(iconSize) * iconSize * 4) {
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    if (SDL_Surface* surface = sdlLibrary()->CreateRGBSurfaceFrom(
            const_cast<std::uint8_t*>(options.icon.data()), iconSize, iconSize, 32, iconSize * 4,
            little ? 0x000000ffu : 0xff000000u, little ? 0x0000ff00u : 0x00ff0000u,
            little ? 0x00ff0000u : 0x0000ff00u, little ? 0xff000000u : 0x000000ffu)) {
      sdlLibrary()->SetWindowIcon(window, surface);
      sdlLibrary()->FreeSurface(surface);
    }
  }
  // Waiting takes the next real event; SDL's end-of-poll markers would end
  // every wait at once.
  sdlLibrary()->EventState(SDL_POLLSENTINEL, SDL_IGNORE);
  std::unique_ptr<WindowHost> host(new WindowHost(window, options));
  host->resized();
  return host;
}

void writeCellsFile(const std::string& path, const CellScreen& cells, CursorState cursor) {
  std::string bytes;
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c) {
      bytes += static_cast<char>(cells.at(r, c).ch);
      bytes += static_cast<char>(cells.at(r, c).attr);
    }
  bytes += static_cast<char>(cursor.row);
  bytes += static_cast<char>(cursor.col);
  bytes += static_cast<char>(cursor.visible ? 1 : 0);
  const std::string partial = path + ".new";
  if (std::FILE* f = std::fopen(partial.c_str(), "wb")) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) == 0 && written) std::rename(partial.c_str(), path.c_str());
  }
}

bool readCellsFile(const std::string& path, CellScreen& cells, CursorState& cursor) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char bytes[CellScreen::kRows * CellScreen::kCols * 2 + 3];
  const bool whole = std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
  std::fclose(f);
  if (!whole) return false;
  const unsigned char* p = bytes;
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c, p += 2) cells.at(r, c) = Cell{p[0], p[1]};
  cursor = CursorState{p[0], p[1], p[2] != 0};
  return true;
}

WindowHost::WindowHost(SDL_Window* window, const WindowOptions& options)
    : window_(window), cellsFile_(options.cellsFile) {
  sdlLibrary()->StartTextInput();
}

WindowHost::~WindowHost() {
  close();
}

void WindowHost::close() {
  if (closed_) return;
  closed_ = true;
  sdlLibrary()->StopTextInput();
  sdlLibrary()->DestroyWindow(window_);
  window_ = nullptr;
  sdlLibrary()->QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowHost::closedByPlayer() {
  // Nobody is left to play: the game ends as it does when its terminal hangs up.
  close();
  throw ProgramEnd{129};
}

// ---------------------------------------------------------------- picture

namespace {

// Whether a window surface of this layout takes the picture's pixels as they
// are (false) or with red and blue swapped (true); nothing for other layouts.
std::optional<bool> directLayout(Uint32 format) {
  switch (format) {
    case SDL_PIXELFORMAT_RGB888:  // blue, green, red, unused in memory
    case SDL_PIXELFORMAT_ARGB8888:
      return true;
    case SDL_PIXELFORMAT_ABGR8888:  // red, green, blue, alpha in memory
    case SDL_PIXELFORMAT_BGR888:
      return false;
    default:
      return std::nullopt;
  }
}

}  // namespace

void WindowHost::resized() {
  if (closed_) return;
  SDL_Surface* surface = sdlLibrary()->GetWindowSurface(window_);
  if (!surface) return;
  frameW_ = surface->w;
  frameH_ = surface->h;
  const std::optional<bool> swap = directLayout(surface->format->format);
  direct_ = swap.has_value() && surface->pitch % 4 == 0;
  scaler_.setSwapRedBlue(direct_ && *swap);
  if (direct_) {
    frame_ = {};
  } else {
    // Black, in the picture's byte order (red, green, blue, alpha).
    const std::uint8_t black[4] = {0, 0, 0, 255};
    std::uint32_t blackPixel;
    std::memcpy(&blackPixel, black, sizeof blackPixel);
    frame_.assign(static_cast<std::size_t>(frameW_) * static_cast<std::size_t>(frameH_),
                  blackPixel);
  }
  scaler_.setRect(pictureRect(frameW_, frameH_));
  wholePending_ = true;
  draw(false);
}

void WindowHost::draw(bool whole) {
  // Nothing is drawn before the game's first picture: start-up stays short.
  if (closed_ || !presented_) return;
  whole = whole || wholePending_;
  const std::vector<PixelRect>& changed =
      picture_.update(cells_, cursor_, vga::blinkPhaseAt(steadyNs()));
  int first = PixelScreen::kHeight, end = 0;
  for (const PixelRect& r : changed) {
    first = std::min(first, r.y);
    end = std::max(end, r.y + r.height);
  }
  if (whole) {
    first = 0;
    end = PixelScreen::kHeight;
  }
  if (end <= first) return;
  SDL_Surface* surface = sdlLibrary()->GetWindowSurface(window_);
  if (!surface || surface->w != frameW_ || surface->h != frameH_) {
    resized();
    return;
  }
  if (SDL_MUSTLOCK(surface)) sdlLibrary()->LockSurface(surface);
  PictureScaler::Rows out;
  if (direct_) {
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / 4;
    if (whole) {
      // The black around the picture.
      const PictureRect& r = scaler_.rect();
      for (int y = 0; y < frameH_; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        if (y < r.y || y >= r.y + r.h) {
          std::fill(row, row + frameW_, 0u);
        } else {
          std::fill(row, row + r.x, 0u);
          std::fill(row + r.x + r.w, row + frameW_, 0u);
        }
      }
    }
    out = scaler_.draw(picture_.rgba(), pixels, pitch, first, end);
  } else {
    out = scaler_.draw(picture_.rgba(), frame_.data(), frameW_, first, end);
  }
  if (whole) out = {0, frameH_};
  if (out.end > out.first && !direct_) {
    sdlLibrary()->ConvertPixels(
        frameW_, out.end - out.first, SDL_PIXELFORMAT_RGBA32,
        frame_.data() + static_cast<std::size_t>(out.first) * frameW_, frameW_ * 4,
        surface->format->format,
        static_cast<std::uint8_t*>(surface->pixels) + out.first * surface->pitch, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) sdlLibrary()->UnlockSurface(surface);
  if (out.end <= out.first) return;
  SDL_Rect rect{0, out.first, frameW_, out.end - out.first};
  sdlLibrary()->UpdateWindowSurfaceRects(window_, &rect, 1);
  wholePending_ = false;
  ++draws_;
}

std::uint32_t WindowHost::shownPixel(int x, int y) const {
  std::uint8_t b[4] = {};
  if (direct_) {
    SDL_Surface* surface = sdlLibrary()->GetWindowSurface(window_);
    if (!surface) return 0;
    std::memcpy(b, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4,
                4);
    if (directLayout(surface->format->format).value_or(false)) std::swap(b[0], b[2]);
  } else {
    std::memcpy(b, &frame_[static_cast<std::size_t>(y) * frameW_ + x], 4);
  }
  return static_cast<std::uint32_t>(b[0]) << 16 | b[1] << 8 | b[2];
}

void WindowHost::present(const CellScreen& screen, CursorState cursor) {
  cells_ = screen;
  cursor_ = cursor;
  presented_ = true;
  pump();
  draw(false);
  if (!cellsFile_.empty()) writeCellsFile(cellsFile_, cells_, cursor_);
}

void WindowHost::bell() {
  if (!bellSpeaker_) return;
  std::int64_t now = monotonicNs();
  bellSpeaker_->tone(kBellHz, now, now + kBellNs);
}

// ---------------------------------------------------------------- events

void WindowHost::handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      closedByPlayer();
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closedByPlayer();
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          resized();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          draw(true);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      KeyPress press = keyFromKeyDown(ev.key.keysym.sym, ev.key.keysym.mod);
      if (press.kind == KeyPress::Kind::ToggleFullScreen && !ev.key.repeat) {
        const bool full =
            (sdlLibrary()->GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        sdlLibrary()->SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      } else if (press.kind == KeyPress::Kind::Key) {
        keys_.push(std::move(press.key));
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (char c : keysFromText(ev.text.text)) keys_.push(std::string(1, c));
      break;
    default:
      break;
  }
}

void WindowHost::pump() {
  if (closed_) return;
  sdlLibrary()->PumpEvents();
  SDL_Event ev;
  while (sdlLibrary()->PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, kDeviceFirst - 1) > 0)
    handle(ev);
  while (sdlLibrary()->PeepEvents(&ev, 1, SDL_GETEVENT, kDeviceLast + 1, SDL_LASTEVENT) > 0)
    handle(ev);
  if (sdlLibrary()->PeepEvents(nullptr, 0, SDL_PEEKEVENT, kDeviceFirst, kDeviceLast) > 0) {
    if (deviceEvents_) deviceEvents_();
    sdlLibrary()->FlushEvents(kDeviceFirst, kDeviceLast);
  }
}

std::optional<std::string> WindowHost::pollKey() {
  pump();
  return keys_.pop();
}

// ---------------------------------------------------------------- clock

std::int64_t WindowHost::monotonicNs() {
  return steadyNs();
}

std::int64_t WindowHost::timeOfDayNs() {
  return pcclock::localTimeOfDayNs();
}

void WindowHost::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  for (;;) {
    pump();
    if (wakeOnKey && !keys_.empty()) return;
    std::int64_t now = monotonicNs();
    if (now >= deadline) return;
    draw(false);  // a blink or cursor phase that has flipped
    std::int64_t wake = std::min(deadline, picture_.nextChangeNs(now).value_or(deadline));
    // Whole milliseconds, rounded up, so that a wake-up is never early; a wait
    // for a key alone has no end.
    const int ms =
        wake == kUntilKey
            ? -1
            : static_cast<int>(std::min<std::int64_t>((wake - now) / 1'000'000 + 1, INT_MAX));
    if (closed_) return;
    SDL_Event ev;
    // With a joystick attached, SDL's wait turns into a poll every millisecond
    // to update the joysticks. The console wakes whenever the stick or its
    // buttons can matter, and pump() has handed their events on: the joysticks
    // are left alone while the window waits and updated at the next pump (a
    // device keeps what happens meanwhile).
    const bool sticks = sdlLibrary()->WasInit(SDL_INIT_JOYSTICK) != 0 &&
                        sdlLibrary()->NumJoysticks() > 0 &&
                        sdlLibrary()->JoystickEventState(SDL_QUERY) == SDL_ENABLE;
    if (sticks) sdlLibrary()->JoystickEventState(SDL_IGNORE);
    const int got = sdlLibrary()->WaitEventTimeout(&ev, ms);
    if (sticks) sdlLibrary()->JoystickEventState(SDL_ENABLE);
    if (got == 1) {
      if (ev.type >= kDeviceFirst && ev.type <= kDeviceLast) {
        // Back in the queue for the device's owner, whom pump() asks.
        sdlLibrary()->PushEvent(&ev);
      } else {
        handle(ev);
      }
    }
  }
}

}  // namespace reelix
