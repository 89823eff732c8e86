/*
 * Checks the PNG writer by taking its output apart again with a small reader built on zlib.
 * Generated pictures with a known number of colours are encoded, split into chunks with their CRCs
 * checked, then inflated, unfiltered and compared byte for byte with the source pixels. The tests
 * also fix the choice between palette and RGBA, the numbering and placing of animation frames, and
 * the input that must be refused. Chunks are picked by position, so the list of types is checked
 * before its entries are relied on.
 */
#include "png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace reelix::png {
namespace {

std::uint32_t be32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended over the higher bytes. For
  // example, 00 00 01 F4 gives 500.
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

struct Chunk {
  std::string type;
  std::string data;
};

// The chunks of a PNG file, checking the signature and every chunk's CRC.
std::vector<Chunk> chunksOf(const std::string& file) {
  // The helpers use EXPECT because ASSERT returns without a value and so cannot stand in a
  // function that returns one.
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  std::vector<Chunk> out;
  std::size_t at = 8;
  // Twelve bytes are the smallest chunk: length, type and CRC around no data, as in IEND.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = be32(file, at);
    // The CRC covers the type and the data but not the length field, so the body starts at the
    // type.
    const std::string body = file.substr(at + 4, 4 + length);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
    EXPECT_EQ(be32(file, at + 8 + length), crc) << body.substr(0, 4);
    out.push_back({body.substr(0, 4), body.substr(4)});
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size());
  return out;
}

std::string inflate(const std::string& data, std::size_t size) {
  std::string raw(size, '\0');
  uLongf length = size;
  // The buffer is exactly as large as the rows need: a longer stream makes uncompress fail, and a
  // shorter one leaves length below size.
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &length,
                       reinterpret_cast<const Bytef*>(data.data()), data.size()),
            Z_OK);
  EXPECT_EQ(length, size);
  return raw;
}

// Picks whichever of left, above and above-left is nearest to a + b - c, with ties going to a,
// then b. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and the result is
// 20.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The pixels back from an 8-bit palette (alphas from tRNS, 255 past its end)
// or RGBA image, each row undone by its filter.
std::vector<std::uint8_t> decode(const std::string& ihdr, const std::string& plte,
                                 const std::string& idat, const std::string& trns = "") {
  const std::uint32_t w = be32(ihdr, 0), h = be32(ihdr, 4);
  const bool indexed = ihdr[9] == 3;
  const std::size_t bpp = indexed ? 1 : 4, rowBytes = w * bpp;
  // Each row has one filter byte in front of its pixels.
  const std::string raw = inflate(idat, h * (1 + rowBytes));
  std::vector<std::uint8_t> out;
  // The row above the first counts as all zeros.
  std::vector<std::uint8_t> above(rowBytes, 0), row(rowBytes);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::size_t at = y * (1 + rowBytes);
    const int type = raw[at];
    EXPECT_LE(type, 4);
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // The left neighbour is the same channel one pixel back, so 4 bytes back in RGBA. It comes
      // from the row already undone, not from the filtered bytes.
      const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
      const int predicted = type == 1   ? a
                            : type == 2 ? b
                            : type == 3 ? (a + b) / 2
                            : type == 4 ? paeth(a, b, c)
                                        : 0;
      // The sum wraps at 256, as the filters require: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(raw[at + 1 + i]) + predicted);
    }
    for (std::uint32_t x = 0; x < w; ++x) {
      if (indexed) {
        const std::size_t i = row[x];
        // The checked at() throws on an index past the palette instead of reading beyond it.
        for (int c = 0; c < 3; ++c) out.push_back(static_cast<std::uint8_t>(plte.at(i * 3 + c)));
        out.push_back(i < trns.size() ? static_cast<std::uint8_t>(trns[i]) : 255);
      } else {
        out.insert(out.end(), row.begin() + x * 4, row.begin() + x * 4 + 4);
      }
    }
    above = row;
  }
  return out;
}

// Colours follow the diagonals, so at most width + height - 1 of them can appear. The high byte of
// the number goes into green, which keeps colour 256 (0, 1, 255) apart from colour 0 (0, 0, 255).
Picture stripes(int width, int height, int colours, std::uint8_t alpha = 255) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int c = (x + y) % colours;
      p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(255 - c), alpha});
    }
  }
  return p;
}

