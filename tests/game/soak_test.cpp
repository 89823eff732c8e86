// A long headless soak: a random player (coins, T, Escape, M, E, wrong keys,
// the joystick and its buttons) plays visit after visit, and at every wait of
// the game the invariants are checked: nothing stands below row 22 but the
// line input, the money equals a ledger kept here in single precision from
// the coins and the machine's pay rules, and every text took its route (the channel
// text holds exactly what is meant to be heard).
//
// REELIX_SOAK_ROUNDS sets the number of rounds (10000 by default;
// 100000 for the long run), REELIX_SOAK_SEED the player's random seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "machine/payout.h"
#include "support/temp_folder.h"

namespace reelix {
namespace {

namespace fs = std::filesystem;

const char* const kNames[6] = {"RAVEN  ", "KETTLE ", "BELL   ", "CLOVER ", "ACORN  ", "CHERRY "};
const char* const kKeyCoin = "Press Enter to insert coin or ESC to cash out";
const char* const kStickCoin = "Pull the trigger to insert a coin or ESC to cash out";
const char* const kKeyPull = "Press Enter to pull the arm";
const char* const kStickPull = "Pull the joystick as if it were the slot machine arm";
const char* const kHint = "press the t to toggle the speaking of the messages";

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// An unset or empty variable gives the fallback. Text without a leading number comes out of atol
// as 0, and with 0 rounds run() plays no visit, so the counts at the end of the test fail.
long fromEnv(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atol(v) : fallback;
}

// Typed amounts and what they come to before the limits.
struct Amount {
  const char* typed;
  double value;
};
const Amount kAmounts[] = {
    {"5", 5},     {"0", 0},       {"-3", -3},           {"abc", 0},   {"", 0},
    {"2.5", 2.5}, {"1000", 1000}, {"499.999", 499.999}, {"0.3", 0.3}, {"20", 20},
    {"1e2", 100}, {"0.05", 0.05}, {"3.14159", 3.14159}, {" 7 ", 7},   {"\"12\"", 12}};

// The game runs inside run(), and the host calls turn() back at the game's waits. turn() compares
// what was shown and heard since the last wait with the ledger and flags kept here, then queues an
// answer. What turn() throws unwinds through the game to run().
class Soak {
 public:
  explicit Soak(unsigned seed) : rng_(seed) {
    // Simulated time adds up over the whole soak, so the limit is moved out to about 146 years;
    // half the integer's range leaves room for adding to it.
    host.timeLimitNs = INT64_MAX / 2;
    host.onIdle = [this] { return turn(); };
    // Looks at the console's own screen, not the presented one, so that a stray write is caught
    // even if it is gone again by the next wait.
    host.onTone = [this](std::size_t) { checkScreen(con.screen(), false); };
  }

  // Plays until the rounds are done; returns the failures seen (empty: none).
  void run(long rounds) {
    rounds_ = rounds;
    while (played_ < rounds_ && failures.empty()) {
      // The same Game plays on after E as after M, so the state of the last visit has to be
      // cleared before playVisit() starts.
      newVisit();
      try {
        playVisit(game);
      } catch (const VisitAbandoned&) {
      } catch (const ProgramEnd& end) {
        expect(end.status == 0, "the program ended with status " + std::to_string(end.status));
        // exitAsked_ is set with the E answer alone, so an end reached any other way is a failure
        // even when its status is 0.
        expect(exitAsked_, "the program ended without E");
        ++programs;
      } catch (const FatalError& e) {
        expect(false, "fatal failure: " + std::string(failureText(e.failure)) + " " + e.where);
      } catch (const Done&) {
      }
    }
  }

  HeadlessHost host;
  Console con{host.host()};
  Game game{con};
  std::vector<std::string> failures;
  long visits = 0, programs = 0, wins = 0, toggles = 0, broke = 0, wrongKeys = 0, presses = 0;
  long played() const { return played_; }

 private:
  // Leaves the game from the middle of a wait, when the rounds are done, a check has failed or the
  // screen is unknown.
  struct Done {};
  enum class Wait { Door, Money, Help, Device, Coin, Pull, Summary, Unknown };

