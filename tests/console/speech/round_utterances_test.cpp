// What a player relying on speech hears of the round loop: the console layer
// with the speech sink attached, a scripted player, and the utterances that
// reach the speech facility.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "cabinet/channels.h"
#include "console/headless/headless_host.h"
#include "console/speech/speech_sink.h"
#include "game/game.h"

namespace reelix::speech {
namespace {

struct Heard final : SpeechBackend {
  std::vector<std::string>* log;
  explicit Heard(std::vector<std::string>* l) : log(l) {}
  void say(const std::string& u) override { log->push_back(u); }
  void cancel() override { log->push_back("<cancel>"); }
  std::string note() const override { return {}; }
};

class RoundUtterances : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each key is given only once the game waits for the player.
    headless.onIdle = [this] {
      if (keys.empty()) return false;
      headless.pushKey(keys.front());
      keys.pop_front();
      return true;
    };
    openConsoleChannel(game);
    s.money = 10;
    s.coinValue = 0.25f;
    s.device = 1;
  }
  std::vector<std::string> heard;
  GatheringSink sink{std::make_unique<Heard>(&heard), ""};
  HeadlessHost headless;
  Console con{Host{headless, headless, headless, headless, headless, headless, sink}};
  Game game{con};
  GameState& s = game.state();
  std::deque<std::string> keys;
};

constexpr const char* kCoinPrompt = "Press Enter to insert coin or ESC to cash out";

TEST_F(RoundUtterances, TheSwitchSilencesOnlyThePromptAndTheMoneyIsAlwaysHeard) {
  s.plays = 5;  // the count at which the hint comes
  keys = {"t", "T", "\x1b"};
  // Cashing out is the end of this script.
  EXPECT_THROW(playRounds(game), std::logic_error);
  EXPECT_EQ(heard, (std::vector<std::string>{
                       std::string("You now have $ 10.00, press the t to toggle the speaking of "
                                   "the messages, ") +
                           kCoinPrompt,
                       // T: the prompt comes again, written directly, and is not
                       // heard; T again: through the channel, and heard.
                       "<cancel>", kCoinPrompt, "<cancel>"}));
}

TEST_F(RoundUtterances, WithoutTheHintTheMoneyLineAndThePromptAreOneUtterance) {
  s.plays = 6;
  keys = {"\x1b"};
  EXPECT_THROW(playRounds(game), std::logic_error);
  EXPECT_EQ(heard, (std::vector<std::string>{std::string("You now have $ 10.00, ") + kCoinPrompt,
                                             "<cancel>"}));
}

}  // namespace
}  // namespace reelix::speech