// Pixels of the given number of colours in no order, which only a palette
// packs tighter.
Picture noise(int width, int height, int colours, std::uint8_t alpha = 255) {
  // Supplies the size and the alphas; the loop replaces only red, green and blue.
  Picture p = stripes(width, height, colours, alpha);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    // A fixed seed and unsigned wrapping give the same picture on every run. The low bits of such
    // a generator repeat quickly, so the draw below drops eight of them.
    seed = seed * 1103515245u + 12345u;
    // The first pixels take each colour once, so the count is exact whenever the picture has at
    // least that many pixels; random draws alone could miss one.
    const int c = i / 4 < static_cast<std::size_t>(colours)
                      ? static_cast<int>(i / 4)
                      : static_cast<int>((seed >> 8) % colours);
    p.rgba[i] = static_cast<std::uint8_t>(c);
    p.rgba[i + 1] = static_cast<std::uint8_t>(c >> 8);
    p.rgba[i + 2] = static_cast<std::uint8_t>(255 - c);
  }
  return p;
}

// A smooth ramp of many colours, where the rows' filters pay.
Picture ramp(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 3),
                                   static_cast<std::uint8_t>(x + y), 255});
  return p;
}

TEST(PngWriter, StillPicturesComeBackPixelForPixel) {
  struct Case {
    const char* what;
    Picture picture;
    int colourType;
    bool transparency;  // a tRNS chunk after the palette
  };
  Picture holed = noise(32, 16, 5);
  // Clears the alpha of every third pixel, from the first on. Their colours stay and must also
  // come back unchanged.
  for (std::size_t i = 3; i < holed.rgba.size(); i += 12) holed.rgba[i] = 0;
  // Colour type 3 is a palette and 6 is RGBA. An 8-bit index reaches 256 entries, so 257 colours
  // must fall back to RGBA.
  const Case cases[] = {
      {"16 colours", noise(64, 24, 16), 3, false},
      {"256 colours", noise(64, 64, 256), 3, false},
      {"257 colours", noise(64, 64, 257), 6, false},
      // Its palette would cost more than its indices save.
      {"256 colours in 256 pixels", stripes(16, 16, 256), 6, false},
      {"see-through, 2 colours", noise(32, 32, 2, 128), 3, true},
      {"some pixels clear", holed, 3, true},
      {"see-through, 257 colours", noise(64, 64, 257, 128), 6, false},
      {"a ramp of many colours", ramp(200, 60), 6, false},
      {"one pixel", stripes(1, 1, 1), 6, false},  // a palette is a chunk more
  };
  for (const Case& c : cases) {
    const std::vector<Chunk> chunks = chunksOf(encode(c.picture));
    ASSERT_GE(chunks.size(), 3u) << c.what;
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    const std::string& ihdr = chunks[0].data;
    EXPECT_EQ(be32(ihdr, 0), static_cast<std::uint32_t>(c.picture.width)) << c.what;
    EXPECT_EQ(be32(ihdr, 4), static_cast<std::uint32_t>(c.picture.height)) << c.what;
    EXPECT_EQ(ihdr[8], 8) << c.what;
    EXPECT_EQ(ihdr[9], c.colourType) << c.what;
    std::vector<std::string> types;
    for (const Chunk& k : chunks) types.push_back(k.type);
    std::vector<std::string> expected{"IHDR"};
    if (c.colourType == 3) expected.push_back("PLTE");
    if (c.transparency) expected.push_back("tRNS");
    expected.insert(expected.end(), {"IDAT", "IEND"});
    // Stops the case here on a mismatch, since the palette and alphas are then taken by position.
    // It also proves there is a single IDAT, which decode needs whole.
    ASSERT_EQ(types, expected) << c.what;
    const std::string plte = c.colourType == 3 ? chunks[1].data : "";
    const std::string trns = c.transparency ? chunks[2].data : "";
    EXPECT_EQ(decode(ihdr, plte, chunks[chunks.size() - 2].data, trns), c.picture.rgba) << c.what;
  }
}

