#include "machine/symbol_set.h"

#include <filesystem>
#include <system_error>

#include "console/console.h"
#include "machine/wheel_lines.h"
#include "visit/visit.h"

namespace reelix {

namespace {

constexpr int kWheelFile = 2;
constexpr const char* kWheelName = "sltwheel.dat";

// The file lists the symbols from the loser up to the top prize; the indices
// run 0 (the loser), then 5 (the smallest prize) down to 1 (the top prize).
constexpr std::array<int, WheelLineReader::kLines> kIndexOfLine = {0, 5, 4, 3, 2, 1};

std::string wheelPath() {
  std::error_code error;
  std::filesystem::path dir = std::filesystem::current_path(error);
  if (error) return kWheelName;
  return (dir / kWheelName).string();
}

}  // namespace

void loadSymbolSet(Game& game) {
  Console& con = game.console;
  // Opened by its full name in the current directory, so that a failure's note
  // says where the file was looked for.
  const std::string path = wheelPath();
  con.openFile(kWheelFile, path, FileMode::Input);
  WheelLineReader reader;
  while (reader.feed(con.readByte(kWheelFile))) {
  }
  con.closeFile(kWheelFile);
  if (reader.endedShort()) {
    con.fail(Failure::InputPastEndOfFile,
             "reading line " + std::to_string(reader.linesRead() + 1) + " of " + path);
  }
  for (int line = 0; line < WheelLineReader::kLines; ++line) {
    game.visit.symbols.names[kIndexOfLine[line]] = symbolName(reader.lines()[line]);
  }
}

}  // namespace reelix
