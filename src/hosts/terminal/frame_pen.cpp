// The frame writer's pen: the SGR sequence that takes the terminal's rendition
// to a cell's colours and blink, for each kind of terminal.
#include <string>

#include "hosts/terminal/frame_codes.h"
#include "hosts/terminal/frame_writer.h"
#include "pixel/vga.h"

namespace reelix {
using namespace frame_codes;

namespace {

// VGA colour n is ANSI colour kAnsi[n mod 8].
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void FrameWriter::setPen(std::string& out, const Drawn& d) {
  const bool needFg = !isBlank(d.ch);
  const bool coloured = caps_.colours >= 8;
  const bool rgb = coloured && caps_.trueColour;
  const bool boldBright = !rgb && (caps_.colours < 16 || caps_.linuxConsole);
  std::string params;
  auto add = [&](int n) {
    if (!params.empty()) params += ';';
    appendNumber(params, n);
  };
  auto addRgb = [&](int selector, int colour) {
    const vga::Rgb& c = vga::kPalette[colour];
    add(selector);
    add(2);
    add(c.r);
    add(c.g);
    add(c.b);
  };
  auto addFg = [&](int fg) {
    if (rgb) {
      addRgb(38, fg);
    } else {
      add((boldBright || fg < 8 ? 30 : 90) + kAnsi[fg & 7]);
    }
  };
  auto addBg = [&](int bg) {
    if (rgb) {
      addRgb(48, bg);
    } else {
      add(40 + kAnsi[bg & 7]);
    }
  };
  Pen target = pen_;
  if (!pen_.known) {
    // From a reset everything is set, so the terminal's own default colours
    // never show through.
    add(0);
    target = Pen{d.fg, d.bg, d.blink, true};
    if (coloured) {
      if (boldBright && d.fg >= 8) add(1);
      addFg(d.fg);
      addBg(d.bg);
    }
    if (d.blink) add(5);
  } else {
    if (needFg && d.fg != pen_.fg) {
      target.fg = d.fg;
      if (coloured) {
        if (boldBright) {
          if ((d.fg >= 8) != (pen_.fg >= 8)) add(d.fg >= 8 ? 1 : 22);
          if ((d.fg & 7) != (pen_.fg & 7)) add(30 + kAnsi[d.fg & 7]);
        } else {
          addFg(d.fg);
        }
      }
    }
    if (d.bg != pen_.bg) {
      target.bg = d.bg;
      if (coloured) addBg(d.bg);
    }
    if (needFg && d.blink != pen_.blink) {
      target.blink = d.blink;
      add(d.blink ? 5 : 25);
    }
  }
  pen_ = target;
  if (params.empty()) return;
  out += "\x1b[";
  out += params;
  out += 'm';
}

}  // namespace reelix
