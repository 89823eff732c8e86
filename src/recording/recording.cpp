/*
 * Turns the events of a visit into lines of text and back. A line is built by formatEvent and
 * taken apart by parseEvent, field by field from left to right; both use the two name tables, so a
 * change to one side needs the same change on the other. readRecording checks the version line,
 * cuts the rest at line ends, hands the pieces to parseEvent and holds each event against those
 * before it. Malformed text ends in a RecordingError, mostly raised through LineReader, which
 * knows the line number.
 */
#include "recording/recording.h"

#include <array>
#include <charconv>
#include <filesystem>

#include "console/pc_clock.h"

namespace reelix::recording {

namespace {

using Kind = Event::Kind;

// Ends in a blank, so that readRecording can cut it off and find the version number right behind
// it, as in "reelix recording 1".
constexpr std::string_view kMagic = "reelix recording ";
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

struct KindName {
  Kind kind;
  std::string_view name;
};
// Searched by kind when writing and by name when reading. A name must be free of blanks, because
// the reader takes it as one word.
constexpr std::array<KindName, 12> kKinds{{
    {Kind::Start, "start"},
    {Kind::Clock, "clock"},
    {Kind::Wake, "wake"},
    {Kind::Key, "key"},
    {Kind::Stick, "stick"},
    {Kind::Buttons, "buttons"},
    {Kind::Open, "open"},
    {Kind::Read, "read"},
    {Kind::Help, "help"},
    {Kind::Command, "command"},
    {Kind::Refused, "refused"},
    {Kind::End, "end"},
}};

struct FailureName {
  Failure failure;
  std::string_view name;
};
// Outcomes of an Open event other than "ok", the word for no failure, which parseEvent tests
// before it looks here.
constexpr std::array<FailureName, 8> kFailures{{
    {Failure::FileNotFound, "file-not-found"},
    {Failure::PathFileAccessError, "access-error"},
    {Failure::PermissionDenied, "permission-denied"},
    {Failure::TooManyFiles, "too-many-files"},
    {Failure::DiskFull, "disk-full"},
    {Failure::InputPastEndOfFile, "past-end"},
    {Failure::OutOfMemory, "out-of-memory"},
    {Failure::IllegalFunctionCall, "illegal-call"},
}};

std::string_view kindName(Kind k) {
  for (const auto& e : kKinds)
    if (e.kind == k) return e.name;
  return "?";
}

// Fixed width with leading zeros, filled from the right with the lowest four bits at a time:
// hex(10, 2) gives "0a". Bits beyond the given digits are dropped.
std::string hex(std::uint64_t v, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return s;
}

// A text in double quotes: printable ASCII as it is, but for the quote and the
// backslash, and every other byte as \xHH.
std::string quoteText(std::string_view bytes) {
  std::string s = "\"";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (b >= 0x20 && b < 0x7f) {
      s += c;
    } else {
      // A line feed goes out as \x0a, which keeps an event on one line; readRecording cuts the
      // text at raw line feeds.
      s += "\\x" + hex(b, 2);
    }
  }
  return s + "\"";
}

// Takes nanoseconds since midnight, not negative and less than a day: 45296000000005 gives
// "12:34:56.000000005". The fraction is padded to nine digits because LineReader::timeOfDay
// requires a length of 18.
std::string timeOfDayText(std::int64_t tod) {
  auto two = [](std::int64_t v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
  const std::int64_t s = tod / kNsPerSecond;
  std::string frac = std::to_string(tod % kNsPerSecond);
  return two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60) + "." +
         std::string(9 - frac.size(), '0') + frac;
}

std::string_view resultName(CommandRunner::Result r) {
  switch (r) {
    case CommandRunner::Result::Ran:
      return "ran";
    case CommandRunner::Result::OutOfMemory:
      return "out-of-memory";
    case CommandRunner::Result::CannotStart:
      return "cannot-start";
  }
  return "?";
}

// ---------------------------------------------------------------- reading

class LineReader {
 public:
  // Keeps a view, not a copy, so the text must outlive the reader.
  LineReader(std::string_view text, int line) : rest_(text), line_(line) {}

