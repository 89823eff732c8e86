// What the headless host makes of a row of keys, for the browser tests to hold
// the page against: each key is pressed once the game waits for the player,
// and when they are used up the screen, drawn by the pixel screen, and the
// tones asked for so far are printed as JSON.
//
//   web_reference WHEELFILE KEYS ROW,COL...
//
// KEYS is one character a key ("\r" written as a carriage return). For each
// ROW,COL the 9 x 16 pixels of that cell come out as 0xRRGGBB numbers, top row
// first, with blinking cells in their shown phase.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "console/console.h"
#include "hosts/headless/headless_host.h"
#include "pixel/pixel_screen.h"
#include "game/game.h"

int main(int argc, char** argv) {
  using namespace reelix;
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WHEELFILE KEYS [ROW,COL...]\n", argv[0]);
    return 2;
  }
  const fs::path wheel = fs::absolute(argv[1]);
  const fs::path work =
      fs::temp_directory_path() / ("reelix-reference-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::copy_file(wheel, work / "sltwheel.dat", fs::copy_options::overwrite_existing);
  fs::current_path(work);

  HeadlessHost host;
  for (char k : std::string(argv[2]))
    host.thenStep([&host, k] { host.pushKey(std::string(1, k)); });
  try {
    Console console(host.host());
    runProgram(console);
  } catch (const ScriptExhausted&) {
    // The keys are used up: the screen stands as the player sees it now.
  }
  fs::current_path(wheel.parent_path());
  fs::remove_all(work);

  PixelScreen pixels;
  pixels.update(host.presented(), host.presentedCursor(), vga::BlinkPhase{});
  std::cout << "{\"cells\":{";
  for (int i = 3; i < argc; ++i) {
    int row = 0, col = 0;
    if (std::sscanf(argv[i], "%d,%d", &row, &col) != 2 || row < 1 || row > 25 || col < 1 ||
        col > 80)
      return 2;
    std::cout << (i > 3 ? "," : "") << '"' << row << ',' << col << "\":[";
    for (int y = 0; y < vga::kCellHeight; ++y)
      for (int x = 0; x < vga::kCellWidth; ++x)
        std::cout << (y + x > 0 ? "," : "")
                  << pixels.pixel((col - 1) * vga::kCellWidth + x,
                                  (row - 1) * vga::kCellHeight + y);
    std::cout << ']';
  }
  std::cout << "},\"tones\":[";
  for (std::size_t i = 0; i < host.tones.size(); ++i)
    std::cout << (i ? "," : "") << '[' << host.tones[i].frequency << ','
              << host.tones[i].end - host.tones[i].start << ']';
  std::cout << "]}\n";
  return 0;
}
