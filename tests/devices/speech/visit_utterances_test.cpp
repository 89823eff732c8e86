// What a player relying on speech hears of a whole visit: the program on the
// headless host with the speech sink attached, a scripted player, and the
// utterances that reach the speech facility.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "devices/speech/speech_sink.h"
#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "support/screen_player.h"

namespace reelix::speech {
namespace {

namespace fs = std::filesystem;

struct Heard final : SpeechBackend {
  std::vector<std::string>* log;
  explicit Heard(std::vector<std::string>* l) : log(l) {}
  void say(const std::string& u) override { log->push_back(u); }
  void cancel() override { log->push_back("<cancel>"); }
  std::string note() const override { return {}; }
};

// A quarter machine with $5: a coin with speech on (a loss and its remark),
// T at the next coin prompt, two coins with speech off (a win, then a loss),
// Escape, a wrong key at the menu, and E. The reels stop where the fixed
// clock of the headless host sends them.
void playVisit(SpeechSink& sink) {
  HeadlessHost host;
  Console con(Host{host, host, host, host, host, host, sink});
  ScreenPlayer player(host);
  player.atCoin = [&] {
    const int n = player.coinPrompts;
    return std::string(n == 2 ? "t" : n < 5 ? "\r" : "\x1b");
  };
  player.atMenu = [&] { return std::string(player.menus == 1 ? "x" : "e"); };
  EXPECT_EQ(runProgram(con), 0);
}

// The same visit heard through a backend that notes the cancels, and through
// a speech command that writes each utterance down.
TEST(VisitUtterances, AWholeVisitIsHeardAsTheRoutesSay) {
  fs::path dir = fs::temp_directory_path() / ("reelix-heard-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  std::ofstream("sltwheel.dat", std::ios::binary)
      << "LEMON\r\nCHERRY\r\nORANGE\r\nPLUM\r\nBELL\r\nJACKPOT\r\n";
  std::vector<std::string> heard;
  {
    GatheringSink sink(std::make_unique<Heard>(&heard), "");
    playVisit(sink);
  }
  std::vector<std::string> written;
  {
    auto sink = makeSpeechSink("command:sh -c 'cat >> heard.txt'", nullptr);
    playVisit(*sink);
    EXPECT_EQ(sink->note(), "");
  }  // the end of its input ends the command
  std::ifstream in("heard.txt");
  for (std::string line; std::getline(in, line);) written.push_back(line);
  fs::current_path(old);
  fs::remove_all(dir);

  const std::string kCoin = "Press Enter to insert coin or ESC to cash out";
  const std::string kMenu =
      "Press M to Move to a differant slot machine, Press E to Exit the casino";
  const std::vector<std::string> expected = {
      // The entrance, up to the machine choice; the amount typed is only seen.
      "Ned Vantrel greets you at the door and says: Welcome to my favorite casino. The machines "
      "here pay: 2 to 1 for a CHERRY in the left window, 4 to 1 for a CHERRY in the left and "
      "middle windows, 8 to 1 for a CHERRY in all three windows, 14 to 1 for a ORANGE in all "
      "three windows, 30 to 1 for a PLUM in all three windows, 40 to 1 for a BELL in all three "
      "windows, 400 to 1 for a JACKPOT in all three windows, And a LEMON always loses no matter "
      "what. At this casino we have Nickel, Dime, Quarter and Silver dollar machines. Please "
      "press the N,D,Q or S key to indicate, which type of machine you would like to play today, "
      "or press M for more information about the game.",
      "<cancel>",
      "OK, and how much money did you bring with you, to lose",
      "<cancel>",
      "Press number 1 for keyboard or number 2 for joystick",
      "<cancel>",
      // Speech on: the money line with the prompt; after the coin the money
      // line is written again only for the eye, so the pull prompt stands alone.
      "You now have 5 dollars, " + kCoin,
      "<cancel>",
      "Press Enter to pull the arm",
      "<cancel>",
      // Each reel's symbol once it stops; the last runs on into the pays line,
      // the remark and the next round's top, which follow without a pause.
      "JACKPOT",
      "LEMON",
      "JACKPOT, Pays no money, Ha! Ha! you lose! You now have 4 dollars and 75 cents, " + kCoin,
      // T: the prompt is written again, directly, and is not heard; nor is the
      // pull prompt after the next coin.
      "<cancel>",
      "CHERRY",
      "ORANGE",
      "BELL, Pays 50 cents",
      // With speech off the money line is still heard, the prompt not.
      "You now have 5 dollars",
      "<cancel>",
      "LEMON",
      "PLUM",
      // Nor the losing remark.
      "PLUM, Pays no money, You now have 4 dollars and 75 cents",
      "<cancel>",
      // Escape: the whole summary, and the menu again after a wrong key.
      "You chose to play a quarter slot machine. You sat down at the slot machine at, 12:00 PM, "
      "You quit playing at, 12:00 PM, You started with 5 dollars, You quit with 4 dollars and 75 "
      "cents, You played "
      "the slot machine 3 times, A pleasure doing business with you. Come back soon. " +
          kMenu,
      "<cancel>",
      kMenu,
      "<cancel>",
  };
  EXPECT_EQ(heard, expected);
  std::erase(heard, "<cancel>");
  EXPECT_EQ(written, heard);
}

}  // namespace
}  // namespace reelix::speech