  [[noreturn]] void refuse(const std::string& why) const {
    throw RecordingError("line " + std::to_string(line_) + ": " + why);
  }
  bool atEnd() const { return rest_.empty(); }
  // Called after the last field, so that a line with something extra is refused and not half
  // understood.
  void end() const {
    if (!rest_.empty()) refuse("unexpected \"" + std::string(rest_.substr(0, 20)) + "\"");
  }
  // The next field, up to a blank.
  std::string_view word(const char* what) {
    if (rest_.empty()) refuse(std::string("missing ") + what);
    // The blank is removed along with the word, which leaves the next field at the front: "5 0d"
    // gives "5" and leaves "0d". A second blank in a row makes an empty word, refused below as
    // missing.
    const std::size_t blank = rest_.find(' ');
    std::string_view w = rest_.substr(0, blank);
    rest_.remove_prefix(blank == std::string_view::npos ? rest_.size() : blank + 1);
    if (w.empty()) refuse(std::string("missing ") + what);
    return w;
  }
  std::int64_t number(const char* what, std::int64_t low, std::int64_t high) {
    return numberIn(word(what), what, low, high, 10);
  }
  std::int64_t numberIn(std::string_view w, const char* what, std::int64_t low, std::int64_t high,
                        int base) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, base);
    // The order matters: an empty w already fails in from_chars, so w[0] is not reached. The sign
    // test is needed for "-0", which would pass the range check.
    if (ec != std::errc() || end != w.data() + w.size() || v < low || v > high || w[0] == '-' ||
        w[0] == '+')
      refuse(std::string("bad ") + what + " \"" + std::string(w) + "\"");
    return v;
  }
  // Read apart from numberIn, since a digest may use all 64 bits and would not fit a signed value.
  // All 16 digits are required, leading zeros too, as formatEvent writes them.
  std::uint64_t digest() {
    std::string_view w = word("screen digest");
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, 16);
    if (w.size() != 16 || ec != std::errc() || end != w.data() + w.size())
      refuse("bad screen digest \"" + std::string(w) + "\"");
    return v;
  }
  // Seconds with nine decimals.
  std::int64_t seconds() {
    std::string_view w = word("time");
    const std::size_t dot = w.find('.');
    // The dot and nine digits make ten characters: in "12.500000000" the size is 12 and the dot
    // stands at 2. With fewer digits the fraction would be read at the wrong scale.
    if (dot == std::string_view::npos || w.size() - dot != 10) refuse("bad time");
    const std::int64_t whole = numberIn(w.substr(0, dot), "time", 0, 10'000'000, 10);
    const std::int64_t frac = numberIn(w.substr(dot + 1), "time", 0, kNsPerSecond - 1, 10);
    return whole * kNsPerSecond + frac;
  }
  std::int64_t timeOfDay() {
    std::string_view w = word("time of day");
    // The length is tested first, so the places looked at exist. In "12:34:56.000000005" the
    // separators stand at 2, 5 and 8, and the fraction begins at 9.
    if (w.size() != 18 || w[2] != ':' || w[5] != ':' || w[8] != '.') refuse("bad time of day");
    const std::int64_t h = numberIn(w.substr(0, 2), "time of day", 0, 23, 10);
    const std::int64_t m = numberIn(w.substr(3, 2), "time of day", 0, 59, 10);
    const std::int64_t s = numberIn(w.substr(6, 2), "time of day", 0, 59, 10);
    const std::int64_t f = numberIn(w.substr(9), "time of day", 0, kNsPerSecond - 1, 10);
    return ((h * 60 + m) * 60 + s) * kNsPerSecond + f;
  }
  bool isQuoted() const { return !rest_.empty() && rest_[0] == '"'; }
  // Undoes quoteText. Quoted text may hold blanks, so word cannot be used; the closing quote is
  // found by walking over the escapes, since an escaped quote does not end the text.
  std::string text() {
    if (!isQuoted()) refuse("missing quoted text");
    std::string out;
    std::size_t i = 1;
    for (;;) {
      if (i >= rest_.size()) refuse("unterminated text");
      const char c = rest_[i];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        ++i;
        continue;
      }
      if (i + 1 < rest_.size() && (rest_[i + 1] == '\\' || rest_[i + 1] == '"')) {
        out += rest_[i + 1];
        i += 2;
      } else if (i + 3 < rest_.size() && rest_[i + 1] == 'x') {
        out += static_cast<char>(numberIn(rest_.substr(i + 2, 2), "escape", 0, 255, 16));
        i += 4;
      } else {
        refuse("bad escape in text");
      }
    }
    rest_.remove_prefix(i + 1);
    if (!rest_.empty()) {
      // After the closing quote comes the line's end or a blank, which is removed as in word, so
      // that the next field begins at the front.
      if (rest_[0] != ' ') refuse("text runs on after its quote");
      rest_.remove_prefix(1);
    }
    return out;
  }
  // A key: one byte, or a zero byte and a scan code, in hexadecimal.
  std::string keyBytes() {
    std::string_view w = word("key");
    if (w.size() != 2 && w.size() != 4) refuse("bad key \"" + std::string(w) + "\"");
    std::string key;
    for (std::size_t i = 0; i < w.size(); i += 2)
      key += static_cast<char>(numberIn(w.substr(i, 2), "key", 0, 255, 16));
    // So "0d" and "0048" pass, while "4800" is refused.
    if (key.size() == 2 && key[0] != '\0') refuse("bad key \"" + std::string(w) + "\"");
    return key;
  }

 private:
  std::string_view rest_;
  int line_;
};

