#include "app/casino_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "machine/machine_fixture.h"

namespace reelix {
namespace {

namespace fs = std::filesystem;

TEST(CasinoFolderTest, TheFolderForTheSettings) {
  EXPECT_EQ(casinoFolder("/x/data", "/home/p"), fs::path("/x/data/reelix"));
  EXPECT_EQ(casinoFolder("", "/home/p"), fs::path("/home/p/.local/share/reelix"));
  EXPECT_EQ(casinoFolder("relative", "/home/p"), fs::path("/home/p/.local/share/reelix"));
  EXPECT_EQ(casinoFolder(nullptr, nullptr), fs::path());
}

class MakeCasinoFolderTest : public InTempDir {
 protected:
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(MakeCasinoFolderTest, MadeOnceFromTheFirstFolderWithSamplesThenCompleted) {
  fs::create_directories("empty");
  fs::create_directories("samples");
  writeFile("samples/sltwheel.dat", "wheel\n");
  writeFile("samples/reelix.doc", "help\n");
  std::string error;
  const fs::path casino = dir() / "data" / "reelix";
  ASSERT_EQ(
      makeCasinoFolder(casino, {dir() / "missing", dir() / "empty", dir() / "samples"}, error),
      CasinoFolderState::Made)
      << error;
  EXPECT_EQ(read(casino / "sltwheel.dat"), "wheel\n");
  EXPECT_EQ(read(casino / "reelix.doc"), "help\n");
  // Private to the player, and nothing left of the building.
  EXPECT_EQ(fs::status(casino).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "data"), fs::directory_iterator()), 1);
  // The player's edits stay; a sample file that is missing (taken away, or
  // never copied by an older version) is put back.
  writeFile((casino / "sltwheel.dat").string(), "mine\n");
  fs::remove(casino / "reelix.doc");
  EXPECT_EQ(makeCasinoFolder(casino, {dir() / "samples"}, error), CasinoFolderState::Found);
  EXPECT_EQ(error, "");
  EXPECT_EQ(read(casino / "sltwheel.dat"), "mine\n");
  EXPECT_EQ(read(casino / "reelix.doc"), "help\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(casino), fs::directory_iterator()), 2);
  // Whatever stands under a sample's name is the player's, even a link to
  // nothing; a link to the folder is followed.
  fs::remove(casino / "sltwheel.dat");
  fs::create_symlink(dir() / "nowhere", casino / "sltwheel.dat");
  fs::create_directory_symlink(casino, dir() / "linked");
  fs::remove(casino / "reelix.doc");
  EXPECT_EQ(makeCasinoFolder(dir() / "linked", {dir() / "samples"}, error),
            CasinoFolderState::Found);
  EXPECT_TRUE(fs::is_symlink(casino / "sltwheel.dat"));
  EXPECT_FALSE(fs::exists(dir() / "nowhere"));
  EXPECT_EQ(read(casino / "reelix.doc"), "help\n");
}

TEST_F(MakeCasinoFolderTest, NotMadeWithoutSamplesOrWhereItCannotBe) {
  std::string error;
  EXPECT_EQ(makeCasinoFolder(dir() / "casino", {dir()}, error), CasinoFolderState::Missing);
  EXPECT_NE(error.find("no sample files"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir() / "casino"));
  fs::create_directories("samples");
  writeFile("samples/sltwheel.dat", "wheel\n");
  writeFile("blocker", "a file where a folder should be\n");
  fs::create_symlink(dir() / "nowhere", dir() / "dangling");
  struct Case {
    fs::path folder;
    const char* why;
  } cases[] = {
      {dir() / "blocker" / "reelix", "Not a directory"},
      {dir() / "blocker", "a file has that name"},
      {dir() / "dangling", "it is a link to nothing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(makeCasinoFolder(c.folder, {dir() / "samples"}, error), CasinoFolderState::Missing)
        << c.folder;
    EXPECT_NE(error.find("cannot make " + c.folder.string() + ": " + c.why), std::string::npos)
        << error;
  }
}

// A help document that is no plain file (a folder, a pipe) is left out and
// named, on the first start as on later ones; the wheel file is copied.
TEST_F(MakeCasinoFolderTest, ABadHelpDocumentIsNotedAndTheRestCopied) {
  fs::create_directories("samples");
  writeFile("samples/sltwheel.dat", "wheel\n");
  const fs::path doc = dir() / "samples" / "reelix.doc";
  const std::string note = "cannot copy " + doc.string() + " into ";
  for (const char* kind : {"folder", "pipe"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(doc);
    if (kind[0] == 'f')
      fs::create_directory(doc);
    else
      ASSERT_EQ(::mkfifo(doc.c_str(), 0600), 0);
    const fs::path casino = dir() / kind / "reelix";
    std::string error;
    for (CasinoFolderState expected : {CasinoFolderState::Made, CasinoFolderState::Found}) {
      EXPECT_EQ(makeCasinoFolder(casino, {dir() / "samples"}, error), expected);
      EXPECT_EQ(error, note + casino.string() + ": it is not a plain file");
      EXPECT_EQ(read(casino / "sltwheel.dat"), "wheel\n");
      EXPECT_FALSE(fs::exists(casino / "reelix.doc"));
    }
  }
}

// Several games started at once on first use (a double click in a menu): every
// round must leave a whole casino folder, and every start must find one.
TEST_F(MakeCasinoFolderTest, SimultaneousFirstStartsLeaveAWholeFolder) {
  fs::create_directories("samples");
  const std::string wheel(4096, 'w'), help(256 * 1024, 'h');
  writeFile("samples/sltwheel.dat", wheel);
  writeFile("samples/reelix.doc", help);
  constexpr int kRounds = 20;
  for (int starters : {2, 4}) {
    int broken = 0, failedStarts = 0, makers = 0;
    for (int round = 0; round < kRounds; ++round) {
      const fs::path casino =
          dir() / ("data" + std::to_string(starters) + "-" + std::to_string(round)) / "reelix";
      // The starters wait on a pipe and all go when it is closed.
      int gate[2];
      ASSERT_EQ(::pipe(gate), 0);
      std::vector<pid_t> children;
      for (int i = 0; i < starters; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          ::close(gate[1]);
          char c;
          while (::read(gate[0], &c, 1) > 0) {
          }
          std::string error;
          CasinoFolderState state = makeCasinoFolder(casino, {dir() / "samples"}, error);
          // Each start then reads its wheel file, as the game does.
          if (state == CasinoFolderState::Missing || read(casino / "sltwheel.dat") != wheel)
            ::_exit(1);
          ::_exit(state == CasinoFolderState::Made ? 10 : 11);
        }
        children.push_back(pid);
      }
      ::close(gate[0]);
      ::close(gate[1]);
      for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) < 10) ++failedStarts;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 10) ++makers;
      }
      if (read(casino / "sltwheel.dat") != wheel || read(casino / "reelix.doc") != help) ++broken;
    }
    EXPECT_EQ(broken, 0) << starters << " starters: " << broken << " of " << kRounds
                         << " rounds left a broken folder";
    EXPECT_EQ(failedStarts, 0) << starters << " starters: " << failedStarts << " starts failed";
    EXPECT_EQ(makers, kRounds) << "one start of each round makes the folder";
    // The losers' building folders are gone.
    for (const auto& entry : fs::directory_iterator(dir())) {
      if (entry.path().filename().string().rfind("data", 0) == 0) {
        EXPECT_EQ(std::distance(fs::directory_iterator(entry.path()), fs::directory_iterator()), 1)
            << entry.path();
      }
    }
  }
}

}  // namespace
}  // namespace reelix
