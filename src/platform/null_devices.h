// Stand-ins for the devices that other hosts provide: a speaker that keeps
// silent (the console layer still keeps the tones' timing), no joystick, and
// nowhere for console-device text to go beyond the screen.
#pragma once

#include "console/host.h"

namespace reelix {

class SilentSpeaker final : public Speaker {
 public:
  void tone(double, std::int64_t, std::int64_t) override {}
  void stop() override {}
};

class NoJoystick final : public Joystick {
 public:
  std::optional<int> readStickY() override { return std::nullopt; }
  Buttons takeButtons() override { return {}; }
};

class NoConsoleText final : public ConsoleTextSink {
 public:
  void write(std::string_view) override {}
};

}  // namespace reelix