// Takes the fields in the order in which formatEvent writes them. Fields that belong to other
// kinds keep the defaults of Event.
Event parseEvent(std::string_view text, int line) {
  LineReader r(text, line);
  Event e;
  e.line = line;
  e.time = r.seconds();
  const std::string_view name = r.word("event");
  bool known = false;
  for (const auto& k : kKinds)
    if (k.name == name) {
      e.kind = k.kind;
      known = true;
    }
  if (!known) r.refuse("unknown event \"" + std::string(name) + "\"");
  auto failureOf = [&](std::string_view w) -> std::optional<Failure> {
    if (w == "ok") return std::nullopt;
    for (const auto& f : kFailures)
      if (f.name == w) return f.failure;
    r.refuse("bad outcome \"" + std::string(w) + "\"");
  };
  switch (e.kind) {
    case Kind::Start: {
      e.tod = r.timeOfDay();
      const std::string_view console = r.word("console");
      if (console != "interactive" && console != "redirected") r.refuse("bad console");
      e.interactive = console == "interactive";
      break;
    }
    case Kind::Clock:
      e.tod = r.timeOfDay();
      break;
    case Kind::Wake:
      break;
    case Kind::Key:
      e.n = static_cast<int>(r.number("count", 1, 1'000'000));
      e.bytes = r.keyBytes();
      e.digest = r.digest();
      break;
    case Kind::Stick: {
      e.n = static_cast<int>(r.number("count", 1, 1'000'000));
      const std::string_view v = r.word("reading");
      // A "-" leaves e.stick empty, which is distinct from a reading of 0.
      if (v != "-") e.stick = static_cast<int>(r.numberIn(v, "reading", 0, 255, 10));
      const std::string_view more = r.word("more or last");
      if (more != "more" && more != "last") r.refuse("bad stick readings waiting");
      e.more = more == "more";
      e.digest = r.digest();
      break;
    }
    case Kind::Buttons:
      e.n = static_cast<int>(r.number("count", 1, 1'000'000));
      e.buttons.pressed =
          static_cast<std::uint8_t>(r.numberIn(r.word("buttons"), "buttons", 0, 15, 16));
      e.buttons.held =
          static_cast<std::uint8_t>(r.numberIn(r.word("buttons"), "buttons", 0, 15, 16));
      e.digest = r.digest();
      break;
    case Kind::Open: {
      e.name = r.text();
      const std::string_view mode = r.word("mode");
      if (mode != "input" && mode != "output") r.refuse("bad mode");
      e.mode = mode == "input" ? FileMode::Input : FileMode::Output;
      e.failure = failureOf(r.word("outcome"));
      break;
    }
    case Kind::Read:
      e.name = r.text();
      // Quotes tell data from the bare word: "" is the end of the file, while wait means that
      // nothing had come yet. A file that holds the text wait is written in quotes and so not
      // mistaken for it.
      if (r.isQuoted()) {
        e.bytes = r.text();
      } else if (r.word("bytes") == "wait") {
        e.nothingYet = true;
      } else {
        r.refuse("bad read");
      }
      break;
    case Kind::Help:
      if (r.isQuoted()) {
        e.bytes = r.text();
      } else {
        const std::string_view w = r.word("document");
        if (w != "missing" && w != "denied") r.refuse("bad help document");
        e.unreadable = true;
        e.missing = w == "missing";
      }
      break;
    case Kind::Command:
      e.bytes = r.text();
      break;
    case Kind::Refused: {
      const std::string_view w = r.word("outcome");
      if (w == "out-of-memory") {
        e.result = CommandRunner::Result::OutOfMemory;
      } else if (w == "cannot-start") {
        e.result = CommandRunner::Result::CannotStart;
      } else {
        r.refuse("bad outcome \"" + std::string(w) + "\"");
      }
      break;
    }
    case Kind::End:
      e.status = static_cast<int>(r.number("status", 0, 255));
      e.digest = r.digest();
      break;
  }
  r.end();
  return e;
}

}  // namespace

