/*
 * Turns RGBA pixels into the bytes of a PNG, wholly in memory. Both public encoders check their
 * pictures first, gather one Layout over all of them, and then build the file with that layout,
 * and a second time as RGBA if the layout is a palette. A build appends chunks in the order the
 * format demands: header, animation control if animated, palette, image data, end. Pictures that
 * fail the checks throw std::invalid_argument, a zlib failure std::runtime_error.
 */
#include "png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace reelix::png {
namespace {

// Highest byte first, as PNG stores its numbers: 258 becomes 00 00 01 02.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
// The type must have four characters, since exactly four are read.
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string deflate(const std::string& raw) {
  // The worst-case size, so compress2 has room for input that doesn't shrink. It goes in as the
  // capacity and comes back as the length used, hence the resize below.
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("png: compression failed");
  }
  out.resize(size);
  return out;
}

// How the pixels are stored: with a palette when there are at most 256
// colours (their alphas in a tRNS chunk when some are not opaque), else as
// RGBA.
struct Layout {
  // Once false, the fields below may be incomplete and must not be used.
  bool indexed = true;
  std::map<std::uint32_t, std::uint8_t> palette;  // 0xRRGGBBAA -> index
  std::vector<std::uint32_t> colours;             // by index
  int seeThrough = 0;                             // the first entries, alpha below 255
};

// Red is widened before the shift, as a red of 128 or more would reach an int's sign bit. Alpha
// ends up in the low byte, where the opacity tests look for it.
std::uint32_t colourAt(const std::uint8_t* px) {
  return (std::uint32_t{px[0]} << 24) | (std::uint32_t{px[1]} << 16) | (px[2] << 8) | px[3];
}

// One layout serves all the pictures because an animation has a single palette for its frames. The
// indices stay 0 while colours are gathered and are set once the order is known.
Layout layoutOf(const std::vector<const Picture*>& pictures) {
  Layout layout;
  for (const Picture* p : pictures) {
    const std::uint8_t* px = p->rgba.data();
    for (std::size_t i = 0; i < p->rgba.size() && layout.indexed; i += 4) {
      const std::uint32_t colour = colourAt(px + i);
      // A full palette still accepts colours it holds; only a 257th distinct one gives up on
      // indexing, which also ends the scan.
      if (layout.palette.size() == 256 && !layout.palette.count(colour)) {
        layout.indexed = false;
      } else {
        layout.palette.emplace(colour, 0);
      }
    }
  }
  if (!layout.indexed) return layout;
  // The colours that are not opaque first, so that tRNS lists only them.
  for (const auto& entry : layout.palette)
    if ((entry.first & 0xFF) != 0xFF) layout.colours.push_back(entry.first);
  layout.seeThrough = static_cast<int>(layout.colours.size());
  // With 00000000, 000000FF and FFFFFF80 in the map, the order becomes 00000000, FFFFFF80,
  // 000000FF, and seeThrough is 2.
  for (const auto& entry : layout.palette)
    if ((entry.first & 0xFF) == 0xFF) layout.colours.push_back(entry.first);
  for (std::size_t i = 0; i < layout.colours.size(); ++i)
    layout.palette[layout.colours[i]] = static_cast<std::uint8_t>(i);
  return layout;
}

// Returns whichever of left, above and upper left is nearest to a + b - c. Ties go to a, then b,
// and a decoder repeats that order, so it can't change. For a = 10, b = 20, c = 12 the estimate is
// 18, the distances are 8, 2 and 6, and b wins.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// One row filtered with the given type (0 none, 1 sub, 2 up, 3 average, 4
// Paeth), bpp bytes a pixel, against the row above (zeros for the first).
void filterRow(std::string& out, int type, const std::string& row, const std::string& above,
               int bpp) {
  out += static_cast<char>(type);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int x = static_cast<std::uint8_t>(row[i]);
    // Neighbours are read from the unfiltered rows, one whole pixel back, and count as 0 beyond
    // the left edge.
    const int a = i >= static_cast<std::size_t>(bpp) ? static_cast<std::uint8_t>(row[i - bpp]) : 0;
    const int b = static_cast<std::uint8_t>(above[i]);
    const int c =
        i >= static_cast<std::size_t>(bpp) ? static_cast<std::uint8_t>(above[i - bpp]) : 0;
    int predicted = 0;
    switch (type) {
      case 1:
        predicted = a;
        break;
      case 2:
        predicted = b;
        break;
      case 3:
        predicted = (a + b) / 2;
        break;
      case 4:
        predicted = paeth(a, b, c);
        break;
      default:
        break;
    }
    // Differences wrap modulo 256: 5 predicted as 10 is stored as 251, and adding 10 back gives 5.
    out += static_cast<char>((x - predicted) & 0xFF);
  }
}

