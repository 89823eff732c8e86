/*
 * Checks a table of numbered files against real files in a temporary folder made for each test.
 * Appended text reaches the disk at the close, and reopening the number for input reads the same
 * bytes back. Failures arrive as FatalError and are compared by kind. In the last test several
 * threads, each with its own table, contend in step for one path.
 */
#include "console/file_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace reelix {
namespace {

namespace fs = std::filesystem;

class FileTableTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempFolder("reelix-files"); }
  void TearDown() override { fs::remove_all(dir); }
  // Binary mode keeps the \r\n pairs as stored. A file that cannot be opened also gives an empty
  // string, so an empty result does not prove that it exists.
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
  FileTable files{{}};
};

TEST_F(FileTableTest, WrittenOutAtTheCloseAndReadBackByteByByte) {
  const std::string name = (dir / "out.bat").string();
  files.open(2, name, FileMode::Output);
  EXPECT_FALSE(files.outputIsConsole(2));
  files.append(2, "@prompt $e[0m", true);
  EXPECT_EQ(contents(name), "");  // pending until the close
  files.close(2);
  EXPECT_FALSE(files.isOpen(2));
  files.open(2, name, FileMode::Input);
  std::string back;
  // An int keeps the negative value that ends the loop apart from bytes up to 255; the cut to char
  // comes after that test.
  for (int c; (c = files.readByte(2)) >= 0;) back += static_cast<char>(c);
  files.close(2);
  EXPECT_EQ(back, "@prompt $e[0m\r\n");
  files.open(1, "CON", FileMode::Output);
  EXPECT_TRUE(files.outputIsConsole(1));
}

TEST_F(FileTableTest, FailuresOfOpeningAndOfUse) {
  struct Case {
    const char* name;
    std::function<void()> step;
    Failure failure;
  };
  const Case cases[] = {
      {"a missing input file",
       [&] { files.open(2, (dir / "missing.dat").string(), FileMode::Input); },
       Failure::FileNotFound},
      {"an output file in a missing folder",
       [&] { files.open(2, (dir / "no/such/dir/x.bat").string(), FileMode::Output); },
       Failure::PathFileAccessError},
      {"a folder opened for input", [&] { files.open(2, dir.string(), FileMode::Input); },
       Failure::PathFileAccessError},
      {"a file that is not open", [&] { files.readByte(3); }, Failure::IllegalFunctionCall},
      {"number 16", [&] { files.open(16, "con", FileMode::Output); }, Failure::IllegalFunctionCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.step();
      ADD_FAILURE() << "no failure";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.failure, c.failure);
    }
    // The first three cases all try number 2, and a failed open must leave it free for the next.
    EXPECT_FALSE(files.isOpen(2));
  }
}

TEST_F(FileTableTest, OutputFileReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  const fs::path target = dir / "victim", link = dir / "smile.bat";
  std::ofstream(target) << "precious";
  std::error_code made;
  fs::create_symlink(target, link, made);
  if (made) GTEST_SKIP() << "no symbolic links here: " << made.message();
  files.open(2, link.string(), FileMode::Output);
  files.append(2, "x", true);
  files.close(2);
  EXPECT_EQ(contents(target), "precious");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(contents(link), "x\r\n");
}

// Threads that wait for one another before each round. (Not std::barrier,
// whose waits mingw's C++ library can miss a wake-up of.)
class StartLine {
 public:
  explicit StartLine(int threads) : threads_(threads) {}
  // The last to arrive resets the count, starts a new round and wakes the rest. With 6 threads,
  // five wait having noted round 0; the sixth sets round_ to 1, and 1 != 0 lets them go. The count
  // could not serve as the condition: a fast thread may be back and have raised it again before a
  // slow one wakes.
  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    const long round = round_;
    if (++waiting_ == threads_) {
      waiting_ = 0;
      ++round_;
      all_.notify_all();
      return;
    }
    all_.wait(lock, [&] { return round_ != round; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  const int threads_;
  int waiting_ = 0;
  long round_ = 0;
};

// Games started together in one folder each create and remove their batch
// file; none of them may fail because another created it a moment before.
TEST_F(FileTableTest, OutputFilesCreatedAtTheSameTimeInOneFolder) {
  const std::string name = (dir / "smile.bat").string();
  constexpr int kGames = 6;
  constexpr int kStarts = 300;
  StartLine start(kGames);
  std::vector<std::thread> games;
  for (int i = 0; i < kGames; ++i) {
    // A thread that left the loop early would keep the other five waiting at the start line, so a
    // failure is recorded and the rounds go on.
    games.emplace_back([&] {
      FileTable own{{}};
      for (int round = 0; round < kStarts; ++round) {
        start.arriveAndWait();
        try {
          own.open(2, name, FileMode::Output);
          own.append(2, "@prompt $e[0m", true);
          own.close(2);
        } catch (const FatalError& e) {
          ADD_FAILURE() << "start " << round << ": " << failureText(e.failure) << " in " << e.where;
          own.abandonAll();
        }
        ::unlink(name.c_str());
      }
    });
  }
  for (auto& t : games) t.join();
}

}  // namespace
}  // namespace reelix
