// Joysticks A and B on SDL's joystick and game controller support, without a
// window. Every call is made on the game's thread and pumps SDL's events, so
// devices plugged in or pulled out are seen at the next reading.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/host.h"
#include "devices/sdl/sdl_library.h"
#include "platform/stick_reading.h"

namespace reelix {

class SdlJoystick final : public Joystick {
 public:
  // Null, with the reason, when SDL's joystick support cannot start.
  static std::unique_ptr<SdlJoystick> open(std::string& whyNot);
  ~SdlJoystick() override;
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  // A's vertical axis: a game controller's left stick Y, axis 1 of a joystick
  // SDL has no mapping for. Nothing while A is missing. While the game keeps
  // reading, every position SDL reported since the last reading is handed on
  // in turn; after a pause in the reading only the stick as it stands counts.
  std::optional<int> readStickY() override;
  bool readingsWaiting() const override { return moves_.count > 0; }
  // The reading for an axis value (-32768 forward to 32767 back): the stick at
  // rest reads 100 and fully back 200, as an analogue port reads twice its
  // centre when pulled fully back. Values within the dead zone read 100, so
  // that a pad resting a little off centre still rests at 100.
  static int readingOf(int axisValue);
  static constexpr int kDeadZone = kStickDeadZone;
  // Button 1 is a controller's A button or a joystick's raw button 0; button 2
  // is B or raw button 1.
  Buttons takeButtons() override;
  // Takes SDL's joystick and controller events (and, with no window open,
  // every other event too, so that none pile up).
  void pump();

 private:
  explicit SdlJoystick(const SdlLibrary& sdl) : sdl_(&sdl) {}
  struct Device {
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
  };
  void attach(int deviceIndex);
  void detach(SDL_JoystickID id);
  void attachWaiting();
  int slotOf(SDL_JoystickID id) const;
  bool down(const Device& d, int button) const;

  void moved(int axisValue);
  // A's axis as it stands, or nothing when A has no such axis.
  std::optional<int> axisNow() const;

  const SdlLibrary* sdl_;
  std::array<Device, 2> slots_{};
  std::uint8_t pressed_ = 0;
  // A's axis values as SDL reported them, oldest first, not yet read.
  struct Moves {
    static constexpr int kCapacity = 128;
    std::array<int, kCapacity> value{};
    int head = 0;
    int count = 0;
  } moves_;
  // The value last handed on or queued: SDL repeats a value at times (when a
  // device opens), and a repeat is no movement.
  int lastValue_ = 0;
  std::int64_t lastReadMs_ = -1000;
  bool attachedA_ = false;  // A was attached in this round of events
};

}  // namespace reelix
