// Stand-ins for the devices that other hosts provide: a speaker that keeps
// silent (the console layer still keeps the tones' timing), no joystick, and
// nowhere for console-device text to go beyond the screen; and a host with
// nothing behind it at all.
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

// A host of which nothing is shown, read or run, and whose clock stands
// still: a console on it only draws into its cell screen.
class NullHost final : public Display, public KeySource, public Clock, public CommandRunner {
 public:
  Host host() { return Host{*this, *this, *this, speaker_, joystick_, *this, consoleText_}; }
  void present(const CellScreen&, CursorState) override {}
  void bell() override {}
  bool interactive() const override { return false; }
  std::optional<std::string> pollKey() override { return std::nullopt; }
  std::int64_t monotonicNs() override { return 0; }
  std::int64_t timeOfDayNs() override { return 0; }
  void sleepUntil(std::int64_t, bool) override {}
  Result run(const std::string&) override { return Result::CannotStart; }

 private:
  SilentSpeaker speaker_;
  NoJoystick joystick_;
  NoConsoleText consoleText_;
};

}  // namespace reelix
