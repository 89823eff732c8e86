/*
 * Gives fatalAdvice the note of a failure and a list of sample folders, then looks for phrases
 * that the advice must or must not hold. The cases run one after another in a single temporary
 * folder, which is also the current folder, so the wheel file there is set up afresh before each
 * call. Notes that have no advice must give an empty text.
 */
#include "app/fatal_advice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "machine/machine_fixture.h"

namespace reelix {
namespace {

class FatalAdviceTest : public InTempDir {
 protected:
  std::string here() const { return dir().string(); }
};

TEST_F(FatalAdviceTest, SaysWhatStoppedTheGameAtTheDoor) {
  std::filesystem::create_directory("samples");
  // Only the wheel file is put here, yet the cp command expected below names reelix.doc as well.
  writeFile("samples/sltwheel.dat", "RAVEN\r\n");
  const std::string samples = here() + "/samples";
  const std::string wheelNote = "File not found in opening " + here() + "/sltwheel.dat";
  struct Case {
    const char* name;
    const char* wheel;  // the wheel file's contents, or null for none
    std::string note;
    std::vector<std::string> samples;
    std::vector<std::string> says, saysNot;
  };
  const Case cases[] = {
      {"missing, samples at hand",
       nullptr,
       wheelNote,
       {here() + "/nowhere", samples},
       {"from the folder it is started in", "sample files are in " + samples,
        "(cp " + samples + "/sltwheel.dat " + samples + "/reelix.doc .)"},
       {}},
      {"missing, no samples where they should be",
       nullptr,
       wheelNote,
       {here() + "/nowhere", here()},
       {"from the folder it is started in"},
       {"sample"}},
      {"lines ended by line feeds alone",
       "RAVEN\nCHERRY\nACORN\nCLOVER\nBELL\nKETTLE\n",
       "Input past end of file in reading line 2 of " + here() + "/sltwheel.dat",
       {samples},
       {"line feed alone", "sed -i 's/$/\\r/' sltwheel.dat\n"},
       {"sample"}},
      {"a line too few",
       "RAVEN\r\nCHERRY\r\nACORN\r\nCLOVER\r\nBELL\r\n",
       "Input past end of file in reading line 6 of " + here() + "/sltwheel.dat",
       {samples},
       {"six lines"},
       {"sed", "sample"}},
      {"smile.bat refused",
       nullptr,
       "Path/File access error in creating smile.bat",
       {samples},
       {"in " + here(), "writes smile.bat in the folder it is started in"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases with a null wheel need the file gone: the last one would otherwise run with the five
    // lines of the case before it. Removing a file that is not there is no error.
    std::filesystem::remove("sltwheel.dat");
    if (c.wheel) writeFile("sltwheel.dat", c.wheel);
    const std::string advice = fatalAdvice(c.note, c.samples);
    for (const auto& s : c.says) EXPECT_NE(advice.find(s), std::string::npos) << advice;
    // Keeps advice for one failure out of another, such as the sed command for a file whose line
    // ends are right but which is a line short.
    for (const auto& s : c.saysNot) EXPECT_EQ(advice.find(s), std::string::npos) << advice;
  }
  // This note names smile.bat too, as the last case does, but a full disk gets no advice: the
  // file's name alone must not bring it up.
  EXPECT_EQ(fatalAdvice("Disk full in writing smile.bat", {samples}), "");
  EXPECT_EQ(fatalAdvice("Illegal function call in running \"cls\"", {samples}), "");
}

}  // namespace
}  // namespace reelix
