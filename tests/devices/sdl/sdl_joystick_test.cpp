// The joystick through SDL's virtual devices, as the game sees it through the
// console layer.
#include "devices/sdl/sdl_joystick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cabinet/channels.h"
#include "console/console.h"
#include "controls/controls.h"
#include "hosts/headless/headless_host.h"
#include "visit/visit.h"

namespace reelix {
namespace {

// A virtual device the test moves; SDL delivers its values at the next pump.
class VirtualPad {
 public:
  explicit VirtualPad(bool controller) {
    SDL_VirtualJoystickDesc desc = describe(controller);
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    id_ = SDL_JoystickGetDeviceInstanceID(index);
    handle_ = SDL_JoystickOpen(index);
    EXPECT_NE(handle_, nullptr) << SDL_GetError();
  }
  static SDL_VirtualJoystickDesc describe(bool controller) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (controller) {
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "test pad";
    } else {
      // A plain two-axis, two-button stick with no mapping.
      desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
      desc.naxes = 2;
      desc.nbuttons = 2;
      desc.vendor_id = 0x1234;
      desc.product_id = 0x5678;
      desc.name = "test stick";
    }
    return desc;
  }
  ~VirtualPad() { unplug(); }
  void unplug() {
    if (!handle_) return;
    SDL_JoystickClose(handle_);
    handle_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }
  void axis(int a, int v) { SDL_JoystickSetVirtualAxis(handle_, a, static_cast<Sint16>(v)); }
  void button(int b, bool down) { SDL_JoystickSetVirtualButton(handle_, b, down ? 1 : 0); }
  // A press and a release with an update between them, as a real tap is seen.
  void tap(int b) {
    button(b, true);
    SDL_PumpEvents();
    button(b, false);
    SDL_PumpEvents();
  }

 private:
  SDL_JoystickID id_ = -1;
  SDL_Joystick* handle_ = nullptr;
};

class SdlJoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    stick = SdlJoystick::open(why);
    ASSERT_NE(stick, nullptr) << why;
    host.emplace();
    Host h = host->host();
    console = std::make_unique<Console>(
        Host{h.display, h.keys, h.clock, h.speaker, *stick, h.commands, h.consoleText});
  }
  void TearDown() override {
    pads.clear();
    console.reset();
    stick.reset();
  }
  VirtualPad& plug(bool controller) {
    pads.push_back(std::make_unique<VirtualPad>(controller));
    return *pads.back();
  }
  // One timer tick passes on the game's clock.
  void tick() { host->sleepUntil(host->now() + 60'000'000, false); }

  std::unique_ptr<SdlJoystick> stick;
  std::optional<HeadlessHost> host;
  std::unique_ptr<Console> console;
  std::vector<std::unique_ptr<VirtualPad>> pads;
};

TEST_F(SdlJoystickTest, StickReadingsFromForwardToBack) {
  EXPECT_EQ(console->readStickY(), 0);  // nothing plugged in yet
  for (bool controller : {true, false}) {
    SCOPED_TRACE(controller ? "controller" : "unmapped joystick");
    VirtualPad& pad = plug(controller);
    EXPECT_EQ(SDL_IsGameController(0) == SDL_TRUE, controller);
    // Stick values and the readings the game takes from them: far forward,
    // the dead zone's edges and just beyond, fully back.
    struct {
      int value, reading;
    } cases[] = {{-32768, 0}, {-8249, 99}, {-8000, 100}, {-256, 100},  {0, 100},
                 {300, 100},  {8000, 100}, {8249, 101},  {20000, 148}, {32767, 200}};
    for (auto c : cases) {
      pad.axis(0, 12345);  // the other axis plays no part
      pad.axis(1, c.value);
      EXPECT_EQ(console->readStickY(), c.reading) << c.value;
    }
    pads.clear();
    console->readStickY();
  }
}

