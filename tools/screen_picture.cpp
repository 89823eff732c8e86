// Draws the game as a picture of text: a scripted player walks in on the
// headless host, takes a nickel machine with $5, plays one round from the
// keyboard, and the screen is printed as it stands at the next coin prompt.
// The clock is virtual and starts at a fixed time of day, so the reels stop in
// the same places on every run.
//
//   screen_picture WHEELFILE            prints the picture
//   screen_picture WHEELFILE README.md  writes it into the README's picture block
//   screen_picture WHEELFILE --png FILE [--scale N]
//                                       writes it as the VGA showed it, as a PNG
//   screen_picture WHEELFILE --apng FILE [--scale N]
//                                       the same, blinking: an animated PNG
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless/scripted_visit.h"
#include "console/pixel/pixel_screen.h"
#include "console/pixel/png_writer.h"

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

struct Shot {
  reelix::CellScreen screen;
  reelix::CursorState cursor;
};

Shot takePicture(const fs::path& wheelFile) {
  reelix::ScriptedVisit visit;
  Shot shot;
  visit.atCoinPrompt = [&](int coinPrompt) {
    if (coinPrompt < 2) return true;
    shot = Shot{visit.host.presented(), visit.host.presentedCursor()};
    return false;
  };
  visit.run(wheelFile);
  return shot;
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

// The whole screen, each pixel `scale` times across and down; with `animated`,
// its blinking cells on and off at the VGA's pace.
std::string pngOf(const Shot& shot, int scale, bool animated) {
  using namespace reelix;
  PixelScreen pixels;
  auto frameAt = [&](std::int64_t ns) {
    pixels.update(shot.screen, shot.cursor, vga::blinkPhaseAt(ns));
    return png::crop(pixels.rgba(), PixelScreen::kStride, 0, 0, PixelScreen::kWidth,
                     PixelScreen::kHeight, scale);
  };
  if (!animated) return png::encode(frameAt(0));
  // One frame for every change of the picture over a whole blink cycle.
  std::vector<png::Frame> frames;
  std::int64_t t = 0;
  const std::int64_t cycleEnd = vga::frameStartNs(2 * vga::kTextBlinkFrames);
  while (t < cycleEnd) {
    png::Picture picture = frameAt(t);
    const std::int64_t next = std::min(pixels.nextChangeNs(t).value_or(cycleEnd), cycleEnd);
    frames.push_back({std::move(picture), static_cast<int>((next - t + 500'000) / 1'000'000)});
    t = next;
  }
  return png::encodeAnimated(frames);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = std::string("usage: ") + argv[0] +
                            " WHEELFILE [README.md | --png FILE | --apng FILE] [--scale N]\n";
  if (argc < 2) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  std::string readme, pngFile;
  bool animated = false;
  int scale = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--png" || arg == "--apng") && i + 1 < argc) {
      pngFile = argv[++i];
      animated = arg == "--apng";
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (readme.empty() && arg.rfind("--", 0) != 0) {
      readme = arg;
    } else {
      scale = 0;
    }
  }
  if (scale < 1 || scale > 8 || (!readme.empty() && !pngFile.empty())) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  try {
    const Shot shot = takePicture(fs::absolute(argv[1]));
    if (!pngFile.empty()) {
      std::ofstream out(pngFile, std::ios::binary | std::ios::trunc);
      out << pngOf(shot, scale, animated);
      if (!out.flush()) throw std::runtime_error("cannot write " + pngFile);
    } else if (!readme.empty()) {
      writeIntoReadme(readme, pictureOf(shot.screen));
    } else {
      std::cout << pictureOf(shot.screen);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_picture: %s\n", e.what());
    return 1;
  }
  return 0;
}
