#include "app/casino_folder.h"

#include <gtest/gtest.h>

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

TEST_F(MakeCasinoFolderTest, MadeOnceFromTheFirstFolderWithSamplesThenLeftAlone) {
  fs::create_directories("empty");
  fs::create_directories("samples");
  writeFile("samples/sltwheel.dat", "wheel\n");
  writeFile("samples/reelix.doc", "help\n");
  std::string error;
  const fs::path casino = dir() / "data" / "reelix";
  ASSERT_TRUE(
      makeCasinoFolder(casino, {dir() / "missing", dir() / "empty", dir() / "samples"}, error))
      << error;
  EXPECT_EQ(read(casino / "sltwheel.dat"), "wheel\n");
  EXPECT_EQ(read(casino / "reelix.doc"), "help\n");
  // The player's edits and deletions stay.
  writeFile((casino / "sltwheel.dat").string(), "mine\n");
  fs::remove(casino / "reelix.doc");
  ASSERT_TRUE(makeCasinoFolder(casino, {dir() / "samples"}, error));
  EXPECT_EQ(read(casino / "sltwheel.dat"), "mine\n");
  EXPECT_FALSE(fs::exists(casino / "reelix.doc"));
}

TEST_F(MakeCasinoFolderTest, NotMadeWithoutSamplesOrWhereItCannotBe) {
  std::string error;
  EXPECT_FALSE(makeCasinoFolder(dir() / "casino", {dir()}, error));
  EXPECT_NE(error.find("no sample files"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir() / "casino"));
  writeFile("sltwheel.dat", "wheel\n");
  writeFile("blocker", "a file where a folder should be\n");
  EXPECT_FALSE(makeCasinoFolder(dir() / "blocker" / "reelix", {dir()}, error));
  EXPECT_NE(error.find("cannot make"), std::string::npos);
}

}  // namespace
}  // namespace reelix
