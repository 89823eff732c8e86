#include "hosts/window/window_host.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "console/pc_clock.h"
#include "console/steady_clock.h"
#include "devices/sdl/sdl_library.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/x11_window_watch.h"
#include "platform/helper_groups.h"
#include "platform/shared_library.h"

namespace reelix {
namespace {

// SDL's events of joysticks and game controllers, left to their owner.
constexpr Uint32 kDeviceFirst = SDL_JOYAXISMOTION;
constexpr Uint32 kDeviceLast = SDL_FINGERDOWN - 1;

// Video drivers that draw nowhere: the player would face nothing.
bool drawsNowhere(const char* driver) {
  for (const char* blank : {"dummy", "offscreen", "evdev"})
    if (std::strcmp(driver, blank) == 0) return true;
  return false;
}

// A lost connection to the X server. Xlib calls its handler for it from
// inside whichever of its calls found the connection gone, and ends the
// process (status 1) when the handler returns. The window host's calls on the
// game's thread are counted: the end of the game is thrown from there, through
// SDL and Xlib, as a closed window ends it, and nothing touches the display
// again. Found anywhere else (opening or closing the window), the game ends at
// once, as a terminal hang-up ends it.
using XIoErrorHandler = int (*)(void* display);
XIoErrorHandler (*setXIoErrorHandler)(XIoErrorHandler) = nullptr;
XIoErrorHandler previousXIoErrorHandler = nullptr;
bool xConnectionLost = false;
thread_local int hostCalls = 0;

struct HostCall {
  HostCall() { ++hostCalls; }
  ~HostCall() { --hostCalls; }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
};

int onLostDisplay(void*) {
  xConnectionLost = true;
  if (hostCalls > 0) throw HostHangUp{};
  endHelperGroups();
  std::_Exit(129);
}

// Xlib is loaded already (SDL's X11 driver loaded it).
void watchXConnection() {
  void* x11 = platform::loadedLibrary("libX11.so.6");
  if (!x11) return;
  setXIoErrorHandler = reinterpret_cast<decltype(setXIoErrorHandler)>(
      platform::librarySymbol(x11, "XSetIOErrorHandler"));
  if (setXIoErrorHandler) previousXIoErrorHandler = setXIoErrorHandler(onLostDisplay);
}

void unwatchXConnection() {
  if (setXIoErrorHandler && !xConnectionLost) setXIoErrorHandler(previousXIoErrorHandler);
  setXIoErrorHandler = nullptr;
}

// The biggest multiple of 720 x 540 that fits the desktop with room to spare.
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

// Opens SDL's video and the window.
SDL_Window* openWindow(const WindowOptions& options, std::string& error) {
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
  // Without a display SDL may still start a driver of its own; it counts only
  // when asked for, and one that draws nowhere not even then.
  const char* driver = sdlLibrary()->GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool askedFor = driver && asked && std::strstr(asked, driver);
  if (driver && drawsNowhere(driver) && askedFor) {
    error = std::string("no window: SDL's ") + driver +
            " video driver shows no window (SDL_VIDEODRIVER=" + asked + ")";
    sdlLibrary()->QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The drivers that show a window on a desktop: X11's and Wayland's, and
  // Windows' own.
  const bool desktop =
      driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0 ||
                 std::strcmp(driver, "windows") == 0);
  if (!driver || (!desktop && !askedFor)) {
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
  xConnectionLost = false;
  if (std::strcmp(driver, "x11") == 0) {
    watchXConnection();
    watchX11Window(window);
  }
  return window;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(const WindowOptions& options, std::string& error) {
  SDL_Window* window = openWindow(options, error);
  if (!window) return nullptr;
  return std::make_unique<WindowHost>(window);
}

WindowHost::WindowHost(SDL_Window* window) : window_(window) {
  const char* driver = sdlLibrary()->GetCurrentVideoDriver();
  blank_ = driver && drawsNowhere(driver);
  sdlLibrary()->StartTextInput();
  resized();
}

WindowHost::~WindowHost() {
  close();
}

bool WindowHost::displayLost() const {
  return xConnectionLost;
}

void WindowHost::close() {
  if (closed_) return;
  closed_ = true;
  if (xConnectionLost || x11WindowDestroyed()) {
    // The display's libraries are left as the lost connection (or the
    // destroyed window) left them: shutting SDL's video down would hand the
    // errors still to come back to Xlib's own handler, which ends the process.
    window_ = nullptr;
    return;
  }
  sdlLibrary()->StopTextInput();
  sdlLibrary()->DestroyWindow(window_);
  window_ = nullptr;
  sdlLibrary()->QuitSubSystem(SDL_INIT_VIDEO);
  // The connection is closed: Xlib's own handlers again.
  unwatchXConnection();
  unwatchX11Window();
}

void WindowHost::closedByPlayer() {
  // Nobody is left to play: the game ends as it does when its terminal hangs up.
  close();
  throw HostHangUp{};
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
  if (closed_ || xConnectionLost) return;
  SDL_Surface* surface = sdlLibrary()->GetWindowSurface(window_);
  if (!surface) return;
  frameW_ = surface->w;
  frameH_ = surface->h;
  const std::optional<bool> swap = directLayout(surface->format->format);
  direct_ = swap.has_value() && surface->pitch % 4 == 0;
  swapRedBlue_ = direct_ && *swap;
  scaler_.setSwapRedBlue(swapRedBlue_);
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
  if (closed_ || xConnectionLost || !presented_) return;
  whole = whole || wholePending_;
  const std::vector<PixelRect>& changed =
      picture_.update(cells_, cursor_, vga::blinkPhaseAt(steadyNowNs()));
  if (!whole && changed.empty()) return;
  SDL_Surface* surface = sdlLibrary()->GetWindowSurface(window_);
  if (!surface || surface->w != frameW_ || surface->h != frameH_) {
    resized();
    return;
  }
  // The parts of the picture to draw: all of it, or each rectangle that
  // changed (past a few dozen, the one rectangle around them).
  areas_.clear();
  if (whole) {
    areas_.push_back({0, 0, PixelScreen::kWidth, PixelScreen::kHeight});
  } else if (changed.size() <= kMostAreas) {
    areas_ = changed;
  } else {
    int left = PixelScreen::kWidth, top = PixelScreen::kHeight, right = 0, bottom = 0;
    for (const PixelRect& r : changed) {
      left = std::min(left, r.x);
      top = std::min(top, r.y);
      right = std::max(right, r.x + r.width);
      bottom = std::max(bottom, r.y + r.height);
    }
    areas_.push_back({left, top, right - left, bottom - top});
  }
  if (SDL_MUSTLOCK(surface)) sdlLibrary()->LockSurface(surface);
  std::uint32_t* target = frame_.data();
  int pitch = frameW_;
  if (direct_) {
    target = static_cast<std::uint32_t*>(surface->pixels);
    pitch = surface->pitch / 4;
  }
  if (whole && direct_) {
    // The black around the picture.
    const PictureRect& r = scaler_.rect();
    for (int y = 0; y < frameH_; ++y) {
      std::uint32_t* row = target + static_cast<std::ptrdiff_t>(y) * pitch;
      if (y < r.y || y >= r.y + r.h) {
        std::fill(row, row + frameW_, 0u);
      } else {
        std::fill(row, row + r.x, 0u);
        std::fill(row + r.x + r.w, row + frameW_, 0u);
      }
    }
  }
  updates_.clear();
  for (const PixelRect& a : areas_) {
    const PictureScaler::Rows rows =
        scaler_.draw(picture_.rgba(), target, pitch, a.y, a.y + a.height, a.x, a.x + a.width);
    const PictureScaler::Rows cols = scaler_.columns(a.x, a.x + a.width);
    if (rows.end > rows.first && cols.end > cols.first)
      updates_.push_back({cols.first, rows.first, cols.end - cols.first, rows.end - rows.first});
  }
  if (whole) updates_.assign(1, SDL_Rect{0, 0, frameW_, frameH_});
  if (!direct_) {
    const int bytes = surface->format->BytesPerPixel;
    for (const SDL_Rect& r : updates_)
      sdlLibrary()->ConvertPixels(
          r.w, r.h, SDL_PIXELFORMAT_RGBA32,
          frame_.data() + static_cast<std::size_t>(r.y) * frameW_ + r.x, frameW_ * 4,
          surface->format->format,
          static_cast<std::uint8_t*>(surface->pixels) + r.y * surface->pitch + r.x * bytes,
          surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) sdlLibrary()->UnlockSurface(surface);
  if (updates_.empty()) return;
  sdlLibrary()->UpdateWindowSurfaceRects(window_, updates_.data(),
                                         static_cast<int>(updates_.size()));
  wholePending_ = false;
}

void WindowHost::present(const CellScreen& screen, CursorState cursor) {
  HostCall call;
  cells_ = screen;
  cursor_ = cursor;
  presented_ = true;
  pump();
  draw(false);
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
  if (closed_ || xConnectionLost) return;
  sdlLibrary()->PumpEvents();
  SDL_Event ev;
  while (sdlLibrary()->PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, kDeviceFirst - 1) > 0)
    handle(ev);
  while (sdlLibrary()->PeepEvents(&ev, 1, SDL_GETEVENT, kDeviceLast + 1, SDL_LASTEVENT) > 0)
    handle(ev);
  // Destroyed by another program: as closed by the player.
  if (x11WindowDestroyed()) closedByPlayer();
  if (sdlLibrary()->PeepEvents(nullptr, 0, SDL_PEEKEVENT, kDeviceFirst, kDeviceLast) > 0) {
    if (deviceEvents_) deviceEvents_();
    sdlLibrary()->FlushEvents(kDeviceFirst, kDeviceLast);
  }
}

std::optional<std::string> WindowHost::pollKey() {
  HostCall call;
  pump();
  return keys_.pop();
}

// ---------------------------------------------------------------- clock

std::int64_t WindowHost::monotonicNs() {
  return steadyNowNs();
}

std::int64_t WindowHost::timeOfDayNs() {
  return pcclock::localTimeOfDayNs();
}

void WindowHost::sleepUntil(std::int64_t deadline, bool wakeOnKey) {
  HostCall call;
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
    if (closed_ || xConnectionLost) return;
    if (blank_ && wake != kUntilKey) {
      // Nothing from outside reaches a driver that draws nowhere, and its
      // wait is a poll every millisecond: a plain sleep serves.
      timespec until{static_cast<time_t>(wake / 1'000'000'000),
                     static_cast<long>(wake % 1'000'000'000)};
      ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
      continue;
    }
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
