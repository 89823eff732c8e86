/*
 * Turns SDL's joystick and controller events into stick readings and button bits for two places, A
 * and B. readStickY and takeButtons both call pump first, which seats or removes devices, queues
 * A's axis positions in moves_ and gathers presses in pressed_. Each reading then hands out one
 * queued position, while taking the buttons empties the gathered presses.
 */
#include "devices/sdl/sdl_joystick.h"

#include <algorithm>

#include "console/steady_clock.h"

namespace reelix {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Readings further apart than this are separate looks at the stick, not one
// loop reading it without pause.
constexpr std::int64_t kReadingGapMs = 120;

// Bit of button b (0 for button 1, 1 for button 2) of joystick slot s (0 for
// A, 1 for B): A1, B1, A2, B2.
std::uint8_t buttonBit(int slot, int button) {
  // Button 2 of B is 1 << (1 * 2 + 1), which is 8.
  return static_cast<std::uint8_t>(1u << (button * 2 + slot));
}

}  // namespace

std::unique_ptr<SdlJoystick> SdlJoystick::open(std::string& whyNot) {
  const SdlLibrary* sdl = sdlLibrary();
  if (!sdl) {
    whyNot = sdlLibraryError();
    return nullptr;
  }
  // There is no window to have the focus; events count whenever they come.
  sdl->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (sdl->InitSubSystem(kSubsystems) != 0) {
    whyNot = sdl->GetError();
    return nullptr;
  }
  // From here the object owns the started subsystems, and its destructor stops them; the failures
  // above leave nothing to undo.
  std::unique_ptr<SdlJoystick> j(new SdlJoystick(*sdl));
  j->attachWaiting();
  return j;
}

SdlJoystick::~SdlJoystick() {
  for (Device& d : slots_) {
    if (d.controller) {
      // A controller's joystick pointer was borrowed from it, so closing the controller is enough;
      // only a joystick opened by itself is closed as one.
      sdl_->GameControllerClose(d.controller);
    } else if (d.joystick) {
      sdl_->JoystickClose(d.joystick);
    }
  }
  sdl_->QuitSubSystem(kSubsystems);
}

int SdlJoystick::slotOf(SDL_JoystickID id) const {
  // An empty place has id -1 and no joystick; testing the joystick keeps a search for -1 from
  // matching it.
  for (int s = 0; s < 2; ++s)
    if (slots_[s].joystick && slots_[s].id == id) return s;
  return -1;
}

void SdlJoystick::attach(int deviceIndex) {
  SDL_JoystickID id = sdl_->JoystickGetDeviceInstanceID(deviceIndex);
  // Devices present at the start are seated by attachWaiting and also announced by SDL in an
  // event, so the same one can come twice.
  if (id < 0 || slotOf(id) >= 0) return;
  int slot = !slots_[0].joystick ? 0 : !slots_[1].joystick ? 1 : -1;
  if (slot < 0) return;
  Device d;
  if (sdl_->IsGameController(deviceIndex)) {
    d.controller = sdl_->GameControllerOpen(deviceIndex);
    if (d.controller) d.joystick = sdl_->GameControllerGetJoystick(d.controller);
  }
  // When the controller cannot be opened, the device is tried as a plain joystick; d.controller
  // stays null, and its raw axis and buttons are used.
  if (!d.joystick) d.joystick = sdl_->JoystickOpen(deviceIndex);
  if (!d.joystick) return;
  d.id = sdl_->JoystickInstanceID(d.joystick);
  slots_[slot] = d;
  if (slot == 0) {
    // What SDL reports of the new A in this round of events is already in
    // its state as it stands.
    moves_.count = 0;
    lastValue_ = axisNow().value_or(0);
    attachedA_ = true;
  }
}

void SdlJoystick::detach(SDL_JoystickID id) {
  int slot = slotOf(id);
  if (slot < 0) return;
  Device& d = slots_[slot];
  if (d.controller) {
    sdl_->GameControllerClose(d.controller);
  } else {
    sdl_->JoystickClose(d.joystick);
  }
  // The place must be empty before attachWaiting looks for one. If A leaves, B keeps its place,
  // and a waiting device becomes the new A.
  d = Device{};
  // A device that found both places taken may have one now.
  attachWaiting();
}

void SdlJoystick::attachWaiting() {
  int n = sdl_->NumJoysticks();
  for (int i = 0; i < n; ++i) attach(i);
}