  std::string row(int r, int c, int n) const { return host.presented().bytes(r, c, n); }
  // Gives 0 to n - 1. The player's random choices all draw from rng_ through here, so a seed
  // repeats the same soak as long as the draws keep their number and order.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  void expect(bool ok, const std::string& what) {
    // A failed check is recorded, not thrown, so the turn goes on and can add more, up to 20; the
    // next turn() or the loop in run() then stops the play.
    if (ok || failures.size() >= 20) return;
    std::string trail;
    for (const auto& t : trail_) trail += "  " + t + "\n";
    // The turn in progress is not in trail_ yet, since note() runs after the answer.
    trail += "  now " + answer_ + "\n";
    failures.push_back(what + " (round " + std::to_string(played_) + ")\nthe last turns:\n" +
                       trail + host.presented().text());
  }
  // The last turns of the player, for the report of a failure.
  void note(const std::string& t) {
    trail_.push_back(t);
    if (trail_.size() > 12) trail_.erase(trail_.begin());
  }
  void press(int button) {
    answer_ += " button " + std::to_string(button);
    host.pressButton(button);
  }
  void key(const std::string& k) {
    // The first byte as a number: 13 for Enter, 0 for an extended key such as F1, -1 for an empty
    // string.
    answer_ += " key " + std::to_string(k.empty() ? -1 : static_cast<unsigned char>(k[0]));
    host.pushKey(k);
  }

  // coin_, ledger_ and restY_ keep their old values here; the answers at the door, the money line
  // and the device prompt set them anew.
  void newVisit() {
    game.visit = Visit{};
    ++visits;
    speechOn_ = true;
    plays_ = 0;
    coinTaken_ = spinning_ = exitAsked_ = toggled_ = escaped_ = false;
    summaryShown_ = false;
  }

  Wait waitingFor() const {
    if (row(18, 5, 15) == "Press M to Move") return Wait::Summary;
    // Tested before the door, whose text still stands above the money line and would match as
    // well.
    if (row(22, 1, 14) == "OK, and how mu") return Wait::Money;
    if (row(20, 1, 20) == "or press M for more ") return Wait::Door;
    if (row(20, 20, 14) == "Press #1 for k") return Wait::Device;
    // 52 columns hold the two joystick prompts exactly; the keyboard prompts are shorter, hence
    // the test on the beginning.
    std::string prompt = row(22, 20, 52);
    if (prompt.starts_with(kKeyCoin) || prompt.starts_with(kStickCoin)) return Wait::Coin;
    if (prompt.starts_with(kKeyPull) || prompt.starts_with(kStickPull)) return Wait::Pull;
    // The help is known by the last command given to the host, not by its screen. turn() clears
    // the commands after its answer, so an old help page cannot match at a later wait.
    if (!host.commands.empty() && host.commands.back() == "echo  press any key to continue")
      return Wait::Help;
    return Wait::Unknown;
  }

  // Nothing below row 22, but the line input's own lines at the money prompt;
  // nothing ever on row 25.
  void checkScreen(const CellScreen& screen, bool lineInput) {
    // During line input rows 23 and 24 may be written, so the check starts at row 25.
    for (int r = lineInput ? 25 : 23; r <= 25; ++r)
      if (screen.bytes(r, 1, 80) != std::string(80, ' ')) {
        expect(false,
               "row " + std::to_string(r) + " was written: '" + screen.bytes(r, 1, 80) + "'");
        return;
      }
  }

