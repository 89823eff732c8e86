#include "png_writer.h"

#include <zlib.h>

#include <map>
#include <stdexcept>

namespace reelix::png {
namespace {

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string deflate(const std::string& raw) {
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

// How the pixels are stored: with a palette when there are few colours and no
// transparency, else as RGBA.
struct Layout {
  bool indexed = true;
  std::map<std::uint32_t, std::uint8_t> palette;  // 0xRRGGBB -> index
};

Layout layoutOf(const std::vector<const Picture*>& pictures) {
  Layout layout;
  for (const Picture* p : pictures) {
    const std::uint8_t* px = p->rgba.data();
    for (std::size_t i = 0; i < p->rgba.size() && layout.indexed; i += 4) {
      const std::uint32_t colour = (std::uint32_t{px[i]} << 16) | (px[i + 1] << 8) | px[i + 2];
      if (px[i + 3] != 255 || (layout.palette.size() == 256 && !layout.palette.count(colour))) {
        layout.indexed = false;
      } else {
        layout.palette.emplace(colour, 0);
      }
    }
  }
  std::uint8_t next = 0;
  for (auto& [colour, index] : layout.palette) index = next++;
  return layout;
}

// Rows with filter type 0, compressed.
std::string imageData(const Picture& p, const Layout& layout) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(p.height) * (p.width * 4 + 1));
  const std::uint8_t* px = p.rgba.data();
  for (int y = 0; y < p.height; ++y) {
    raw += '\0';
    for (int x = 0; x < p.width; ++x, px += 4) {
      if (layout.indexed) {
        raw += static_cast<char>(
            layout.palette.at((std::uint32_t{px[0]} << 16) | (px[1] << 8) | px[2]));
      } else {
        raw.append(reinterpret_cast<const char*>(px), 4);
      }
    }
  }
  return deflate(raw);
}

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

void palette(std::string& out, const Layout& layout) {
  if (!layout.indexed) return;
  std::string plte;
  for (const auto& entry : layout.palette) {
    plte += static_cast<char>((entry.first >> 16) & 0xFF);
    plte += static_cast<char>((entry.first >> 8) & 0xFF);
    plte += static_cast<char>(entry.first & 0xFF);
  }
  chunk(out, "PLTE", plte);
}

}  // namespace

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

std::string encode(const Picture& picture) {
  check(picture, picture);
  const Layout layout = layoutOf({&picture});
  std::string out = header(picture, layout);
  palette(out, layout);
  chunk(out, "IDAT", imageData(picture, layout));
  chunk(out, "IEND", "");
  return out;
}

std::string encodeAnimated(const std::vector<Frame>& frames) {
  if (frames.empty()) throw std::invalid_argument("png: an animation needs a frame");
  std::vector<const Picture*> pictures;
  if (frames[0].x != 0 || frames[0].y != 0) throw std::invalid_argument("png: first frame moved");
  for (const Frame& f : frames) {
    check(f.picture, frames[0].picture, f.x, f.y);
    if (f.delayMs < 0 || f.delayMs > 65535) throw std::invalid_argument("png: delay out of range");
    pictures.push_back(&f.picture);
  }
  const Layout layout = layoutOf(pictures);
  std::string out = header(frames[0].picture, layout);
  std::string actl;
  put32(actl, static_cast<std::uint32_t>(frames.size()));
  put32(actl, 0);  // loop for ever
  chunk(out, "acTL", actl);
  palette(out, layout);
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

}  // namespace reelix::png
