#include "pixel/window_scaler.h"

#include <algorithm>
#include <cstring>

namespace reelix {
namespace {

constexpr int kShapeW = 720;  // 4:3 at the picture's width: 720 x 540
constexpr int kShapeH = 540;

std::uint32_t load(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The weighted mean of pixels, byte by byte; the weights sum to 256.
template <typename Pixel>
std::uint32_t mix(Pixel pixel, const std::vector<std::uint16_t>& weights) {
  std::uint32_t lanes[4] = {};
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::uint32_t p = pixel(i);
    for (int lane = 0; lane < 4; ++lane) lanes[lane] += ((p >> (8 * lane)) & 0xff) * weights[i];
  }
  std::uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane)
    out |= std::min<std::uint32_t>((lanes[lane] + 128) >> 8, 255) << (8 * lane);
  return out;
}

}  // namespace

PictureRect pictureRect(int windowW, int windowH) {
  PictureRect r;
  int n = std::min(windowW / kShapeW, windowH / kShapeH);
  if (n >= 1) {
    r.w = kShapeW * n;
    r.h = kShapeH * n;
  } else {
    r.w = std::max(0, std::min(windowW, windowH * 4 / 3));
    r.h = r.w * 3 / 4;
  }
  r.x = (windowW - r.w) / 2;
  r.y = (windowH - r.h) / 2;
  return r;
}

std::vector<AreaSpan> areaSpans(int source, int out) {
  // Output pixel o covers [o * source, (o + 1) * source) and source pixel s
  // covers [s * out, (s + 1) * out), both in units of 1 / (source * out).
  std::vector<AreaSpan> result(static_cast<std::size_t>(out));
  for (int o = 0; o < out; ++o) {
    const long long lo = static_cast<long long>(o) * source;
    const long long hi = lo + source;
    AreaSpan& span = result[static_cast<std::size_t>(o)];
    span.first = static_cast<int>(lo / out);
    long long given = 0;  // in 256ths, rounded as the running total goes
    long long covered = 0;
    for (int s = span.first; s < source && static_cast<long long>(s) * out < hi; ++s) {
      const long long from = std::max(lo, static_cast<long long>(s) * out);
      const long long to = std::min(hi, static_cast<long long>(s + 1) * out);
      covered += to - from;
      const long long upTo = (covered * 256 + source / 2) / source;
      span.weights.push_back(static_cast<std::uint16_t>(upTo - given));
      given = upTo;
    }
    // Drop pixels that round to nothing at the ends.
    while (span.weights.size() > 1 && span.weights.back() == 0) span.weights.pop_back();
    while (span.weights.size() > 1 && span.weights.front() == 0) {
      span.weights.erase(span.weights.begin());
      ++span.first;
    }
  }
  return result;
}

std::vector<AreaSpan> sharpSpans(int source, int out) {
  // Repeated k times, the source is k * source pixels; output pixel o's centre
  // lies at (o + 1/2) * k * source / out there, between repeated pixels p and
  // p + 1 (the centres of pixels sit at their halves). Everything in units of
  // 1 / (2 * out) of a repeated pixel.
  std::vector<AreaSpan> result(static_cast<std::size_t>(std::max(out, 0)));
  if (source <= 0 || out <= 0) return result;
  const long long k = (out + source - 1) / source;
  const long long tall = k * source;
  for (int o = 0; o < out; ++o) {
    const long long at = (2LL * o + 1) * tall - out;  // the centre minus half a pixel
    AreaSpan& span = result[static_cast<std::size_t>(o)];
    const long long p = at < 0 ? 0 : at / (2LL * out);
    const long long frac = at < 0 ? 0 : at % (2LL * out);  // toward p + 1
    const long long below = std::min(p, tall - 1) / k;
    const long long above = std::min(p + 1, tall - 1) / k;
    const auto toNext = static_cast<std::uint16_t>((frac * 256 + out) / (2LL * out));
    span.first = static_cast<int>(below);
    if (above == below || toNext == 0) {
      span.weights = {256};
    } else if (toNext >= 256) {
      span.first = static_cast<int>(above);
      span.weights = {256};
    } else {
      span.weights = {static_cast<std::uint16_t>(256 - toNext), toNext};
    }
  }
  return result;
}

void PictureScaler::setRect(PictureRect rect) {
  rect_ = rect;
  auto spans = [](int source, int out) {
    out = std::max(out, 0);
    return out >= source ? sharpSpans(source, out) : areaSpans(source, out);
  };
  columns_ = spans(kSourceW, rect.w);
  rows_ = spans(kSourceH, rect.h);
  columnSource_.clear();
  for (const AreaSpan& c : columns_) {
    if (c.weights.size() != 1) {
      columnSource_.clear();
      break;
    }
    columnSource_.push_back(c.first);
  }
}