std::uint64_t screenDigest(const CellScreen& screen, CursorState cursor) {
  // 64-bit FNV-1a over each cell's character and attribute, row by row, then
  // the cursor's row, column and whether it shows.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // The bytes and their order are part of the format: a change here would make the digests in
  // existing recordings fail to match in a replay.
  auto add = [&](std::uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ULL;
  };
  for (int row = 1; row <= CellScreen::kRows; ++row)
    for (int col = 1; col <= CellScreen::kCols; ++col) {
      add(screen.at(row, col).ch);
      add(screen.at(row, col).attr);
    }
  add(static_cast<std::uint8_t>(cursor.row));
  add(static_cast<std::uint8_t>(cursor.col));
  add(cursor.visible ? 1 : 0);
  return h;
}

std::string nameInFolder(const std::string& name) {
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string() + "/";
  // The slash at the end of folder keeps "/play2/x" from counting as inside "/play". The size test
  // makes sure that something is left after the cut: "/play/a/b" becomes "a/b".
  if (!error && name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0)
    return name.substr(folder.size());
  return name;
}

// to_string drops leading zeros, so they are put back: 1500000000 gives "1.500000000" and 5 gives
// "0.000000005". The time must not be negative, or the remainder would carry a minus sign into the
// fraction.
std::string secondsText(std::int64_t ns) {
  std::string frac = std::to_string(ns % kNsPerSecond);
  return std::to_string(ns / kNsPerSecond) + "." + std::string(9 - frac.size(), '0') + frac;
}

// The start of tick 1 serves as the length of a tick, and the division rounds down to the tick
// under way.
std::int64_t tickOf(std::int64_t ns) {
  return ns / pcclock::tickStartNs(1);
}

std::string versionLine() {
  return std::string(kMagic) + std::to_string(kVersion);
}

