/*
 * Takes enterPlayFolder through a series of starts and checks which folder the process ends up in,
 * what is noted about it and whether a fatal note names the casino folder. The start folder is
 * built anew for each case, but the home folder is shared by them, so the order of the cases
 * counts: "the first start" makes the casino folder that "the next start" must find.
 */
#include "app/play_folder.h"

#include <gtest/gtest.h>

#include "machine/machine_fixture.h"

namespace reelix {
namespace {

namespace fs = std::filesystem;

class PlayFolderTest : public InTempDir {};

// Where the game plays, and what it says about it at the end.
TEST_F(PlayFolderTest, TheStartFolderWithAWheelFileElseTheCasinoFolder) {
  fs::create_directories("samples");
  writeFile("samples/sltwheel.dat", "wheel\r\n");
  writeFile("file", "not a folder\n");
  // Only the home itself is made; the .local/share below it is left for the first start to create.
  fs::create_directories("home");
  const fs::path start = dir() / "start";
  const fs::path casino = dir() / "home/.local/share/reelix";
  const std::string home = (dir() / "home").string(), file = (dir() / "file").string();
  // Neither of these is ever created: they stand for settings that point to a missing folder.
  const std::string nowhere = (dir() / "nowhere").string(), gone = (dir() / "gone").string();
  const std::string here = "; the game played in the folder it was started in";
  // An absolute XDG_DATA_HOME that is no folder ends the matter, even with a good HOME beside it,
  // while the value "relative" is passed over and HOME is used. The "no samples" case lists the
  // start folder, which exists but has no wheel file then.
  struct Case {
    const char* what;
    bool wheelHere;
    const char *xdg, *home;
    std::vector<fs::path> samples;
    fs::path playedIn;
    std::string note;  // the first note, if any
  } cases[] = {
      {"a wheel file where it starts", true, nullptr, home.c_str(), {dir() / "samples"}, start, ""},
      {"no home",
       false,
       nullptr,
       nullptr,
       {dir() / "samples"},
       start,
       "reelix: no casino folder, as neither XDG_DATA_HOME nor HOME is an absolute path" + here},
      {"a home that does not exist, never made",
       false,
       nullptr,
       gone.c_str(),
       {dir() / "samples"},
       start,
       "reelix: no casino folder, as HOME (" + gone + ") is not a folder" + here},
      {"a data home that does not exist",
       false,
       nowhere.c_str(),
       home.c_str(),
       {dir() / "samples"},
       start,
       "reelix: no casino folder, as XDG_DATA_HOME (" + nowhere + ") is not a folder" + here},
      {"a path through a file",
       false,
       file.c_str(),
       home.c_str(),
       {dir() / "samples"},
       start,
       "reelix: no casino folder, as XDG_DATA_HOME (" + file + ") is not a folder" + here},
      {"no samples",
       false,
       nullptr,
       home.c_str(),
       {dir() / "start"},
       start,
       "reelix: no sample files to make " + casino.string() + " with" + here},
      {"the first start",
       false,
       "relative",
       home.c_str(),
       {dir() / "samples"},
       casino,
       "reelix: made the casino folder " + casino.string() +
           " with copies of the samples; the game plays there when the folder it is started in "
           "has no sltwheel.dat"},
      {"the next start", false, nullptr, home.c_str(), {dir() / "samples"}, casino, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made again because the end of the loop removes it; the wheel file of the first case would
    // otherwise keep the later ones in the start folder.
    fs::create_directories(start);
    if (c.wheelHere) writeFile((start / "sltwheel.dat").string(), "mine\r\n");
    // The start folder is not passed as an argument: it is the current folder at the time of the
    // call.
    fs::current_path(start);
    PlayFolder played = enterPlayFolder(c.xdg, c.home, c.samples);
    EXPECT_EQ(fs::current_path(), c.playedIn);
    EXPECT_FALSE(fs::exists(gone));
    // The casino path is filled in only when the game plays there; a start folder with its own
    // wheel file leaves it empty.
    EXPECT_EQ(played.casino, c.playedIn == casino ? casino : fs::path());
    EXPECT_EQ(played.notes.size(), c.note.empty() ? 0u : 1u);
    // The size check above does not stop the test, so this guards notes[0] against an empty list.
    if (!c.note.empty() && !played.notes.empty()) {
      EXPECT_EQ(played.notes[0], c.note);
    }
    // A fatal failure in the casino folder names it.
    EXPECT_EQ(casinoFatalNote(played).find(casino.string()) != std::string::npos,
              c.playedIn == casino);
    // Step out first, so that the process does not stand in a folder being deleted. The casino
    // folder under home stays for the next case.
    fs::current_path(dir());
    fs::remove_all(start);
  }
}

}  // namespace
}  // namespace reelix
