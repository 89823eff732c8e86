// The terminal key decoder on arbitrary bytes: every key it gives is a PC key
// (one character, or code 0 and a scan code), and how the bytes are split
// into reads does not change the keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/key_decoder.h"

namespace {

constexpr std::int64_t kLater = 10'000'000'000;

std::vector<std::string> drain(reelix::KeyDecoder& d) {
  std::vector<std::string> keys;
  while (auto k = d.next()) {
    if (k->empty() || k->size() > 2 || (k->size() == 2 && (*k)[0] != '\0')) std::abort();
    keys.push_back(*k);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the input encoding and where the bytes are split.
  const bool utf8 = data[0] & 1;
  const unsigned split = data[0] >> 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // All at once: the queue keeps at most 15 keys and drops the rest whole.
  reelix::KeyDecoder flooded(utf8);
  flooded.feed(bytes, 0);
  if (flooded.waiting() > reelix::KeyQueue::kCapacity) std::abort();
  drain(flooded);
  flooded.advance(kLater);
  if (flooded.deadline()) std::abort();
  drain(flooded);

  // In reads of 14 bytes, which give at most 15 keys (a byte gives at most one,
  // and an Escape held back from the read before one more), so none is dropped.
  reelix::KeyDecoder whole(utf8);
  std::vector<std::string> keysWhole;
  for (std::size_t at = 0; at < bytes.size(); at += 14) {
    whole.feed(bytes.substr(at, 14), 0);
    for (auto& k : drain(whole)) keysWhole.push_back(k);
  }
  whole.advance(kLater);
  if (whole.deadline()) std::abort();
  for (auto& k : drain(whole)) keysWhole.push_back(k);

  // In pieces, read at the same moment, taking keys as they come.
  reelix::KeyDecoder pieces(utf8);
  std::vector<std::string> keysPieces;
  const std::size_t step = split % 7 + 1;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    pieces.feed(bytes.substr(at, step), 0);
    pieces.advance(0);
    for (auto& k : drain(pieces)) keysPieces.push_back(k);
  }
  pieces.advance(kLater);
  if (pieces.deadline()) std::abort();
  for (auto& k : drain(pieces)) keysPieces.push_back(k);

  if (keysWhole != keysPieces) std::abort();
  return 0;
}
