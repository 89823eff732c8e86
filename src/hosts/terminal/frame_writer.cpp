#include "hosts/terminal/frame_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hosts/terminal/frame_codes.h"

namespace reelix {

using namespace frame_codes;

FrameWriter::FrameWriter(TerminalCaps caps) : caps_(std::move(caps)) {
  if (caps_.linuxConsole && caps_.blink == BlinkMode::Terminal) caps_.blink = BlinkMode::Software;
  // The Linux console's palette is the VGA's already.
  if (caps_.linuxConsole) caps_.trueColour = false;
}

bool FrameWriter::blinksInSoftware(const CellScreen& screen) const {
  if (caps_.blink != BlinkMode::Software) return false;
  for (int r = 1; r <= CellScreen::kRows; ++r)
    for (int c = 1; c <= CellScreen::kCols; ++c)
      if (attrBlink(screen.at(r, c).attr)) return true;
  return false;
}

void FrameWriter::invalidate() {
  valid_ = false;
  lastRows_ = 0;
  pen_.known = false;
  curRow_ = curCol_ = 0;
  cursorShown_ = -1;
}

FrameWriter::Drawn FrameWriter::resolve(const Cell& c, bool blinkOn) const {
  Drawn d;
  d.ch = c.ch;
  d.fg = static_cast<std::uint8_t>(attrFg(c.attr));
  d.bg = static_cast<std::uint8_t>(attrBg(c.attr));
  if (attrBlink(c.attr)) {
    if (caps_.blink == BlinkMode::Terminal) {
      d.blink = true;
    } else if (caps_.blink == BlinkMode::Software && !blinkOn) {
      d.ch = ' ';  // the off phase: a blank, which shows only the background
    }
  }
  if (caps_.colours < 8) d.fg = d.bg = 0;
  return d;
}

bool FrameWriter::looksSame(const Drawn& a, const Drawn& b) const {
  if (a == b) return true;
  return isBlank(a.ch) && isBlank(b.ch) && a.bg == b.bg;
}

std::string FrameWriter::motion(int row, int col) const {
  if (curRow_ == row && curCol_ == col) return {};
  // Absolute: always right, whatever the terminal did with the cursor.
  std::string best = "\x1b[";
  if (row != 1 || col != 1) appendNumber(best, row);
  if (col != 1) {
    best += ';';
    appendNumber(best, col);
  }
  best += 'H';
  if (curRow_ <= 0 || curCol_ <= 0) return best;
  // Relative: a vertical step, then a horizontal one from here or from the
  // first column (a carriage return).
  std::string vertical;
  const int down = row - curRow_;
  if (down > 0 && down < 4 && caps_.lineFeedDown) {
    vertical.assign(static_cast<std::size_t>(down), '\n');
  } else if (down != 0) {
    appendCsi(vertical, down > 0 ? down : -down, down > 0 ? 'B' : 'A');
  }
  auto horizontal = [&](std::string& s, int from) {
    const int right = col - from;
    if (right > 0) {
      appendCsi(s, right, 'C');
    } else if (right < 0 && right > -4 && caps_.backspaceLeft) {
      s.append(static_cast<std::size_t>(-right), '\b');
    } else if (right < 0) {
      appendCsi(s, -right, 'D');
    }
  };
  std::string here = vertical;
  horizontal(here, curCol_);
  if (here.size() < best.size()) best = std::move(here);
  std::string fromFirst = "\r" + vertical;
  horizontal(fromFirst, 1);
  if (fromFirst.size() < best.size()) best = std::move(fromFirst);
  return best;
}

void FrameWriter::moveTo(std::string& out, int row, int col) {
  if (curRow_ == row && curCol_ == col) return;
  std::string move = motion(row, col);
  // A few unchanged cells in the current colours may be cheaper to write
  // again than to step over.
  if (curRow_ == row && curCol_ > 0 && col > curCol_ && pen_.known) {
    std::string gap;
    for (int g = curCol_; g < col && gap.size() < move.size(); ++g) {
      const Drawn& s = shown_[static_cast<std::size_t>((row - 1) * CellScreen::kCols + (g - 1))];
      const bool samePen =
          (isBlank(s.ch) || (s.fg == pen_.fg && s.blink == pen_.blink)) && s.bg == pen_.bg;
      if (!samePen) {
        gap = move;
        break;
      }
      gap += glyph(s.ch);
    }
    if (gap.size() < move.size()) move = std::move(gap);
  }
  out += move;
  curRow_ = row;
  curCol_ = col;
}

void FrameWriter::put(std::string& out, int row, int col, const Drawn& d) {
  moveTo(out, row, col);
  setPen(out, d);
  out += glyph(d.ch);
  shown_[static_cast<std::size_t>((row - 1) * CellScreen::kCols + (col - 1))] = d;
  // After the last column the cursor's place depends on the terminal.
  curCol_ = col == CellScreen::kCols ? 0 : col + 1;
  if (curCol_ == 0) curRow_ = 0;
}

int FrameWriter::drawInTurn(std::string& out, int row, int first, int last, const Row& want) {
  int c = first;
  while (c <= last) {
    const Drawn& d = want[static_cast<std::size_t>(c - 1)];
    if (caps_.eraseChars && caps_.backColourErase && isBlank(d.ch)) {
      // A run of blanks in one background is erased in one sequence.
      int n = 1;
      while (c + n <= CellScreen::kCols) {
        const Drawn& next = want[static_cast<std::size_t>(c + n - 1)];
        if (!isBlank(next.ch) || next.bg != d.bg) break;
        ++n;
      }
      if (n >= kMinErasedRun) {
        moveTo(out, row, c);
        setPen(out, d);
        appendCsi(out, n, 'X');
        const std::size_t i = static_cast<std::size_t>((row - 1) * CellScreen::kCols + (c - 1));
        for (int k = 0; k < n; ++k) shown_[i + static_cast<std::size_t>(k)] = d;
        c += n;
        continue;
      }
    }
    put(out, row, c, d);
    ++c;
  }
  return c;
}

// A run of changed cells in alternating colours (the marquee's dots) costs a
// colour change at every cell when drawn in turn. In layers it costs one per
// colour: the whole run in the first colour, then each further colour over
// its own cells, stepping over the cells that are already right and writing
// over those that a later layer will write again. Only the finished frame
// shows, so the layers in between are never seen.
bool FrameWriter::drawLayered(std::string& out, int row, int first, int last, const Row& want) {
  int bg = -1, blink = -1;
  std::array<int, kMaxLayers> fgs{};
  int colours = 0;
  for (int c = first; c <= last; ++c) {
    const Drawn& d = want[static_cast<std::size_t>(c - 1)];
    if (bg >= 0 && d.bg != bg) return false;
    bg = d.bg;
    if (isBlank(d.ch)) continue;
    if (blink >= 0 && d.blink != (blink != 0)) return false;
    blink = d.blink ? 1 : 0;
    int k = 0;
    while (k < colours && fgs[static_cast<std::size_t>(k)] != d.fg) ++k;
    if (k == colours) {
      if (colours == kMaxLayers) return false;
      fgs[static_cast<std::size_t>(colours++)] = d.fg;
    }
  }
  if (colours < 2) return false;
  // The layer of each cell under an order of the colours; blanks need only
  // the background, which every layer has, so they go in the first.
  auto layerOf = [&](const Drawn& d, const std::array<int, kMaxLayers>& order) {
    if (isBlank(d.ch)) return 0;
    int k = 0;
    while (k + 1 < colours && order[static_cast<std::size_t>(k)] != d.fg) ++k;
    return k;
  };
  const Pen start = pen_;
  const int startRow = curRow_, startCol = curCol_;
  std::string best;
  Pen bestPen;
  int bestRow = 0, bestCol = 0;
  // Every order of the colours is tried (at most 24), from the sorted one.
  std::array<int, kMaxLayers> order = fgs;
  for (int a = 1; a < colours; ++a)
    for (int b = a;
         b > 0 && order[static_cast<std::size_t>(b - 1)] > order[static_cast<std::size_t>(b)]; --b)
      std::swap(order[static_cast<std::size_t>(b - 1)], order[static_cast<std::size_t>(b)]);
  do {
    pen_ = start;
    curRow_ = startRow;
    curCol_ = startCol;
    std::string s;
    // An order already longer than the best so far is given up.
    for (int layer = 0; layer < colours && (best.empty() || s.size() < best.size()); ++layer) {
      bool penSet = false;
      for (int c = first; c <= last; ++c) {
        const Drawn& d = want[static_cast<std::size_t>(c - 1)];
        const int own = layerOf(d, order);
        if (layer > 0 && own != layer) continue;
        if (curRow_ == row && curCol_ > 0 && c > curCol_ && penSet) {
          // Write over the cells on the way where a later layer comes back.
          std::string over;
          bool ok = true;
          for (int g = curCol_; g < c && ok; ++g) {
            const Drawn& o = want[static_cast<std::size_t>(g - 1)];
            ok = layerOf(o, order) > layer;
            over += glyph(o.ch);
          }
          std::string move = motion(row, c);
          s += ok && over.size() < move.size() ? over : move;
        } else {
          s += motion(row, c);
        }
        curRow_ = row;
        curCol_ = c;
        if (!penSet) {
          setPen(s, Drawn{'A', static_cast<std::uint8_t>(order[static_cast<std::size_t>(layer)]),
                          static_cast<std::uint8_t>(bg), blink > 0});
          penSet = true;
        }
        s += glyph(d.ch);
        curCol_ = c == CellScreen::kCols ? 0 : c + 1;
        if (curCol_ == 0) curRow_ = 0;
      }
    }
    if (best.empty() || s.size() < best.size()) {
      best = std::move(s);
      bestPen = pen_;
      bestRow = curRow_;
      bestCol = curCol_;
    }
  } while (std::next_permutation(order.begin(), order.begin() + colours));
  out += best;
  pen_ = bestPen;
  curRow_ = bestRow;
  curCol_ = bestCol;
  const std::size_t i = static_cast<std::size_t>((row - 1) * CellScreen::kCols);
  for (int c = first; c <= last; ++c) {
    Drawn d = want[static_cast<std::size_t>(c - 1)];
    // What the terminal now holds: a blank in the first layer's foreground.
    if (isBlank(d.ch)) d.fg = static_cast<std::uint8_t>(order[0]), d.blink = blink > 0;
    shown_[i + static_cast<std::size_t>(c - 1)] = d;
  }
  return true;
}

bool FrameWriter::changed(int row, int col, const Row& want) const {
  return !looksSame(shown_[static_cast<std::size_t>((row - 1) * CellScreen::kCols + (col - 1))],
                    want[static_cast<std::size_t>(col - 1)]);
}

int FrameWriter::drawRun(std::string& out, int row, int first, int last, const Row& want) {
  if (!layers_ || last - first < 3) return drawInTurn(out, row, first, last, want);
  // Both ways from the same start; the shorter is kept. A way changes the
  // row's cells as shown, the pen and the cursor.
  struct Way {
    Row shown;
    Pen pen;
    int curRow, curCol;
  };
  const auto rowStart = shown_.begin() + (row - 1) * CellScreen::kCols;
  auto save = [&] {
    Way w{{}, pen_, curRow_, curCol_};
    std::copy_n(rowStart, CellScreen::kCols, w.shown.begin());
    return w;
  };
  auto restore = [&](const Way& w) {
    std::copy(w.shown.begin(), w.shown.end(), rowStart);
    pen_ = w.pen;
    curRow_ = w.curRow;
    curCol_ = w.curCol;
  };
  const Way before = save();
  std::string layered;
  if (!drawLayered(layered, row, first, last, want)) return drawInTurn(out, row, first, last, want);
  const Way inLayers = save();
  restore(before);
  std::string inTurn;
  const int next = drawInTurn(inTurn, row, first, last, want);
  if (inTurn.size() <= layered.size()) {
    out += inTurn;
    return next;
  }
  restore(inLayers);
  out += layered;
  layered_ = true;
  return last + 1;
}

std::string FrameWriter::frame(const CellScreen& screen, CursorState cursor, bool blinkOn,
                               int rows) {
  if (rows > CellScreen::kRows) rows = CellScreen::kRows;
  // The frame is drawn with the runs nearest first and top to bottom, and the
  // shorter kept. Drawing in layers shows wrong colours for a moment if the
  // terminal takes the frame in pieces: a long frame on a terminal without
  // synchronized output is drawn without them.
  struct State {
    std::array<Drawn, CellScreen::kRows * CellScreen::kCols> shown;
    bool valid;
    Pen pen;
    int curRow, curCol, cursorShown;
  };
  auto save = [&] { return State{shown_, valid_, pen_, curRow_, curCol_, cursorShown_}; };
  auto restore = [&](const State& st) {
    shown_ = st.shown;
    valid_ = st.valid;
    pen_ = st.pen;
    curRow_ = st.curRow;
    curCol_ = st.curCol;
    cursorShown_ = st.cursorShown;
  };
  const State before = save();
  layers_ = true;
  nearestFirst_ = true;
  std::string out = draw(screen, cursor, blinkOn, rows);
  if (ordered_) {
    const State nearest = save();
    const bool layered = layered_;
    restore(before);
    nearestFirst_ = false;
    std::string inOrder = draw(screen, cursor, blinkOn, rows);
    if (inOrder.size() < out.size()) {
      out = std::move(inOrder);
    } else {
      restore(nearest);
      layered_ = layered;
    }
  }
  if (layered_ && !caps_.synchronized && out.size() > kWholeFrameBytes) {
    restore(before);
    layers_ = false;
    nearestFirst_ = false;
    out = draw(screen, cursor, blinkOn, rows);
  }
  last_ = screen;
  lastBlinkOn_ = blinkOn;
  lastRows_ = rows;
  return out;
}

std::string FrameWriter::draw(const CellScreen& screen, CursorState cursor, bool blinkOn,
                              int rows) {
  layered_ = false;
  std::string out;
  const bool clearing = !valid_;
  if (!valid_) {
    // Start from a known, cleared screen of blanks in light grey on black.
    pen_.known = false;
    setPen(out, Drawn{'A', 7, 0, false});
    out += caps_.clear;
    curRow_ = curCol_ = 1;
    for (auto& d : shown_) d = Drawn{' ', 7, 0, false};
    if (!caps_.backColourErase) {
      // The clear used the terminal's own background: draw every cell.
      for (auto& d : shown_) d.bg = 255;
    }
    valid_ = true;
  }
  const std::size_t prefix = out.size();
  // What each row should show, and the spans of cells that differ from it.
  struct Span {
    int row, first, last;
  };
  auto& want = want_;
  static_assert(sizeof(Cell) == 2, "rows of cells are compared as bytes");
  std::vector<Span> spans;
  for (int r = 1; r <= rows; ++r) {
    // A row as it was at the last frame, in the same blink phase, shows already.
    if (!clearing && r <= lastRows_) {
      if (std::memcmp(&screen.at(r, 1), &last_.at(r, 1), sizeof(Cell) * CellScreen::kCols) == 0) {
        bool blinks = false;
        for (int c = 1; c <= CellScreen::kCols && !blinks; ++c)
          blinks = attrBlink(screen.at(r, c).attr);
        if (!blinks || blinkOn == lastBlinkOn_) continue;
      }
    }
    Row& w = want[static_cast<std::size_t>(r - 1)];
    for (int c = 1; c <= CellScreen::kCols; ++c)
      w[static_cast<std::size_t>(c - 1)] = resolve(screen.at(r, c), blinkOn);
    for (int c = 1; c <= CellScreen::kCols; ++c) {
      if (!changed(r, c, w)) continue;
      int last = c;
      while (last < CellScreen::kCols && changed(r, last + 1, w)) ++last;
      // Runs a few cells apart are drawn together, left to right.
      if (!spans.empty() && spans.back().row == r && c - spans.back().last <= kSpanGap)
        spans.back().last = last;
      else
        spans.push_back({r, c, last});
      c = last;
    }
  }
  if (!spans.empty() && cursorShown_ != 0 && !caps_.synchronized) {
    out += caps_.hideCursor;
    cursorShown_ = 0;
  }
  // A few runs are drawn nearest first (the cursor's way between them is the
  // larger part of a small frame); many, top to bottom.
  const bool nearestFirst = nearestFirst_ && spans.size() > 1 && spans.size() <= kMaxOrderedRuns;
  ordered_ = nearestFirst;
  for (std::size_t done = 0; done < spans.size(); ++done) {
    if (nearestFirst) {
      std::size_t pick = done;
      std::size_t cost = motion(spans[done].row, spans[done].first).size();
      for (std::size_t k = done + 1; k < spans.size() && cost > 0; ++k) {
        const std::size_t m = motion(spans[k].row, spans[k].first).size();
        if (m < cost) {
          cost = m;
          pick = k;
        }
      }
      std::swap(spans[done], spans[pick]);
    }
    // An erase may have covered the run, or part of it, already.
    const Span sp = spans[done];
    const Row& w = want[static_cast<std::size_t>(sp.row - 1)];
    for (int c = sp.first; c <= sp.last;) {
      if (!changed(sp.row, c, w)) {
        ++c;
        continue;
      }
      int last = c;
      while (last < sp.last && changed(sp.row, last + 1, w)) ++last;
      c = drawRun(out, sp.row, c, last, w);
    }
  }
  const bool cellsChanged = out.size() > prefix;
  if (cursor.visible) {
    int row = cursor.row < 1 ? 1 : (cursor.row > rows ? rows : cursor.row);
    int col =
        cursor.col < 1 ? 1 : (cursor.col > CellScreen::kCols ? CellScreen::kCols : cursor.col);
    moveTo(out, row, col);
    if (cursorShown_ != 1) {
      out += caps_.showCursor;
      cursorShown_ = 1;
    }
  } else if (cursorShown_ != 0) {
    out += caps_.hideCursor;
    cursorShown_ = 0;
  }
  // A frame goes out in one write: a short one reaches the terminal whole, so
  // only a long one, which the terminal may read in pieces, is bracketed.
  if (caps_.synchronized && (cellsChanged || clearing) && out.size() > kWholeFrameBytes)
    out = "\x1b[?2026h" + out + "\x1b[?2026l";
  return out;
}

}  // namespace reelix