  // The result of the spin just done, by the pay rules, into the ledger.
  void settle(const std::string& heard) {
    const Visit& v = game.visit;
    int idx[3];
    // strips.at() counts the reels from 1, the windows array from 0.
    for (int r = 0; r < 3; ++r) idx[r] = v.strips.at(r + 1, v.windows[r].payLine);
    const int coins = payMultiplierFor(idx[0], idx[1], idx[2]);
    // Multiplied and added in float, so that the ledger can be compared with the game's money by
    // ==. Sums in double would round differently and drift away from it.
    ledger_ = ledger_ + static_cast<float>(coins) * coin_;
    if (coins > 0) ++wins;
    // The pays line and the stopped reels are heard; a remark only with speech on.
    expect(has(heard, "Pays $"), "the pays line was not heard");
    for (int r = 0; r < 3; ++r)
      expect(has(heard, kNames[idx[r]]),
             "the stopped reel " + std::to_string(r + 1) + " was not heard as " + kNames[idx[r]]);
    bool remarkHeard = false;
    for (const LosingRemark& remark : kLosingRemarks)
      remarkHeard = remarkHeard || has(heard, std::string(remark.first));
    // Checks both directions: a remark is due after a loss with speech on, and must be missing
    // after a win or with speech off.
    expect(remarkHeard == (coins == 0 && speechOn_),
           std::string("a remark was ") + (remarkHeard ? "" : "not ") + "heard with speech " +
               (speechOn_ ? "on" : "off") + " after a result of " + std::to_string(coins));
    spinning_ = false;
    // The last round ends the soak here, after its checks, so its failures are still reported.
    if (++played_ >= rounds_) throw Done{};
  }

  // The coin is booked when the game is seen to have moved on, not when the answer is given.
  // coinTaken_ is used up here, so one answer cannot pay for two coins.
  void takeCoin() {
    expect(coinTaken_, "a coin went in without a coin answer");
    coinTaken_ = false;
    ledger_ = ledger_ - coin_;
    ++plays_;
    spinning_ = true;
  }

  // What happened since the coin answer when no pull prompt waited: the stick
  // counted as pulled at once. Then the spin's result.
  void catchUp(const std::string& heard, bool stick) {
    // Still set when no Pull turn came after the coin answer. With the joystick that is allowed,
    // and the coin is booked now; at the keyboard it is a failure.
    if (coinTaken_) {
      expect(stick, "a coin answer at the keyboard did not lead to the pull prompt");
      takeCoin();
    }
    // After T or a wrong key no spin is open, so the same result is not booked twice.
    if (spinning_) settle(heard);
  }

  std::string randomCoinKey() {
    static const char* const kKeys[] = {"\r", "\r", "\r", " ", "x", "5", "q", "\x1b[A"};
    std::string k = kKeys[pick(8)];
    // The escape sequence is just a marker in the table, because a plain C string would end at the
    // arrow's leading zero byte.
    if (k == "\x1b[A") return std::string("\0H", 2);  // an arrow: code 0, scan code
    return k;
  }