// The rows, compressed: unfiltered, and with each row's filter chosen by the
// least sum of its bytes taken as signed; whichever is smaller.
std::string imageData(const Picture& p, const Layout& layout) {
  const int bpp = layout.indexed ? 1 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(p.width) * bpp;
  std::vector<std::string> rows;
  const std::uint8_t* px = p.rgba.data();
  for (int y = 0; y < p.height; ++y) {
    std::string row;
    row.reserve(rowBytes);
    for (int x = 0; x < p.width; ++x, px += 4) {
      if (layout.indexed) {
        // at() throws for a colour missing from the palette, so the layout must have been made
        // from this picture too.
        row += static_cast<char>(layout.palette.at(colourAt(px)));
      } else {
        row.append(reinterpret_cast<const char*>(px), 4);
      }
    }
    rows.push_back(std::move(row));
  }
  std::string plain, adaptive, candidate;
  const std::string zeros(rowBytes, '\0');
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const std::string& above = y > 0 ? rows[y - 1] : zeros;
    filterRow(plain, 0, rows[y], above, bpp);
    std::string best;
    // Negative means no candidate yet, so type 0 is always taken first; a later type must be
    // strictly cheaper to replace it.
    long bestCost = -1;
    for (int type = 0; type <= 4; ++type) {
      candidate.clear();
      filterRow(candidate, type, rows[y], above, bpp);
      // Starts past the filter type byte. Read as signed, a byte of 251 costs 5, so small
      // differences either way count as cheap.
      long cost = 0;
      for (std::size_t i = 1; i < candidate.size(); ++i)
        cost += std::abs(static_cast<int>(static_cast<std::int8_t>(candidate[i])));
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        best = candidate;
      }
    }
    adaptive += best;
  }
  // The row costs only estimate how well zlib will do, so both versions are compressed and their
  // real sizes compared.
  std::string a = deflate(plain), b = deflate(adaptive);
  return b.size() < a.size() ? b : a;
}

// The offsets default to 0 for a still picture, which is checked against itself. In a first frame
// 100 wide, a frame 10 wide fits at x = 90 but throws at 91.
void check(const Picture& p, const Picture& first, int x = 0, int y = 0) {
  if (p.width <= 0 || p.height <= 0 ||
      p.rgba.size() != static_cast<std::size_t>(p.width) * p.height * 4) {
    throw std::invalid_argument("png: picture size does not match its pixels");
  }
  if (x < 0 || y < 0 || x + p.width > first.width || y + p.height > first.height) {
    throw std::invalid_argument("png: a frame outside the first one");
  }
}

std::string header(const Picture& p, const Layout& layout) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<std::uint32_t>(p.width));
  put32(ihdr, static_cast<std::uint32_t>(p.height));
  ihdr += '\x08';                            // bit depth
  ihdr += layout.indexed ? '\x03' : '\x06';  // palette or RGBA
  ihdr += std::string(3, '\0');              // deflate, adaptive filters, no interlace
  chunk(out, "IHDR", ihdr);
  return out;
}

// Entries are written in index order. tRNS has to follow PLTE and may be shorter: entries it
// doesn't reach are opaque.
void palette(std::string& out, const Layout& layout) {
  if (!layout.indexed) return;
  std::string plte, trns;
  for (const std::uint32_t colour : layout.colours) {
    plte += static_cast<char>((colour >> 24) & 0xFF);
    plte += static_cast<char>((colour >> 16) & 0xFF);
    plte += static_cast<char>((colour >> 8) & 0xFF);
  }
  for (int i = 0; i < layout.seeThrough; ++i) trns += static_cast<char>(layout.colours[i] & 0xFF);
  chunk(out, "PLTE", plte);
  if (!trns.empty()) chunk(out, "tRNS", trns);
}

}  // namespace

