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
#include <cstdio>
#include <iostream>
#include <string>

#include "hosts/headless/headless_host.h"
#include "pixel/pixel_screen.h"
#include "scripted_visit.h"

int main(int argc, char** argv) {
  using namespace reelix;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WHEELFILE KEYS [ROW,COL...]\n", argv[0]);
    return 2;
  }
  HeadlessHost host;
  playKeys(host, argv[1], argv[2]);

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
