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
//   screen_picture WHEELFILE --spin FILE [--scale N]
//                                       an animated PNG of the first round that
//                                       wins: the coin, the arm, the reels, the
//                                       pays and the light bar, in the game's time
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

#include "animation.h"
#include "pixel/pixel_screen.h"
#include "png_writer.h"
#include "scripted_visit.h"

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

// Passes the game's screens on to the scripted player and keeps each one with
// the time on the virtual clock when it was shown.
class Recorder final : public reelix::Display {
 public:
  struct Timed {
    Shot shot;
    std::int64_t ns;
  };
  explicit Recorder(reelix::HeadlessHost& host) : host_(host) {}
  void present(const reelix::CellScreen& screen, reelix::CursorState cursor) override {
    host_.present(screen, cursor);
    shots.push_back({Shot{screen, cursor}, host_.now()});
  }
  void bell() override { host_.bell(); }
  bool interactive() const override { return host_.interactive(); }
  void noteFatal(std::string_view text) override { host_.noteFatal(text); }

  std::vector<Timed> shots;

 private:
  reelix::HeadlessHost& host_;
};

// What the side panel says the last round paid, in dollars.
double paidOn(const reelix::CellScreen& screen) {
  const std::string line = screen.bytes(6, 62, 19);
  const std::size_t dollar = line.find("Pays $");
  return dollar == std::string::npos ? 0.0 : std::atof(line.c_str() + dollar + 6);
}

// The screens from one coin prompt to the next, over the first round that wins.
std::vector<Recorder::Timed> recordWinningRound(const fs::path& wheelFile) {
  reelix::ScriptedVisit visit;
  Recorder recorder(visit.host);
  visit.atCoinPrompt = [&](int coinPrompt) {
    if (coinPrompt > 1 && paidOn(visit.host.presented()) > 0) return false;
    if (coinPrompt > 200) throw std::runtime_error("no round won in 200");
    // This prompt opens the round to come.
    recorder.shots.erase(recorder.shots.begin(), recorder.shots.end() - 1);
    return true;
  };
  visit.run(wheelFile, &recorder);
  return recorder.shots;
}

// The round as an animation: each screen for as long as the game showed it,
// with the blinking at the VGA's pace; the first and last prompts held a while.
std::string spinOf(const std::vector<Recorder::Timed>& shots, int scale) {
  constexpr std::int64_t kHoldNs = 1'500'000'000;
  std::vector<reelix::TimedScreen> screens;
  for (const Recorder::Timed& t : shots) screens.push_back({t.shot.screen, t.shot.cursor, t.ns});
  return reelix::animate(screens, shots.front().ns - kHoldNs, shots.back().ns + 2 * kHoldNs, scale);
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
  const std::string usage =
      std::string("usage: ") + argv[0] +
      " WHEELFILE [README.md | --png FILE | --apng FILE | --spin FILE] [--scale N]\n";
  if (argc < 2) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  std::string readme, pngFile;
  bool animated = false, spin = false;
  int scale = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--png" || arg == "--apng" || arg == "--spin") && i + 1 < argc) {
      pngFile = argv[++i];
      animated = arg == "--apng";
      spin = arg == "--spin";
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
    if (spin) {
      std::ofstream out(pngFile, std::ios::binary | std::ios::trunc);
      out << spinOf(recordWinningRound(fs::absolute(argv[1])), scale);
      if (!out.flush()) throw std::runtime_error("cannot write " + pngFile);
      return 0;
    }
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