void SdlJoystick::pump() {
  attachedA_ = false;
  sdl_->PumpEvents();
  // A window's events are the window's.
  const bool window = sdl_->WasInit(SDL_INIT_VIDEO) != 0;
  // With a window, only the types from SDL's first joystick event up to just before its finger
  // events are taken, which covers joysticks and controllers; the rest stay queued for the window.
  const Uint32 first = window ? SDL_JOYAXISMOTION : SDL_FIRSTEVENT;
  const Uint32 last = window ? SDL_FINGERDOWN - 1 : SDL_LASTEVENT;
  SDL_Event ev;
  while (sdl_->PeepEvents(&ev, 1, SDL_GETEVENT, first, last) > 0) {
    switch (ev.type) {
      case SDL_JOYDEVICEADDED:
        // For an added device, which is a device index; for a removed one, it is the instance id,
        // as detach expects.
        attach(ev.jdevice.which);
        break;
      case SDL_JOYDEVICEREMOVED:
        detach(ev.jdevice.which);
        break;
      case SDL_JOYAXISMOTION:
        // SDL also sends raw joystick events for a device opened as a controller. Skipping them
        // here and at the buttons keeps one movement or press from counting twice.
        if (!attachedA_ && slots_[0].joystick && ev.jaxis.which == slots_[0].id &&
            !slots_[0].controller && ev.jaxis.axis == 1)
          moved(ev.jaxis.value);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (!attachedA_ && slots_[0].controller && ev.caxis.which == slots_[0].id &&
            ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
          moved(ev.caxis.value);
        break;
      case SDL_JOYBUTTONDOWN: {
        int slot = slotOf(ev.jbutton.which);
        if (slot >= 0 && !slots_[slot].controller && ev.jbutton.button < 2)
          pressed_ |= buttonBit(slot, ev.jbutton.button);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN: {
        int slot = slotOf(ev.cbutton.which);
        if (slot < 0 || !slots_[slot].controller) break;
        if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_A) pressed_ |= buttonBit(slot, 0);
        if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_B) pressed_ |= buttonBit(slot, 1);
        break;
      }
      default:
        break;
    }
  }
}

bool SdlJoystick::down(const Device& d, int button) const {
  if (!d.joystick) return false;
  if (d.controller) {
    auto b = button == 0 ? SDL_CONTROLLER_BUTTON_A : SDL_CONTROLLER_BUTTON_B;
    return sdl_->GameControllerGetButton(d.controller, b) != 0;
  }
  return button < sdl_->JoystickNumButtons(d.joystick) &&
         sdl_->JoystickGetButton(d.joystick, button);
}

int SdlJoystick::readingOf(int v) {
  return stickReadingOf(v);
}

void SdlJoystick::moved(int axisValue) {
  // The newest known position is the last one queued or, with an empty queue, the last one handed
  // out. After a reading of 0, the positions 500, 500, 0 queue just 500 and 0.
  int latest = moves_.count > 0 ? moves_.value[(moves_.head + moves_.count - 1) % Moves::kCapacity]
                                : lastValue_;
  if (axisValue == latest) return;
  if (moves_.count == Moves::kCapacity) {
    // The oldest position gives way.
    moves_.head = (moves_.head + 1) % Moves::kCapacity;
    --moves_.count;
  }
  moves_.value[(moves_.head + moves_.count) % Moves::kCapacity] = axisValue;
  ++moves_.count;
}

std::optional<int> SdlJoystick::axisNow() const {
  const Device& a = slots_[0];
  if (!a.joystick) return std::nullopt;
  if (a.controller) return sdl_->GameControllerGetAxis(a.controller, SDL_CONTROLLER_AXIS_LEFTY);
  // Axis 1 is the second axis, so a joystick with fewer than two gives no reading.
  if (sdl_->JoystickNumAxes(a.joystick) > 1) return sdl_->JoystickGetAxis(a.joystick, 1);
  return std::nullopt;
}

std::optional<int> SdlJoystick::readStickY() {
  pump();
  const std::int64_t now = steadyNowNs() / 1'000'000;
  // After a pause longer than 120 ms the queued moves are stale, including those the pump above
  // has just added, and the present position is read instead.
  if (now - lastReadMs_ > kReadingGapMs) moves_.count = 0;
  lastReadMs_ = now;
  const Device& a = slots_[0];
  std::optional<int> v;
  if (a.joystick && sdl_->JoystickGetAttached(a.joystick)) v = axisNow();
  if (!v) {
    moves_.count = 0;
    return std::nullopt;
  }
  // The oldest queued position replaces the present one, one per call. A stick pulled and released
  // between two readings is thus still seen at its far point, which a loop such as pullArmByStick
  // waits for.
  if (moves_.count > 0) {
    v = moves_.value[moves_.head];
    moves_.head = (moves_.head + 1) % Moves::kCapacity;
    --moves_.count;
  }
  lastValue_ = *v;
  return readingOf(*v);
}

Joystick::Buttons SdlJoystick::takeButtons() {
  pump();
  Buttons b;
  // A button pressed and let go since the last call shows here though it is no longer held;
  // several presses of it merge into one bit.
  b.pressed = pressed_;
  pressed_ = 0;
  for (int slot = 0; slot < 2; ++slot)
    for (int button = 0; button < 2; ++button)
      if (down(slots_[slot], button)) b.held |= buttonBit(slot, button);
  return b;
}

}  // namespace reelix
