#include "hosts/terminal/key_decoder.h"

#include <vector>

#include "console/cp437.h"

namespace reelix {
namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr std::size_t kMaxSequence = 32;

enum Scan {
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF4 = 62,
  kF5 = 63,
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kPad5 = 76,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kF11 = 133,
  kF12 = 134,
};

// The scan code for the final letter shared by CSI and SS3 forms, or 0.
int letterScan(char final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'E':
      return kPad5;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return 0;
  }
}

// The scan code for "CSI n ~", or 0.
int tildeScan(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return 64 + (n - 17);
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return 0;
  }
}

// The numbers of a parameter string "n;m;..." (an empty one counts as -1).
// Returns false when it holds anything but digits and semicolons.
bool parseParams(std::string_view s, std::vector<int>& out) {
  out.clear();
  if (s.empty()) return true;
  int value = -1;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (value < 0) value = 0;
      if (value < 100000) value = value * 10 + (c - '0');
    } else if (c == ';') {
      out.push_back(value);
      value = -1;
    } else {
      return false;
    }
  }
  out.push_back(value);
  return true;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowNs) {
  for (char c : bytes) byte(static_cast<unsigned char>(c), nowNs);
}

void KeyDecoder::advance(std::int64_t nowNs) {
  if (seq_.empty() || nowNs - seqSince_ < kEscapeWaitNs) return;
  // A lone Escape is the key; a sequence cut short is dropped.
  if (seq_.size() == 1) key(static_cast<char>(kEsc));
  seq_.clear();
  seqOverlong_ = false;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (seq_.empty()) return std::nullopt;
  return seqSince_ + kEscapeWaitNs;
}

std::optional<std::string> KeyDecoder::next() {
  return keys_.pop();
}

void KeyDecoder::scan(int code) {
  std::string k(2, '\0');
  k[1] = static_cast<char>(code);
  keys_.push(std::move(k));
}

void KeyDecoder::key(char c) {
  keys_.push(std::string(1, c));
}

void KeyDecoder::byte(unsigned char b, std::int64_t nowNs) {
  if (!seq_.empty()) {
    if (seq_.size() == 1) {
      if (b == '[' || b == 'O') {
        seq_ += static_cast<char>(b);
        return;
      }
      // Escape and then another key, typed quickly: both are keys. A second
      // Escape may begin a sequence of its own.
      key(static_cast<char>(kEsc));
      seq_.clear();
      plain(b);
      if (b == kEsc) seqSince_ = nowNs;
      return;
    }
    const bool csi = seq_[1] == '[';
    if (csi && seq_ == "\x1b[[") {
      // The Linux console's F1 to F5: CSI [ A to CSI [ E.
      seq_.clear();
      if (b >= 'A' && b <= 'E') scan(kF1 + (b - 'A'));
      return;
    }
    if (csi && seq_.size() == 2 && b == '[') {
      seq_ += '[';
      return;
    }
    if (b >= 0x20 && b <= 0x3f) {
      // Parameters and intermediates; a runaway sequence is swallowed whole.
      if (seq_.size() < kMaxSequence)
        seq_ += static_cast<char>(b);
      else
        seqOverlong_ = true;
      return;
    }
    if (b >= 0x40 && b <= 0x7e) {
      seq_ += static_cast<char>(b);
      if (!seqOverlong_) {
        if (csi)
          finishCsi();
        else
          finishSs3();
      }
      seq_.clear();
      seqOverlong_ = false;
      return;
    }
    // Anything else breaks the sequence off; the byte counts on its own.
    seq_.clear();
    seqOverlong_ = false;
  }
  plain(b);
  if (b == kEsc) seqSince_ = nowNs;
}

void KeyDecoder::plain(unsigned char b) {
  if (utfMissing_ > 0) {
    if ((b & 0xc0) == 0x80) {
      utfValue_ = (utfValue_ << 6) | (b & 0x3f);
      if (--utfMissing_ == 0) character(utfValue_);
      return;
    }
    utfMissing_ = 0;  // a broken character is dropped
  }
  if (b == kEsc) {
    seq_.assign(1, static_cast<char>(kEsc));
    return;
  }
  if (b >= 0x80) {
    if (!utf8_) {
      character(b);
    } else if ((b & 0xe0) == 0xc0) {
      utfValue_ = b & 0x1f;
      utfMissing_ = 1;
    } else if ((b & 0xf0) == 0xe0) {
      utfValue_ = b & 0x0f;
      utfMissing_ = 2;
    } else if ((b & 0xf8) == 0xf0) {
      utfValue_ = b & 0x07;
      utfMissing_ = 3;
    }
    return;
  }
  switch (b) {
    case 0:
      scan(3);
      return;  // Ctrl-@, as the PC gives it
    case 10:
    case 13:
      key('\r');
      return;
    case 8:
    case 127:
      key('\b');
      return;
    default:
      key(static_cast<char>(b));
      return;
  }
}

void KeyDecoder::character(char32_t u) {
  if (u < 0x80) {
    key(static_cast<char>(u));
    return;
  }
  int code = cp437::fromUnicode(u);
  if (code > 0) key(static_cast<char>(code));
}

void KeyDecoder::finishCsi() {
  // seq_ is ESC [ params final.
  const char final = seq_.back();
  std::string_view params(seq_.data() + 2, seq_.size() - 3);
  std::vector<int> p;
  if (!parseParams(params, p)) return;  // private or intermediate forms: not keys
  const int first = p.empty() ? -1 : p[0];
  if (final == '~') {
    if (int s = tildeScan(first)) scan(s);
    return;
  }
  if (final == 'Z') {
    key('\t');  // Shift-Tab, the Shift dropped
    return;
  }
  if (final == 'G' && p.empty()) {
    scan(kPad5);  // the Linux console's keypad 5
    return;
  }
  if (lateReport_ && final == 'R' && p.size() == 2 && first == 1 && p[1] >= 1 && p[1] <= 3) {
    lateReport_ = false;  // the probe's answer, come late
    return;
  }
  // Letter forms carry no number, or 1 and a modifier ("CSI 1;5A"). Anything
  // else with these letters (a cursor position report, say) is not a key.
  if (!p.empty() && first != 1 && first != -1) return;
  if (int s = letterScan(final)) scan(s);
}

void KeyDecoder::finishSs3() {
  const char final = seq_.back();
  std::string_view params(seq_.data() + 2, seq_.size() - 3);
  std::vector<int> p;
  if (!parseParams(params, p)) return;
  if (final == 'M') {
    key('\r');  // keypad Enter
    return;
  }
  if (final == 'u') {
    scan(kPad5);
    return;
  }
  if (int s = letterScan(final)) scan(s);
}

}  // namespace reelix