TEST_F(SdlJoystickTest, EachOfTheFourButtonsIsLatchedInOrder) {
  for (bool controller : {true, false}) {
    SCOPED_TRACE(controller ? "controllers" : "unmapped joysticks");
    VirtualPad& a = plug(controller);
    VirtualPad& b = plug(controller);
    stick->takeButtons();
    // Button 1 is a controller's A (raw 0), button 2 its B (raw 1).
    struct {
      VirtualPad* pad;
      int button;
      std::uint8_t bit;
    } cases[] = {{&a, 0, 1}, {&b, 0, 2}, {&a, 1, 4}, {&b, 1, 8}};
    for (auto c : cases) {
      // Pressed and let go between two reads: still one press.
      c.pad->tap(c.button);
      Joystick::Buttons got = stick->takeButtons();
      EXPECT_EQ(got.pressed, c.bit);
      EXPECT_EQ(got.held, 0);
      EXPECT_EQ(stick->takeButtons().pressed, 0);
      // Held down: held until let go, pressed once.
      c.pad->button(c.button, true);
      got = stick->takeButtons();
      EXPECT_EQ(got.pressed, c.bit);
      EXPECT_EQ(got.held, c.bit);
      EXPECT_EQ(stick->takeButtons().pressed, 0);
      c.pad->button(c.button, false);
      EXPECT_EQ(stick->takeButtons().held, 0);
    }
    // Buttons beyond the first two are not triggers.
    a.tap(controller ? SDL_CONTROLLER_BUTTON_X : 1);
    EXPECT_EQ(stick->takeButtons().pressed, controller ? 0 : 4);
    pads.clear();
    stick->takeButtons();
  }
}

TEST_F(SdlJoystickTest, TriggerEventsOnlyDeliverPressesMadeWhileOn) {
  VirtualPad& a = plug(true);
  VirtualPad& b = plug(true);
  int fired[4] = {};
  // A press during the spin, before the coin prompt turns the events on.
  b.tap(SDL_CONTROLLER_BUTTON_B);
  tick();
  console->readStickY();
  for (int e = 0; e < 4; ++e) {
    console->setTriggerEvent(e * 2, true);
    console->setTriggerHandler(e * 2, [&fired, e] { ++fired[e]; });
  }
  tick();
  console->readStickY();
  EXPECT_EQ(fired[3], 0);
  // Each button at the prompt reaches its own event's handler at the next
  // tick, also when let go before the tick.
  struct {
    VirtualPad* pad;
    int button, event;
  } cases[] = {{&a, SDL_CONTROLLER_BUTTON_A, 0},
               {&b, SDL_CONTROLLER_BUTTON_A, 1},
               {&a, SDL_CONTROLLER_BUTTON_B, 2},
               {&b, SDL_CONTROLLER_BUTTON_B, 3}};
  for (auto c : cases) {
    int before[4];
    std::copy(fired, fired + 4, before);
    c.pad->tap(c.button);
    tick();
    console->pollKey();
    for (int e = 0; e < 4; ++e) EXPECT_EQ(fired[e] - before[e], e == c.event ? 1 : 0) << c.event;
  }
  for (int e = 0; e < 4; ++e) console->setTriggerEvent(e * 2, false);
  a.tap(SDL_CONTROLLER_BUTTON_A);
  tick();
  console->pollKey();
  EXPECT_EQ(fired[0], 1);
}

TEST_F(SdlJoystickTest, AStickThatGoesAwayKeepsItsLastReadingAndOneThatComesIsSeen) {
  VirtualPad& first = plug(true);
  first.axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
  EXPECT_EQ(console->readStickY(), 148);
  first.unplug();
  EXPECT_EQ(stick->readStickY(), std::nullopt);
  EXPECT_EQ(console->readStickY(), 148);
  // Plugged in mid-visit: joystick A again at the next reading.
  VirtualPad& next = plug(false);
  next.axis(1, 32767);
  EXPECT_EQ(console->readStickY(), 200);
}

