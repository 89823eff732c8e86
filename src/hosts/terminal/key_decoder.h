// Turns the bytes a terminal sends for key presses into keys as the PC gives
// them: one character (a code-page-437 code), or code 0 followed by a scan code.
// Pure: bytes and the time they were read go in, keys come out. The keys wait
// in a queue of 15, and a key that finds it full is dropped whole: the rest of
// its escape sequence is still read, so no part of it turns into keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_queue.h"

namespace reelix {

class KeyDecoder {
 public:
  // A lone Escape is taken as the Escape key once this long has passed with
  // nothing after it. An Escape followed by anything that cannot begin a
  // sequence is the Escape key at once, and the byte after it a key of its own.
  static constexpr std::int64_t kEscapeWaitNs = 25'000'000;

  // utf8Input: bytes from 128 up are UTF-8; otherwise each is a Latin-1 character.
  explicit KeyDecoder(bool utf8Input = true) : utf8_(utf8Input) {}

  void feed(std::string_view bytes, std::int64_t nowNs);
  // Lets a held Escape (or gives up a broken sequence) once its time is up.
  void advance(std::int64_t nowNs);
  // The oldest decoded key.
  std::optional<std::string> next();
  bool hasKey() const { return !keys_.empty(); }
  std::size_t waiting() const { return keys_.size(); }
  // While an Escape is held back: the time at which advance() decides it.
  std::optional<std::int64_t> deadline() const;
  // The terminal owes the answer to a cursor position request whose row is
  // 1 (the start-up probe gave up waiting): the first sequence of its shape,
  // ESC [ 1 ; col R with col 1 to 3, is that answer and no key, even though
  // a modified F3 looks the same.
  void expectLatePositionReport() { lateReport_ = true; }

 private:
  void byte(unsigned char b, std::int64_t nowNs);
  void plain(unsigned char b);
  void character(char32_t u);
  void finishCsi();
  void finishSs3();
  void scan(int code);
  void key(char c);

  bool utf8_;
  KeyQueue keys_;
  // An escape sequence under way, from its ESC.
  std::string seq_;
  std::int64_t seqSince_ = 0;
  bool seqOverlong_ = false;
  bool lateReport_ = false;
  // A UTF-8 character under way.
  char32_t utfValue_ = 0;
  int utfMissing_ = 0;
};

}  // namespace reelix
