// Visits recorded on the headless host and replayed on another, the committed
// recordings of earlier versions, and the ways a recording can be refused.
#include "recording/recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/recorded_play.h"
#include "hosts/headless/headless_host.h"

namespace reelix {
namespace {

namespace fs = std::filesystem;
using recording::Recording;

const fs::path kFixtures = fs::path(REELIX_TESTS_DIR) / "recording" / "fixtures";
const fs::path kData = fs::path(REELIX_TESTS_DIR) / ".." / "data";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Plays in a scratch folder holding the samples.
class Folder {
 public:
  Folder() : home_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "reelix-recording-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    fs::copy_file(kData / "sltwheel.dat", dir_ / "sltwheel.dat");
    fs::copy_file(kData / "reelix.doc", dir_ / "reelix.doc");
    fs::current_path(dir_);
  }
  ~Folder() {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

 private:
  fs::path home_, dir_;
};

// The player of a scripted visit: answers each prompt on the presented screen.
struct Script {
  std::string name;
  // The key at the door, by visit (1 for the first).
  std::function<std::string(int visit)> door = [](int) { return "n"; };
  std::string money = "5\r";
  std::string device = "1";
  // The key at the n-th coin prompt, given what the last round paid.
  std::function<std::string(int coin, double paid)> coin;
  // Before the visit: the time of day.
  int hour = 21;
};

double paidOn(const CellScreen& s) {
  const std::string line = s.bytes(6, 62, 19);
  const std::size_t dollar = line.find("Pays $");
  return dollar == std::string::npos ? 0.0 : std::atof(line.c_str() + dollar + 6);
}

struct Recorded {
  std::string text;
  int status = -1;
  CellScreen last;
  std::vector<HeadlessHost::ToneRecord> tones;
  std::string consoleText;
  bool won = false;
};

Recorded record(const Script& script) {
  Folder folder;
  HeadlessHost h;
  h.setTimeOfDay(script.hour, 4, 30);
  h.setStick(100);
  Recorded r;
  int visits = 0, coins = 0, triggers = 0, strokeAt = 0;
  h.onIdle = [&] {
    const CellScreen& s = h.presented();
    auto at = [&](int row, int col, std::string_view text) {
      return s.bytes(row, col, static_cast<int>(text.size())) == text;
    };
    if (s.text().find("-- More --") != std::string::npos ||
        s.text().find("press any key to continue") != std::string::npos) {
      h.pushKey(" ");
    } else if (at(18, 5, "Press M to Move")) {
      h.pushKey("e");
    } else if (at(22, 1, "OK, an")) {
      h.type(script.money);
    } else if (at(17, 1, "Please press the")) {
      h.pushKey(script.door(++visits));
    } else if (at(20, 20, "Press #1")) {
      h.pushKey(script.device);
    } else if (at(22, 20, "Press Enter to insert coin")) {
      const double paid = paidOn(s);
      r.won = r.won || paid > 0;
      h.pushKey(script.coin(++coins, paid));
    } else if (at(22, 20, "Press Enter to pull the arm")) {
      h.pushKey("\r");
    } else if (at(22, 20, "Pull the trigger to insert")) {
      if (++triggers <= 3)
        h.pressButton(0);
      else
        h.pushKey("\x1b");
    } else if (at(22, 20, "Pull the joystick as if")) {
      // One stroke for each pull prompt.
      if (strokeAt == triggers) return false;
      strokeAt = triggers;
      // Fully back for a moment, then at rest again.
      h.setStick(200);
      h.at(h.now() + 300'000'000, [&h] { h.setStick(100); });
    } else {
      ADD_FAILURE() << script.name << ": no answer for\n" << s.text();
      return false;
    }
    return true;
  };
  std::string error;
  r.status = playRecorded(
      h.host(), [&](const std::string& line) { r.text += line + "\n"; }, {}, error);
  EXPECT_EQ(error, "") << script.name;
  r.last = h.presented();
  r.tones = h.tones;
  r.consoleText = h.consoleText;
  return r;
}

struct Replayed {
  PlayBack result;
  CellScreen last;
  std::vector<HeadlessHost::ToneRecord> tones;
  std::string consoleText;
};

// Replays on a fresh headless host, in a folder with no files at all.
Replayed replay(const std::string& text) {
  const fs::path home = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "reelix-replay-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::current_path(pattern);
  HeadlessHost h;
  Replayed r;
  try {
    const Recording rec = recording::readRecording(text);
    r.result = playBack(rec, {h, h, h}, {});
  } catch (const recording::RecordingError& e) {
    r.result.message = e.what();
  }
  r.last = h.presented();
  r.tones = h.tones;
  r.consoleText = h.consoleText;
  EXPECT_TRUE(fs::is_empty(pattern)) << "a replay leaves the folder as it was";
  fs::current_path(home);
  fs::remove_all(pattern);
  return r;
}

std::vector<Script> scripts() {
  std::vector<Script> all;
  {
    Script s;
    s.name = "win";
    // Plays until a round wins, and cashes out at the coin prompt after it.
    s.coin = [](int coin, double paid) { return coin > 1 && paid > 0 ? "\x1b" : "\r"; };
    all.push_back(s);
  }
  {
    Script s;
    s.name = "broke";
    s.money = ".05\r";
    s.coin = [](int, double) { return "\r"; };
    all.push_back(s);
  }
  {
    Script s;
    s.name = "help";
    s.door = [](int visit) { return visit == 1 ? "m" : "d"; };
    s.coin = [](int coin, double) { return coin == 1 ? "\r" : "\x1b"; };
    all.push_back(s);
  }
  {
    Script s;
    s.name = "speech";
    s.coin = [](int coin, double) {
      return coin == 1 || coin == 3 ? "t" : coin == 2 ? "\r" : "\x1b";
    };
    all.push_back(s);
  }
  {
    Script s;
    s.name = "joystick";
    s.device = "2";
    s.coin = [](int, double) { return "\x1b"; };
    all.push_back(s);
  }
  return all;
}

// A recorded visit replays to the same screens, tones and speech, to the tick.
TEST(Recording, ScriptedVisitsReplayToTheTick) {
  const char* write = std::getenv("REELIX_WRITE_RECORDINGS");
  for (const Script& script : scripts()) {
    const Recorded made = record(script);
    ASSERT_EQ(made.status, 0) << script.name << "\n" << made.last.text();
    if (script.name == "win") {
      EXPECT_TRUE(made.won);
    }
    const Replayed again = replay(made.text);
    EXPECT_TRUE(again.result.whole) << script.name << ": " << again.result.message;
    EXPECT_EQ(again.result.status, 0) << script.name;
    EXPECT_EQ(again.last, made.last) << script.name;
    ASSERT_EQ(again.tones.size(), made.tones.size()) << script.name;
    for (std::size_t i = 0; i < made.tones.size(); ++i) {
      EXPECT_EQ(again.tones[i].frequency, made.tones[i].frequency) << script.name << " tone " << i;
      EXPECT_EQ(again.tones[i].start, made.tones[i].start) << script.name << " tone " << i;
      EXPECT_EQ(again.tones[i].end, made.tones[i].end) << script.name << " tone " << i;
    }
    EXPECT_EQ(again.consoleText, made.consoleText) << script.name;
    if (write != nullptr)
      std::ofstream(fs::path(write) / (script.name + ".rec"), std::ios::binary) << made.text;
  }
}

// The recordings of the first version still replay, whatever has changed since.
TEST(Recording, CommittedRecordingsReplay) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".rec") continue;
    ++seen;
    const Replayed r = replay(slurp(entry.path()));
    EXPECT_TRUE(r.result.whole) << entry.path().filename() << ": " << r.result.message;
    EXPECT_EQ(r.result.status, 0) << entry.path().filename();
  }
  EXPECT_GE(seen, 5);
}