// The game's joystick prompts on SDL's virtual stick: the device choice takes
// the rest position, and the pull prompt reads the stick on every poll.
class SdlStickPullTest : public SdlJoystickTest {
 protected:
  void SetUp() override {
    SdlJoystickTest::SetUp();
    game.emplace(*console);
    openConsoleChannel(*game);
  }
  void TearDown() override {
    game.reset();
    SdlJoystickTest::TearDown();
  }
  GameState& state() { return game->state(); }
  // Calibrates with the stick resting at the value.
  void calibrate(VirtualPad& pad, int axis, int rest) {
    pad.axis(axis, rest);
    host->pushKey("2");
    chooseDevice(*game);
  }
  // The pull prompt; false when it was still waiting once the script ran out.
  bool pulled() {
    try {
      pullArmByStick(*game);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  std::optional<Game> game;
};

TEST_F(SdlStickPullTest, AStickRestingOffCentreStillPullsFully) {
  for (bool controller : {true, false}) {
    VirtualPad& pad = plug(controller);
    const int axis = controller ? SDL_CONTROLLER_AXIS_LEFTY : 1;
    // Raw rests around the centre, and a worn pad's rest near the dead zone.
    for (int rest : {-256, -1, 0, 127, 128, 129, 300, -7900, 7900}) {
      SCOPED_TRACE((controller ? "controller, rest " : "joystick, rest ") + std::to_string(rest));
      calibrate(pad, axis, rest);
      EXPECT_EQ(state().pullThreshold, 162);
      EXPECT_EQ(state().limitThreshold, 200);
      host->at(host->now() + 200'000'000, [&pad, axis] { pad.axis(axis, 32767); });
      EXPECT_TRUE(pulled());
      EXPECT_GE(host->now(), 200'000'000);
      pad.axis(axis, rest);
      host->sleepUntil(host->now() + 500'000'000, false);
    }
    pads.clear();
    console->readStickY();
  }
}

TEST_F(SdlStickPullTest, AStrokeBetweenTwoTicksIsSeen) {
  VirtualPad& pad = plug(true);
  calibrate(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
  // A 10 ms stroke through the pulling range and back while the prompt
  // sleeps: SDL hears each position as it comes, the stick is at rest again
  // before the next tick.
  host->at(host->now() + 30'000'000, [&pad] {
    for (int v : {12000, 24000, 32767, 24000, 12000, 0}) {
      pad.axis(SDL_CONTROLLER_AXIS_LEFTY, v);
      SDL_PumpEvents();
      SDL_Delay(2);
    }
  });
  EXPECT_TRUE(pulled());
}

TEST_F(SdlStickPullTest, AStrokeMadeBeforeThePromptDoesNotPull) {
  VirtualPad& pad = plug(true);
  calibrate(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
  // Pulled and let go during the spin, while nothing reads the stick.
  for (int v : {32767, 0}) {
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, v);
    SDL_PumpEvents();
  }
  tick();
  console->pollKey();
  SDL_Delay(200);
  EXPECT_FALSE(pulled());
}

TEST_F(SdlJoystickTest, SecondDeviceStaysJoystickBWhenTheFirstLeaves) {
  VirtualPad& a = plug(true);
  VirtualPad& b = plug(true);
  stick->takeButtons();
  a.unplug();
  b.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  EXPECT_EQ(stick->readStickY(), std::nullopt);  // B's stick is not A's
  b.tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(stick->takeButtons().pressed, 2);
}

TEST(SdlJoystickMapping, ThePlayersOwnMappingIsUsed) {
  // The plain stick's identity, then a mapping for it in the environment, as
  // a player would give it: its raw button 1 as A, raw 0 as B, axis 0 as the
  // left stick's Y.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  SDL_VirtualJoystickDesc desc = VirtualPad::describe(false);
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  std::string mapping = std::string(guid) + ",remapped stick,a:b1,b:b0,lefty:a0,";
  setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);

  std::string why;
  auto stick = SdlJoystick::open(why);
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  ASSERT_NE(stick, nullptr) << why;
  {
    VirtualPad pad(false);
    EXPECT_TRUE(SDL_IsGameController(0));
    pad.axis(0, 32767);
    pad.axis(1, -32768);
    EXPECT_EQ(stick->readStickY(), 200);
    stick->takeButtons();
    pad.tap(1);
    EXPECT_EQ(stick->takeButtons().pressed, 1);  // button 1 of A
    pad.tap(0);
    EXPECT_EQ(stick->takeButtons().pressed, 4);  // button 2 of A
  }
  stick.reset();
}

}  // namespace
}  // namespace reelix
