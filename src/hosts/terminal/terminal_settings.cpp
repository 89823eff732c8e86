#include "hosts/terminal/terminal_settings.h"

#include <langinfo.h>
#include <term.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/settings_table.h"

// term.h defines macros named after every capability; keep them out of the way.
#undef lines
#undef columns
#undef bell

namespace reelix {
namespace {

std::string capString(const char* name) {
  char* s = ::tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

bool contains(const char* s, const char* what) {
  if (s == nullptr) return false;
  std::string lower(s);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find(what) != std::string::npos;
}

}  // namespace

TerminalSettings readSettings(int fd) {
  TerminalSettings s;
  const char* term = std::getenv("TERM");
  s.caps.utf8 = localeIsUtf8();
  s.caps.blink = blinkModeFrom(std::getenv("REELIX_BLINK"));
  s.caps.linuxConsole = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  int err = 0;
  std::string smcup = "\x1b[?1049h", rmcup = "\x1b[?1049l";
  std::string rmam = "\x1b[?7l", smam = "\x1b[?7h";
  bool rgb = false;
  if (term != nullptr && *term != '\0' && ::setupterm(nullptr, fd, &err) == 0) {
    int colours = ::tigetnum(const_cast<char*>("colors"));
    s.caps.colours = colours < 0 ? 0 : colours;
    s.caps.backColourErase = ::tigetflag(const_cast<char*>("bce")) > 0;
    s.caps.eraseChars = !capString("ech").empty();
    // The single-step moves the writer uses as they are, where the description
    // names them so.
    s.caps.lineFeedDown = capString("cud1") == "\n";
    s.caps.backspaceLeft = capString("cub1") == "\b";
    smcup = capString("smcup");
    rmcup = capString("rmcup");
    rmam = capString("rmam");
    smam = capString("smam");
    if (auto v = capString("civis"); !v.empty()) s.caps.hideCursor = v;
    if (auto v = capString("cnorm"); !v.empty()) s.caps.showCursor = v;
    if (auto v = capString("clear"); !v.empty()) s.caps.clear = v;
    if (auto v = capString("bel"); !v.empty()) s.bell = v;
    if (!capString("Sync").empty()) s.caps.synchronized = true;
    // RGB is a flag in most descriptions, a number or a string in a few.
    rgb = ::tigetflag(const_cast<char*>("RGB")) > 0 || ::tigetnum(const_cast<char*>("RGB")) > 0 ||
          !capString("RGB").empty();
    // The description's padding marks ("$<5>") mean nothing to a terminal
    // emulator; drop them.
    for (std::string* str : {&smcup, &rmcup, &rmam, &smam, &s.caps.hideCursor, &s.caps.showCursor,
                             &s.caps.clear, &s.bell}) {
      std::size_t p;
      while ((p = str->find("$<")) != std::string::npos) {
        std::size_t e = str->find('>', p);
        if (e == std::string::npos) break;
        str->erase(p, e - p + 1);
      }
    }
  }
  s.caps.trueColour = trueColourFrom(std::getenv("REELIX_COLOURS"), std::getenv("COLORTERM"), rgb);
  // NO_COLOR, set and not empty: drawn as on a terminal without colours.
  if (const char* v = std::getenv("NO_COLOR"); v != nullptr && *v != '\0') s.caps.colours = 0;
  s.alternate = smcup;
  s.enter = smcup + s.caps.hideCursor + rmam;
  // Without an alternate screen (the Linux console) the game's screen is
  // cleared on the way out instead.
  if (rmcup.empty()) rmcup = s.caps.clear;
  s.leave = "\x1b[?2026l\x1b[0m" + s.caps.showCursor + smam + rmcup;
  if (!s.caps.synchronized) s.leave.erase(0, 8);
  return s;
}

bool trueColourFrom(const char* reelixColours, const char* colorTerm, bool rgbCapability) {
  if (checkSetting("REELIX_COLOURS", reelixColours).value == "terminal") return false;
  if (colorTerm != nullptr &&
      (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
    return true;
  }
  return rgbCapability;
}

BlinkMode blinkModeFrom(const char* value) {
  const std::string v = checkSetting("REELIX_BLINK", value).value;
  if (v == "terminal") return BlinkMode::Terminal;
  if (v == "none") return BlinkMode::None;
  return BlinkMode::Software;
}

bool localeIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = ::nl_langinfo(CODESET);
  return contains(codeset, "utf-8") || contains(codeset, "utf8");
}

}  // namespace reelix