// Replaces the first line that holds `from` (after the version line).
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from, text.find('\n'));
  if (at == std::string::npos) throw std::runtime_error("no " + from);
  return text.replace(at, from.size(), to);
}

// What a replay says of a recording edited or cut off: how far it came.
TEST(Recording, ChangedRecordingsStopWhereTheyDiffer) {
  const std::string win = slurp(kFixtures / "win.rec");
  // The line of the money's Enter, and of the first coin.
  const std::string coinLine = "0.003296704 key 66 31 ";
  const std::size_t cut = win.find("6.602906519 key 92");
  struct Case {
    const char* what;
    std::string text;
    bool whole;
    const char* says;
  };
  const Case cases[] = {
      {"a screen digest edited", edited(win, coinLine + "3e6a", coinLine + "3e6b"), false,
       "differs from the recording at line 11 (a key), tick 0 (0.003296704 s): the screen"},
      // $6 in place of $5: the typed line differs at its Enter.
      {"the money edited", edited(win, " key 133 35 ", " key 133 36 "), false,
       "differs from the recording at line 10 (a key), tick 0"},
      // The reels are started from another time of day: they stop elsewhere.
      {"the pull taken later", edited(win, "0.121698319 key", "0.200000000 key"), false,
       "differs from the recording at line 14 (a key), tick"},
      {"cut off in its last line", win.substr(0, cut + 20), true,
       "the recording ends after line 13 (tick 120) without the game's end: replayed to its last "
       "whole event"},
      {"a line broken", edited(win, "key 66 0d", "key 66 0x"), false, "line 13: bad key \"0x\""},
      {"a later version", edited(win.substr(0, 0) + "reelix recording 2" + win.substr(18), "", ""),
       false, "a recording of version 2, newer than this reelix's version 1"},
      {"time going back", edited(win, "0.121698319", "0.001000000"), false,
       "line 13: time goes back"},
  };
  for (const Case& c : cases) {
    const Replayed r = replay(c.text);
    EXPECT_EQ(r.result.whole, c.whole) << c.what << ": " << r.result.message;
    EXPECT_NE(r.result.message.find(c.says), std::string::npos)
        << c.what << ": " << r.result.message;
  }
}

}  // namespace
}  // namespace reelix
