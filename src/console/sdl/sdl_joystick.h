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
#include "console/sdl/sdl_library.h"

namespace reelix {

class SdlJoystick final : public Joystick {
 public:
  // Null, with the reason, when SDL's joystick support cannot start.
  static std::unique_ptr<SdlJoystick> open(std::string& whyNot);
  ~SdlJoystick() override;
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  // A's vertical axis as (v + 32768) >> 8: a game controller's left stick Y,
  // axis 1 of a joystick SDL has no mapping for. Nothing while A is missing.
  std::optional<int> readStickY() override;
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

  const SdlLibrary* sdl_;
  std::array<Device, 2> slots_{};
  std::uint8_t pressed_ = 0;
};

}  // namespace reelix
