// The wheel file on the systems that have pipes and devices in the file tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "machine/symbol_set.h"
#include "machine_fixture.h"

namespace reelix {
namespace {

class WheelFileNotRegular : public InTempDir {};

// Files that are not regular files: the load neither blocks nor spins beyond
// the player's reach.
TEST_F(WheelFileNotRegular, PipesAndDevicesNeverTakeTheKeysAway) {
  // A FIFO that nobody writes to opens at once and reads as empty.
  ASSERT_EQ(::mkfifo("sltwheel.dat", 0600), 0);
  try {
    loadSymbolSet(g);
    ADD_FAILURE() << "loaded from an empty pipe";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.failure, Failure::InputPastEndOfFile);
  }
  EXPECT_FALSE(con.fileOpen(2));

  // A writer that is slow: the lines arrive a few ticks later and are read by
  // the usual rules; a key typed meanwhile waits its turn.
  int writer = ::open("sltwheel.dat", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  h.pushKeyLater("n", 100'000'000);
  h.at(300'000'000, [writer] {
    const std::string lines = "a\r\nb\r\nc\r\nd\r\ne\r\nTOPPRIZE\r\n";
    ASSERT_EQ(::write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  });
  loadSymbolSet(g);
  EXPECT_EQ(g.visit.symbols[1], "TOPPRIZ");
  EXPECT_GE(h.now(), 300'000'000);
  EXPECT_EQ(con.pollKey(), "n");

  // Ctrl-C while the pipe keeps the game waiting.
  h.pushKeyLater("\x03", 100'000'000);
  EXPECT_THROW(loadSymbolSet(g), BreakAtLineInput);
  EXPECT_FALSE(con.fileOpen(2));
  ::close(writer);

  // A link to a device that never ends.
  std::filesystem::remove("sltwheel.dat");
  std::filesystem::create_symlink("/dev/zero", "sltwheel.dat");
  h.pushKey("x");
  h.pushKey("\x03");
  EXPECT_THROW(loadSymbolSet(g), BreakAtLineInput);
  EXPECT_FALSE(con.fileOpen(2));
  // What was typed before the break is gone with it.
  EXPECT_EQ(con.pollKey(), "");
}

}  // namespace
}  // namespace reelix