// The stride is in bytes, the other measures in source pixels. Integer division repeats pixels: at
// scale 3, output rows 0 to 2 all read source row y. The caller keeps the rectangle inside the
// source and the scale at least 1.
Picture crop(const std::uint8_t* rgba, int stride, int x, int y, int width, int height, int scale) {
  Picture p{width * scale, height * scale, {}};
  p.rgba.reserve(static_cast<std::size_t>(p.width) * p.height * 4);
  for (int row = 0; row < p.height; ++row) {
    const std::uint8_t* line = rgba + static_cast<std::size_t>(y + row / scale) * stride;
    for (int col = 0; col < p.width; ++col) {
      const std::uint8_t* px = line + (x + col / scale) * 4;
      p.rgba.insert(p.rgba.end(), px, px + 4);
    }
  }
  return p;
}

namespace {

// A palette's table costs up to 1 KiB, more than its indices save in a small
// picture of many colours: the palette form is kept when it is the smaller.
template <typename Encode>
std::string smaller(const Layout& layout, Encode encode) {
  std::string file = encode(layout);
  if (layout.indexed) {
    // Empty tables are enough here, since they are read only when indexed is true. On equal sizes
    // the palette form stays.
    std::string truecolour = encode(Layout{false, {}, {}, 0});
    if (truecolour.size() < file.size()) file = std::move(truecolour);
  }
  return file;
}

std::string encodeWith(const Picture& picture, const Layout& layout) {
  std::string out = header(picture, layout);
  palette(out, layout);
  chunk(out, "IDAT", imageData(picture, layout));
  chunk(out, "IEND", "");
  return out;
}

std::string encodeAnimatedWith(const std::vector<Frame>& frames, const Layout& layout) {
  std::string out = header(frames[0].picture, layout);
  std::string actl;
  put32(actl, static_cast<std::uint32_t>(frames.size()));
  put32(actl, 0);  // loop for ever
  chunk(out, "acTL", actl);
  palette(out, layout);
  // fcTL and fdAT chunks share one running count without gaps: three frames give fcTL 0, fcTL 1,
  // fdAT 2, fcTL 3, fdAT 4. The first frame's IDAT carries no number.
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Picture& p = frames[i].picture;
    std::string fctl;
    put32(fctl, sequence++);
    put32(fctl, static_cast<std::uint32_t>(p.width));
    put32(fctl, static_cast<std::uint32_t>(p.height));
    put32(fctl, static_cast<std::uint32_t>(frames[i].x));
    put32(fctl, static_cast<std::uint32_t>(frames[i].y));
    put16(fctl, static_cast<std::uint32_t>(frames[i].delayMs));
    put16(fctl, 1000);  // the delay is in thousandths of a second
    fctl += '\0';       // leave the frame as it is
    fctl += '\0';       // replace what is under it
    chunk(out, "fcTL", fctl);
    const std::string data = imageData(p, layout);
    if (i == 0) {
      chunk(out, "IDAT", data);
    } else {
      std::string fdat;
      put32(fdat, sequence++);
      chunk(out, "fdAT", fdat + data);
    }
  }
  chunk(out, "IEND", "");
  return out;
}

}  // namespace

std::string encode(const Picture& picture) {
  check(picture, picture);
  return smaller(layoutOf({&picture}),
                 [&](const Layout& layout) { return encodeWith(picture, layout); });
}

std::string encodeAnimated(const std::vector<Frame>& frames) {
  // Must come before frames[0] is read below.
  if (frames.empty()) throw std::invalid_argument("png: an animation needs a frame");
  std::vector<const Picture*> pictures;
  // The header takes its size from the first frame, so that frame has to fill the whole canvas.
  if (frames[0].x != 0 || frames[0].y != 0) throw std::invalid_argument("png: first frame moved");
  for (const Frame& f : frames) {
    check(f.picture, frames[0].picture, f.x, f.y);
    // The delay is written as 16 bits, which end at 65535.
    if (f.delayMs < 0 || f.delayMs > 65535) throw std::invalid_argument("png: delay out of range");
    pictures.push_back(&f.picture);
  }
  return smaller(layoutOf(pictures),
                 [&](const Layout& layout) { return encodeAnimatedWith(frames, layout); });
}

}  // namespace reelix::png