namespace {

// a * weight + b * (256 - weight), rounded, byte by byte (two bytes at a time).
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t other = 256 - weight;
  const std::uint32_t evens =
      (((a & 0x00ff00ffu) * weight + (b & 0x00ff00ffu) * other + 0x00800080u) >> 8) & 0x00ff00ffu;
  const std::uint32_t odds =
      ((((a >> 8) & 0x00ff00ffu) * weight + ((b >> 8) & 0x00ff00ffu) * other + 0x00800080u) >> 8) &
      0x00ff00ffu;
  return evens | odds << 8;
}

}  // namespace

PictureScaler::Rows PictureScaler::columns(int firstCol, int endCol) const {
  // The spans go along the picture in order.
  const auto from = std::partition_point(columns_.begin(), columns_.end(), [&](const AreaSpan& c) {
    return c.first + static_cast<int>(c.weights.size()) <= firstCol;
  });
  const auto to = std::partition_point(from, columns_.end(),
                                       [&](const AreaSpan& c) { return c.first < endCol; });
  if (to == from) return {0, 0};
  return {rect_.x + static_cast<int>(from - columns_.begin()),
          rect_.x + static_cast<int>(to - columns_.begin())};
}

PictureScaler::Rows PictureScaler::draw(const std::uint8_t* picture, std::uint32_t* window,
                                        int windowPitch, int firstRow, int endRow, int firstCol,
                                        int endCol) const {
  Rows touched{rect_.h, 0};
  const auto w = static_cast<std::size_t>(rect_.w);
  // The window columns drawn, from the rectangle's left.
  const Rows span = columns(firstCol, endCol);
  if (span.end <= span.first) return {0, 0};
  const auto x0 = static_cast<std::size_t>(span.first - rect_.x);
  const auto x1 = static_cast<std::size_t>(span.end - rect_.x);
  // One picture row made as wide as the rectangle.
  auto widenInOrder = [&](int sourceRow, std::uint32_t* to) {
    const std::uint8_t* src = picture + static_cast<std::ptrdiff_t>(sourceRow) * kSourceW * 4;
    if (!columnSource_.empty()) {
      for (std::size_t x = x0; x < x1; ++x) to[x] = load(src + 4 * columnSource_[x]);
      return;
    }
    for (std::size_t x = x0; x < x1; ++x) {
      const AreaSpan& c = columns_[x];
      const std::uint8_t* at = src + static_cast<std::ptrdiff_t>(c.first) * 4;
      to[x] = c.weights.size() == 1
                  ? load(at)
                  : mix([at](std::size_t i) { return load(at + 4 * i); }, c.weights);
    }
  };
  auto widen = [&](int sourceRow, std::uint32_t* to) {
    widenInOrder(sourceRow, to);
    if (!swapRedBlue_) return;
    for (std::size_t x = x0; x < x1; ++x) {
      const std::uint32_t v = to[x];
      to[x] = (v & 0xff00ff00u) | (v >> 16 & 0xffu) | (v & 0xffu) << 16;
    }
  };
  // The last two rows widened: output rows go down the picture in order.
  std::vector<std::uint32_t> newer(w), older(w);
  int newerRow = -1, olderRow = -1;
  auto widened = [&](int sourceRow) -> const std::uint32_t* {
    if (sourceRow == newerRow) return newer.data();
    if (sourceRow == olderRow) return older.data();
    std::swap(newer, older);
    olderRow = newerRow;
    widen(sourceRow, newer.data());
    newerRow = sourceRow;
    return newer.data();
  };
  std::vector<std::uint32_t> rows;
  for (int y = 0; y < rect_.h; ++y) {
    const AreaSpan& r = rows_[static_cast<std::size_t>(y)];
    const int last = r.first + static_cast<int>(r.weights.size()) - 1;
    if (last < firstRow || r.first >= endRow) continue;
    std::uint32_t* to = window + static_cast<std::ptrdiff_t>(rect_.y + y) * windowPitch + rect_.x;
    if (r.weights.size() == 1) {
      std::memcpy(to + x0, widened(r.first) + x0, sizeof(std::uint32_t) * (x1 - x0));
    } else if (r.weights.size() == 2) {
      // A row across two picture rows: the two mixed in proportion.
      const std::uint32_t* top = widened(r.first);
      const std::uint32_t* bottom = widened(r.first + 1);
      for (std::size_t x = x0; x < x1; ++x) to[x] = blend(top[x], bottom[x], r.weights[0]);
    } else {
      // Shrinking: many picture rows to one.
      rows.assign(w * r.weights.size(), 0);
      for (std::size_t i = 0; i < r.weights.size(); ++i)
        widen(r.first + static_cast<int>(i), rows.data() + i * w);
      for (std::size_t x = x0; x < x1; ++x)
        to[x] = mix([&](std::size_t i) { return rows[i * w + x]; }, r.weights);
    }
    touched.first = std::min(touched.first, y);
    touched.end = y + 1;
  }
  if (touched.end == 0) return {0, 0};
  return {rect_.y + touched.first, rect_.y + touched.end};
}

}  // namespace reelix