  bool turn() {
    // Taken and emptied at each wait, so that heard holds what came since the last answer and an
    // old prompt cannot satisfy a check.
    const std::string heard = host.consoleText;
    host.consoleText.clear();
    host.utterances.clear();
    host.tones.clear();
    const Wait wait = waitingFor();
    checkScreen(host.presented(), wait == Wait::Money);
    // Stops before another answer is given, also for failures found at a tone or late in the
    // previous turn.
    if (!failures.empty()) throw Done{};
    GameState& s = game.state();
    const bool stick = s.device == 2;
    answer_ = "wait " + std::to_string(static_cast<int>(wait)) + " at " +
              std::to_string(host.now()) + ", plays " + std::to_string(s.plays) + ", money " +
              std::to_string(s.money) + ", device " + std::to_string(s.device) + ":";

    switch (wait) {
      case Wait::Door: {
        expect(has(heard, "Welcome to my favorite casino.") || has(heard, "or press M"),
               "the door was not heard");
        if (chance(5)) {
          ++wrongKeys;
          key(chance(50) ? "x" : std::string("\0;", 2));  // F1
        } else if (chance(3)) {
          key("m");
        } else {
          static const char kMachines[] = "ndqsNDQS";
          static const float kCoins[] = {0.05f, 0.10f, 0.25f, 1.00f};
          int m = pick(8);
          // Small and capital letters share the four coins: index 6 is Q, and 6 % 4 = 2 gives
          // 0.25.
          coin_ = kCoins[m % 4];
          key(std::string(1, kMachines[m]));
        }
        break;
      }
      case Wait::Money: {
        // A refused line is typed at most once per prompt, while no "Redo from start" is on the
        // screen. The ledger waits for the amount that follows.
        if (chance(5) && !has(host.presented().text(), "Redo from start")) {
          host.type("1,5\r");
          break;
        }
        const Amount& a = kAmounts[pick(sizeof kAmounts / sizeof kAmounts[0])];
        float m = static_cast<float>(a.value);
        // The limits apply after the rounding to float. At a quarter machine -3, abc and the empty
        // line all come to 0.25, and 1000 comes to 500.
        if (m < coin_) m = coin_;
        if (m > 500) m = 500;
        ledger_ = m;
        host.type(std::string(a.typed) + "\r");
        break;
      }
      case Wait::Help:
        key(chance(50) ? "x" : "\r");
        break;
      case Wait::Device:
        expect(s.money == ledger_, "the money brought is " + std::to_string(s.money) +
                                       ", the ledger says " + std::to_string(ledger_));
        if (chance(10)) {
          key("3");  // ignored
        } else if (chance(30)) {
          static const std::optional<int> kRest[] = {std::nullopt, 0, 8, 40, 100, 200};
          restY_ = kRest[pick(6)];
          // The stick is in its resting place before the key chooses the joystick; no value means
          // the stick is set without a reading.
          host.setStick(restY_);
          key("2");
        } else {
          key("1");
        }
        break;
      case Wait::Coin: {
        // Must come before the comparisons: it books the last spin's win, and the coin too if no
        // pull prompt waited.
        catchUp(heard, stick);
        expect(s.money == ledger_, "money " + std::to_string(s.money) + " but the ledger says " +
                                       std::to_string(ledger_));
        expect(s.plays == plays_,
               "plays " + std::to_string(s.plays) + ", counted " + std::to_string(plays_));
        const char* prompt = stick ? kStickCoin : kKeyCoin;
        expect(has(heard, prompt) == speechOn_,
               std::string("the coin prompt was ") + (has(heard, prompt) ? "" : "not ") +
                   "heard with speech " + (speechOn_ ? "on" : "off"));
        // The money line and the hint belong to the top of a round. After T just the prompt
        // returns, so at 5 plays the hint is due once, not again.
        if (!toggled_) {
          expect(has(heard, "You now have $"), "the round top's money line was not heard");
          const bool hint = plays_ == 5 || plays_ == 10 || plays_ == 25 || plays_ == 50;
          expect(has(heard, kHint) == hint, "the speech hint at " + std::to_string(plays_) +
                                                " plays was " + (hint ? "missing" : "heard"));
        } else {
          expect(!has(heard, "You now have $") && !has(heard, kHint),
                 "after T the round top was written again");
        }
        toggled_ = false;
        if (chance(6)) {
          ++toggles;
          toggled_ = true;
          // Flipped along with the key, because the next prompt is already judged by the new
          // setting.
          speechOn_ = !speechOn_;
          key(chance(50) ? "t" : "T");
        } else if (chance(4)) {
          escaped_ = true;
          key("\x1b");
        } else {
          // Neither a button nor a key from randomCoinKey() is T or Escape, so this answer must
          // insert a coin.
          coinTaken_ = true;
          if (stick && chance(70)) {
            ++presses;
            press(pick(4));
          } else {
            key(randomCoinKey());
          }
          // A button pressed during the spin that follows must not count.
          if (stick && chance(30)) {
            int button = pick(4);
            // The button is drawn now and copied into the callback, which runs two simulated
            // seconds later, when the local variable is gone.
            host.at(host.now() + 2'000'000'000LL, [this, button] { host.pressButton(button); });
          }
        }
        break;
      }
      case Wait::Pull: {
        // The game has taken the coin by the time it asks for the pull, so the ledger is charged
        // before the comparison.
        takeCoin();
        expect(s.money == ledger_, "after the coin the money is " + std::to_string(s.money) +
                                       ", the ledger says " + std::to_string(ledger_));
        expect(!has(heard, "You now have $"), "the money line after the coin was heard");
        const char* prompt = stick ? kStickPull : kKeyPull;
        expect(has(heard, prompt) == speechOn_, "the pull prompt's route is wrong");
        if (stick) host.setStick(restY_);
        key(chance(10) ? "\x1b" : randomCoinKey());  // Escape pulls too
        break;
      }
      case Wait::Summary: {
        catchUp(heard, stick);
        expect(s.money == ledger_, "the summary's money is " + std::to_string(s.money) +
                                       ", the ledger says " + std::to_string(ledger_));
        // Without Escape the summary may come only when the money is gone. summaryShown_ keeps a
        // repeated menu after a wrong key from counting as broke again.
        if (!escaped_ && !summaryShown_) {
          expect(ledger_ <= 0, "the summary came without Escape and with money left");
          ++broke;
        }
        summaryShown_ = true;
        expect(has(heard, "Press M to Move to a differant slot machine"), "the menu was not heard");
        // The number has a blank in the place of its sign, so 20 plays read "machine  20  times".
        // Blanks fill the rest of the row, hence the test on the beginning.
        expect(
            host.presented()
                .bytes(12, 13, 80 - 12)
                .starts_with("You played the slot machine " + std::string(plays_ < 0 ? "" : " ") +
                             std::to_string(plays_) + "  times"),
            "the summary's plays line is wrong");
        if (chance(10)) {
          ++wrongKeys;
          key(chance(50) ? "x" : std::string("\0K", 2));
        } else if (chance(15)) {
          exitAsked_ = true;
          key(chance(50) ? "e" : "E");
        } else {
          key(chance(50) ? "m" : "M");
        }
        break;
      }
      case Wait::Unknown:
        expect(false, "the game waits on a screen the player does not know");
        // There is no answer to give on an unknown screen, so the visit ends at once.
        throw Done{};
    }
    note(answer_);
    host.commands.clear();
    return true;
  }

  std::vector<std::string> trail_;
  std::string answer_;
  std::mt19937 rng_;
  long rounds_ = 0, played_ = 0;
  float ledger_ = 0, coin_ = 0;
  int plays_ = 0;
  std::optional<int> restY_;
  bool speechOn_ = true, coinTaken_ = false, spinning_ = false, exitAsked_ = false;
  bool toggled_ = false, escaped_ = false, summaryShown_ = false;
};

TEST(Soak, RandomPlayKeepsTheScreenTheMoneyAndTheRoutes) {
  const fs::path home = fs::current_path();
  const fs::path pattern = makeTempFolder("reelix-soak");
  fs::current_path(pattern);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // game reads it. Binary mode keeps the line ends as written.
  std::ofstream("sltwheel.dat", std::ios::binary)
      << "RAVEN\r\nCHERRY\r\nACORN\r\nCLOVER\r\nBELL\r\nKETTLE\r\n";

  const long rounds = fromEnv("REELIX_SOAK_ROUNDS", 10000);
  const auto seed = static_cast<unsigned>(fromEnv("REELIX_SOAK_SEED", 20261220));
  Soak soak(seed);
  soak.run(rounds);
  // The working folder is left before it is removed, and the relative paths of later tests work
  // again.
  fs::current_path(home);
  fs::remove_all(pattern);

  for (const auto& f : soak.failures) ADD_FAILURE() << "seed " << seed << ": " << f;
  EXPECT_EQ(soak.played(), rounds);
  // The player got around: every kind of answer came up.
  EXPECT_GT(soak.wins, 0);
  // These rest on chance: at the default number of rounds they are as good as certain, but a run
  // of a few rounds can miss one.
  EXPECT_GT(soak.toggles, 0);
  EXPECT_GT(soak.broke, 0);
  EXPECT_GT(soak.programs, 0);
  EXPECT_GT(soak.presses, 0);
  std::printf(
      "%ld rounds in %ld visits and %ld runs: %ld wins, %ld toggles, %ld broke, "
      "%ld wrong keys, %ld button presses\n",
      soak.played(), soak.visits, soak.programs, soak.wins, soak.toggles, soak.broke,
      soak.wrongKeys, soak.presses);
}

}  // namespace
}  // namespace reelix