std::string formatEvent(const Event& e) {
  std::string s = secondsText(e.time) + " " + std::string(kindName(e.kind));
  auto field = [&](std::string_view f) {
    s += ' ';
    s += f;
  };
  auto digest = [&] { field(hex(e.digest, 16)); };
  switch (e.kind) {
    case Kind::Start:
      field(timeOfDayText(e.tod));
      field(e.interactive ? "interactive" : "redirected");
      break;
    case Kind::Clock:
      field(timeOfDayText(e.tod));
      break;
    case Kind::Wake:
      break;
    case Kind::Key: {
      field(std::to_string(e.n));
      std::string k;
      // Two digits a byte, so a one-byte key gives two characters and a two-byte key four, the
      // lengths keyBytes accepts.
      for (char c : e.bytes) k += hex(static_cast<unsigned char>(c), 2);
      field(k);
      digest();
      break;
    }
    case Kind::Stick:
      field(std::to_string(e.n));
      field(e.stick ? std::to_string(*e.stick) : "-");
      field(e.more ? "more" : "last");
      digest();
      break;
    case Kind::Buttons:
      field(std::to_string(e.n));
      field(hex(e.buttons.pressed, 1));
      field(hex(e.buttons.held, 1));
      digest();
      break;
    case Kind::Open: {
      field(quoteText(e.name));
      field(e.mode == FileMode::Input ? "input" : "output");
      std::string_view outcome = "ok";
      for (const auto& f : kFailures)
        if (e.failure && f.failure == *e.failure) outcome = f.name;
      field(outcome);
      break;
    }
    case Kind::Read:
      field(quoteText(e.name));
      field(e.nothingYet ? "wait" : quoteText(e.bytes));
      break;
    case Kind::Help:
      field(e.unreadable ? (e.missing ? "missing" : "denied") : quoteText(e.bytes));
      break;
    case Kind::Command:
      field(quoteText(e.bytes));
      break;
    case Kind::Refused:
      field(resultName(e.result));
      break;
    case Kind::End:
      field(std::to_string(e.status));
      digest();
      break;
  }
  return s;
}

// Returns a recording whose first event is Start, whose times do not go back and whose End, if
// any, is the last event; otherwise it throws. Replayer counts on the Start, since it takes the
// time of day from the front event.
Recording readRecording(std::string_view text) {
  Recording rec;
  const std::size_t firstEnd = text.find('\n');
  const std::string_view first = text.substr(0, firstEnd);
  // The first line needs its line end too; without one, the version number itself may be cut
  // short.
  if (first.substr(0, kMagic.size()) != kMagic || firstEnd == std::string_view::npos)
    throw RecordingError("line 1: not a recording of reelix (it begins \"" + versionLine() + "\")");
  LineReader head(first.substr(kMagic.size()), 1);
  rec.version = static_cast<int>(head.number("version", 1, 1'000'000));
  head.end();
  // Tested before the events are read, so that a later recording is named as such and not refused
  // over a line this parser does not know.
  if (rec.version > kVersion)
    throw RecordingError("a recording of version " + std::to_string(rec.version) +
                         ", newer than this reelix's version " + std::to_string(kVersion) +
                         ": it needs a later reelix");
  text.remove_prefix(firstEnd + 1);
  int line = 1;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      // Cut off while it was written: the last whole event is the one before.
      rec.cutOff = true;
      break;
    }
    const std::string_view body = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Tested before parsing, so a whole line after the end gets this message whether or not it is
    // well formed.
    if (rec.complete()) LineReader("", line).refuse("an event after the end");
    Event e = parseEvent(body, line);
    if (rec.events.empty() && e.kind != Kind::Start)
      LineReader("", line).refuse("the first event is not the start");
    if (!rec.events.empty() && e.kind == Kind::Start) LineReader("", line).refuse("a second start");
    // Equal times are allowed, since several events can fall on the same moment, such as a key and
    // the opening of a file.
    if (!rec.events.empty() && e.time < rec.events.back().time)
      LineReader("", line).refuse("time goes back");
    rec.events.push_back(std::move(e));
  }
  if (rec.events.empty()) throw RecordingError("the recording holds no visit");
  return rec;
}

}  // namespace reelix::recording
