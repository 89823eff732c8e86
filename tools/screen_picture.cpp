// Draws the game as a picture of text: a scripted player walks in on the
// headless host, takes a nickel machine with $5, plays one round from the
// keyboard, and the screen is printed as it stands at the next coin prompt.
// The clock is virtual and starts at a fixed time of day, so the reels stop in
// the same places on every run.
//
//   screen_picture WHEELFILE            prints the picture
//   screen_picture WHEELFILE README.md  writes it into the README's picture block
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/headless/headless_host.h"
#include "game/game.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBlockStart = "<!-- screen_picture: begin -->";
constexpr const char* kBlockEnd = "<!-- screen_picture: end -->";

// The screen rows from the top down to the prompt row, trailing blanks trimmed.
std::string pictureOf(const reelix::CellScreen& screen) {
  constexpr int kLastRow = 22;
  std::string out;
  for (int row = 1; row <= kLastRow; ++row) {
    std::string line = screen.rowText(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + '\n';
  }
  return out;
}

std::string takePicture(const fs::path& wheelFile) {
  using namespace reelix;
  const fs::path home = fs::current_path();
  const fs::path work =
      fs::temp_directory_path() / ("reelix-picture-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::copy_file(wheelFile, work / "sltwheel.dat", fs::copy_options::overwrite_existing);
  fs::current_path(work);

  HeadlessHost host;
  host.setTimeOfDay(21, 4, 30);
  int coinPrompts = 0;
  std::string picture;
  // The player answers whatever the screen asks.
  host.onIdle = [&] {
    const CellScreen& screen = host.presented();
    if (screen.bytes(22, 1, 16) == "OK, and how much") {
      host.type("5\r");
    } else if (screen.text().find("or press M for more information") != std::string::npos) {
      host.type("n");
    } else if (screen.bytes(20, 20, 8) == "Press #1") {
      host.type("1");
    } else if (screen.bytes(22, 20, 26) == "Press Enter to insert coin") {
      if (++coinPrompts == 2) {
        picture = pictureOf(screen);
        return false;
      }
      host.pushKey("\r");
    } else if (screen.bytes(22, 20, 27) == "Press Enter to pull the arm") {
      host.pushKey("\r");
    } else {
      return false;
    }
    return true;
  };
  std::string failure;
  try {
    Console console(host.host());
    runProgram(console);
    failure = "the game ended before the picture was taken";
  } catch (const ScriptExhausted&) {
    if (picture.empty()) failure = "the game stopped before the second coin prompt";
  }
  if (!host.fatalNote.empty()) failure = host.fatalNote;
  fs::current_path(home);
  fs::remove_all(work);
  if (!failure.empty()) throw std::runtime_error(failure);
  return picture;
}

void writeIntoReadme(const fs::path& readme, const std::string& picture) {
  std::ifstream in(readme, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  std::size_t start = all.find(kBlockStart);
  std::size_t end = all.find(kBlockEnd);
  if (start == std::string::npos || end == std::string::npos || end < start)
    throw std::runtime_error(readme.string() + " has no picture block (" + kBlockStart + ")");
  start += std::string(kBlockStart).size();
  all.replace(start, end - start, "\n```\n" + picture + "```\n");
  std::ofstream(readme, std::ios::binary | std::ios::trunc) << all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s WHEELFILE [README.md]\n", argv[0]);
    return 2;
  }
  try {
    std::string picture = takePicture(fs::absolute(argv[1]));
    if (argc == 3) {
      writeIntoReadme(argv[2], picture);
    } else {
      std::cout << picture;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_picture: %s\n", e.what());
    return 1;
  }
  return 0;
}
