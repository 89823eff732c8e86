/*
 * Feeds raw terminal bytes to a KeyDecoder and checks the keys that come out, which are strings of
 * one byte, or of a zero byte and a scan code. Times are plain nanosecond numbers handed to feed
 * and advance, so no test waits for real. The usual order is feed, then advance where a pending
 * Escape has to run out, then next until it gives nothing. The table of byte strings goes through
 * decodeAll; the later tests drive the decoder step by step through split reads, time-outs and a
 * full queue.
 */
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelix {
namespace {

// Built from a count and a character because a literal that starts with a zero byte would convert
// to an empty string. scan(72) is the two bytes 0 and 72, the up arrow.
std::string scan(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}
std::string key(int code) {
  return std::string(1, static_cast<char>(code));
}

// Gives the bytes as one read at time 0, then moves the clock to the very end of the Escape wait,
// so that a trailing Escape comes out as key 27 instead of staying pending. The queue holds 15
// keys, so a case cannot expect more.
std::vector<std::string> decodeAll(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes, 0);
  d.advance(KeyDecoder::kEscapeWaitNs);
  std::vector<std::string> keys;
  while (auto k = d.next()) keys.push_back(*k);
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

TEST(KeyDecoder, TranslatesWhatTerminalsSend) {
  // The Escape case splits its literal before the digit 1 because a hex escape takes in every hex
  // digit after it: \x1b1 would be read as one number, too large for a char.
  const Case cases[] = {
      {"letters and digits", "aZ5 ~", {"a", "Z", "5", " ", "~"}},
      {"Enter as CR, LF and keypad Enter", "\r\n\x1bOM", {"\r", "\r", "\r"}},
      {"Backspace as DEL and BS", "\x7f\b", {"\b", "\b"}},
      {"Tab, Shift-Tab", "\t\x1b[Z", {"\t", "\t"}},
      {"Ctrl-C and other control keys are their codes", "\x03\x01\x1a", {key(3), key(1), key(26)}},
      {"Ctrl-@ as the PC gives it", std::string(1, '\0'), {scan(3)}},
      {"arrows, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
      {"arrows, SS3 form", "\x1bOA\x1bOB\x1bOC\x1bOD", {scan(72), scan(80), scan(77), scan(75)}},
      {"Home in all forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {scan(71), scan(71), scan(71), scan(71)}},
      {"End in all forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {scan(79), scan(79), scan(79), scan(79)}},
      {"Ins Del PgUp PgDn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {scan(82), scan(83), scan(73), scan(81)}},
      {"keypad 5", "\x1b[E\x1bOE\x1bOu\x1b[G", {scan(76), scan(76), scan(76), scan(76)}},
      {"F1-F4, SS3 form", "\x1bOP\x1bOQ\x1bOR\x1bOS", {scan(59), scan(60), scan(61), scan(62)}},
      {"F1-F5, VT form",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {scan(59), scan(60), scan(61), scan(62), scan(63)}},
      {"F1-F5, Linux console",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {scan(59), scan(60), scan(61), scan(62), scan(63)}},
      {"F6-F12",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {scan(64), scan(65), scan(66), scan(67), scan(68), scan(133), scan(134)}},
      {"modifiers stripped",
       "\x1b[1;5A\x1b[1;2H\x1b[3;5~\x1b[1;3P\x1b[24;6~",
       {scan(72), scan(71), scan(83), scan(59), scan(134)}},
      {"Escape typed just before another key: both keys",
       "\x1bx\x1b\r\x1b"
       "1\x1b\x03",
       {key(27), "x", key(27), "\r", key(27), "1", key(27), key(3)}},
      {"unknown sequences are swallowed",
       "\x1b[200~\x1b[99~\x1b[?1;2c\x1b[12;40R\x1b[>0;1;2c\x1bOz\x1b[[Zq",
       {"q"}},
      {"a runaway sequence is swallowed whole", "\x1b[" + std::string(100, '1') + "~z", {"z"}},
      {"a sequence broken by a control byte", "\x1b[1\r", {"\r"}},
      {"UTF-8 with a code-page-437 glyph",
       "\xc3\xa9\xc2\xbd\xe2\x98\xba\xe2\x96\x91",
       {key(130), key(171), key(1), key(176)}},
      {"UTF-8 without one is dropped", "\xe2\x82\xac\xf0\x9f\x98\x80x", {"x"}},
      {"broken UTF-8 is dropped", "\xc3(\x80\xffy", {"(", "y"}},
      {"Escape twice", "\x1b\x1b", {key(27), key(27)}},
      {"Escape before a sequence", "\x1b\x1b[A", {key(27), scan(72)}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.name;
}

// An Escape may be a key or the start of a sequence, so it is held. The wait counts from the time
// of its feed, 1000: one nanosecond short gives nothing, the exact end gives the key and clears
// the deadline.
TEST(KeyDecoder, LoneEscapeWaitsBriefly) {
  KeyDecoder d;
  d.feed("\x1b", 1000);
  d.advance(1000 + KeyDecoder::kEscapeWaitNs - 1);
  EXPECT_FALSE(d.hasKey());
  ASSERT_TRUE(d.deadline().has_value());
  EXPECT_EQ(*d.deadline(), 1000 + KeyDecoder::kEscapeWaitNs);
  d.advance(1000 + KeyDecoder::kEscapeWaitNs);
  EXPECT_EQ(d.next(), key(27));
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  // Only 5 ms after the Escape, so the wait must be longer than that, or the Escape would come out
  // here as a key and the arrow would be lost.
  d.advance(5'000'000);
  d.feed("[", 6'000'000);
  d.advance(10'000'000);
  d.feed("B", 12'000'000);
  EXPECT_EQ(d.next(), scan(80));
  // A sequence cut short gives nothing, and what follows it still counts.
  d.feed("\x1b[1;", 20'000'000);
  d.advance(20'000'000 + KeyDecoder::kEscapeWaitNs);
  EXPECT_FALSE(d.hasKey());
  // The two UTF-8 bytes of é arrive in separate reads and still join into one key.
  d.feed("\xc3", 50'000'000);
  d.feed("\xa9", 51'000'000);
  EXPECT_EQ(d.next(), key(130));
}

// The start-up probe's answer, come after the probe stopped waiting, is
// dropped once, whichever column it names; a modified F3 of the same shape
// counts again after it.
TEST(KeyDecoder, ALatePositionReportIsNoKey) {
  for (const char* answer : {"\x1b[1;1R", "\x1b[1;2R", "\x1b[1;3R"}) {
    SCOPED_TRACE(answer + 1);
    KeyDecoder d;
    d.expectLatePositionReport();
    d.feed("\x1b[1;", 0);
    // Skips the four bytes already fed, so the report is recognised even when split: only 1R, 2R
    // or 3R is left to come.
    d.feed(answer + 4, 1'000'000);
    d.feed("x\x1b[1;2R", 2'000'000);
    EXPECT_EQ(d.next(), key('x'));
    EXPECT_EQ(d.next(), scan(61));
    EXPECT_FALSE(d.hasKey());
  }
}

TEST(KeyDecoder, HoldsFifteenKeysAndDropsWholeKeysBeyond) {
  KeyDecoder d;
  // A flood: auto-repeated Enter, then arrows, then letters, in one read.
  std::string flood(14, '\r');
  for (int i = 0; i < 50; ++i) flood += "\x1b[A";
  flood += "abc";
  d.feed(flood, 0);
  // Of 67 keys, the 14 Enters and one arrow fill the queue; 49 arrows and three letters are
  // dropped.
  EXPECT_EQ(d.waiting(), 15u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(d.next(), "\r");
  EXPECT_EQ(d.next(), scan(72));
  // Nothing of the dropped sequences is left over as keys.
  EXPECT_EQ(d.next(), std::nullopt);
  // A sequence split across reads while the queue is full is still read to
  // its end, and the key after it comes whole once there is room.
  d.feed(std::string(15, 'q') + "\x1b[", 1'000'000);
  d.feed("B", 2'000'000);
  // The down arrow was completed while the queue was full, so it is lost. Taking one q frees the
  // place that the right arrow then gets, behind the other 14.
  EXPECT_EQ(d.next(), "q");
  d.feed("\x1b[C", 3'000'000);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(d.next(), "q");
  EXPECT_EQ(d.next(), scan(77));
  EXPECT_EQ(d.next(), std::nullopt);
}

TEST(KeyDecoder, Latin1InputWithoutUtf8) {
  // With false each byte is a character by itself; as UTF-8, E9 would open a three-byte sequence.
  KeyDecoder d(false);
  d.feed("\xe9\xa4", 0);
  EXPECT_EQ(d.next(), key(130));      // é
  EXPECT_EQ(d.next(), std::nullopt);  // ¤ has no code
}

TEST(KeyDecoder, ArbitraryBytesNeverStick) {
  // Whatever comes in, a later plain key still comes out.
  std::uint32_t s = 12345;
  // The start value is fixed and s runs on between rounds, so every run feeds the same junk, but
  // the rounds differ. The unsigned product wraps around, as the generator needs.
  for (int round = 0; round < 200; ++round) {
    KeyDecoder d;
    std::string junk;
    for (int i = 0; i < 40; ++i) {
      s = s * 1664525u + 1013904223u;
      junk += static_cast<char>(s >> 24);
    }
    d.feed(junk, 0);
    d.advance(KeyDecoder::kEscapeWaitNs);
    while (d.next()) {
    }
    d.feed("\x1b", 2 * KeyDecoder::kEscapeWaitNs);
    d.advance(3 * KeyDecoder::kEscapeWaitNs);
    d.feed("k", 3 * KeyDecoder::kEscapeWaitNs);
    std::vector<std::string> tail;
    while (auto k = d.next()) tail.push_back(*k);
    ASSERT_FALSE(tail.empty());
    // The Escape fed before k may also be in tail, so only the last key is compared.
    EXPECT_EQ(tail.back(), "k") << "round " << round;
  }
}

}  // namespace
}  // namespace reelix