TEST(PngWriter, AnimationsNumberTheirChunksInOrder) {
  const Picture a = stripes(4, 4, 3);
  Picture b = a;
  // The frames otherwise use reds 0 to 2, so a palette built from the first frame alone would lack
  // this pixel.
  b.rgba[0] = 200;  // one colour more, in the second frame only
  const std::vector<Chunk> chunks = chunksOf(encodeAnimated({{a, 250}, {b, 500}, {a, 250}}));
  std::vector<std::string> types;
  for (const Chunk& c : chunks) types.push_back(c.type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "PLTE", "fcTL", "IDAT", "fcTL", "fdAT",
                                             "fcTL", "fdAT", "IEND"}));
  EXPECT_EQ(be32(chunks[1].data, 0), 3u);  // frames
  EXPECT_EQ(be32(chunks[1].data, 4), 0u);  // for ever
  // fcTL and fdAT share one count from 0.
  EXPECT_EQ(be32(chunks[3].data, 0), 0u);
  EXPECT_EQ(be32(chunks[5].data, 0), 1u);
  EXPECT_EQ(be32(chunks[6].data, 0), 2u);
  EXPECT_EQ(be32(chunks[7].data, 0), 3u);
  EXPECT_EQ(be32(chunks[8].data, 0), 4u);
  EXPECT_EQ(chunks[5].data.substr(20, 4), std::string("\x01\xF4\x03\xE8", 4));  // 500/1000 s
  // Every frame decodes with the palette the frames share.
  EXPECT_EQ(decode(chunks[0].data, chunks[2].data, chunks[4].data), a.rgba);
  // An fdAT chunk starts with its 4-byte sequence number, which is cut off to leave the compressed
  // rows.
  EXPECT_EQ(decode(chunks[0].data, chunks[2].data, chunks[6].data.substr(4)), b.rgba);
}

TEST(PngWriter, LaterFramesMayCoverOnlyWhatChanged) {
  const Picture whole = stripes(4, 4, 3);
  const Picture part = stripes(2, 1, 2);
  const std::vector<Chunk> chunks = chunksOf(encodeAnimated({{whole, 100}, {part, 100, 1, 3}}));
  ASSERT_EQ(chunks.size(), 8u);
  const std::string& fctl = chunks[5].data;
  EXPECT_EQ(be32(fctl, 4), 2u);   // width
  EXPECT_EQ(be32(fctl, 8), 1u);   // height
  EXPECT_EQ(be32(fctl, 12), 1u);  // x
  EXPECT_EQ(be32(fctl, 16), 3u);  // y
  EXPECT_EQ(fctl[24], 0);         // what it covers stays
  std::string ihdr = chunks[0].data;
  // decode takes its size from the header, so the header is changed to the part's 2 x 1. The
  // explicit length keeps the zero bytes in the string.
  ihdr.replace(0, 8, std::string("\0\0\0\x02\0\0\0\x01", 8));
  EXPECT_EQ(decode(ihdr, chunks[2].data, chunks[6].data.substr(4)), part.rgba);

  // The part is 2 x 1 on a 4 x 4 canvas: x = 3 would end at column 5, y = 4 at row 5, and -1
  // starts outside.
  for (auto [x, y] : {std::pair{3, 0}, {0, 4}, {-1, 0}})
    EXPECT_THROW(encodeAnimated({{whole, 100}, {part, 100, x, y}}), std::invalid_argument)
        << x << "," << y;
  EXPECT_THROW(encodeAnimated({{whole, 100, 1, 0}}), std::invalid_argument);
}

TEST(PngWriter, RefusesPicturesThatDoNotAddUp) {
  Picture shortOfPixels = stripes(4, 4, 2);
  shortOfPixels.rgba.pop_back();
  EXPECT_THROW(encode(shortOfPixels), std::invalid_argument);
  EXPECT_THROW(encode(Picture{}), std::invalid_argument);
  EXPECT_THROW(encodeAnimated({}), std::invalid_argument);
  EXPECT_THROW(encodeAnimated({{stripes(4, 4, 2), 10}, {stripes(4, 5, 2), 10}}),
               std::invalid_argument);
  // The delay is a 16-bit count of milliseconds, so 70000 is past its limit of 65535.
  EXPECT_THROW(encodeAnimated({{stripes(4, 4, 2), 70000}}), std::invalid_argument);
}

TEST(PngCrop, TakesARectangleAndScalesItByWholePixels) {
  // A 3 x 2 picture of pixels numbered 0..5 in the red byte.
  std::vector<std::uint8_t> src;
  for (std::uint8_t i = 0; i < 6; ++i) src.insert(src.end(), {i, 0, 0, 255});
  // The stride is in bytes, 12 for three pixels. The 2 x 2 rectangle at column 1, row 0 holds
  // pixels 1, 2, 4 and 5, and each becomes a 2 x 2 block.
  const Picture p = crop(src.data(), 3 * 4, 1, 0, 2, 2, 2);
  ASSERT_EQ(p.width, 4);
  ASSERT_EQ(p.height, 4);
  std::vector<int> reds;
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) reds.push_back(p.rgba[i]);
  EXPECT_EQ(reds, (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 4, 4, 5, 5, 4, 4, 5, 5}));
}

}  // namespace
}  // namespace reelix::png
