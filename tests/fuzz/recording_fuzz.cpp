// The recording's reader on arbitrary bytes: it refuses or reads, never
// crashes, and every event it reads is written back as a line it reads alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "recording/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace reelix::recording;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Recording rec;
  try {
    rec = readRecording(text);
  } catch (const RecordingError&) {
    return 0;
  }
  std::string again = versionLine() + "\n";
  for (const Event& e : rec.events) again += formatEvent(e) + "\n";
  const Recording back = readRecording(again);
  if (back.events.size() != rec.events.size()) std::abort();
  for (std::size_t i = 0; i < rec.events.size(); ++i)
    if (formatEvent(back.events[i]) != formatEvent(rec.events[i])) std::abort();
  return 0;
}
