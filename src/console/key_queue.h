// The keys pressed and not yet taken, oldest first, as every host keeps them.
// Like the PC's keyboard buffer it holds 15 keys: a key that comes while 15
// wait is dropped, without a sound (a bell for every auto-repeated key would
// only be noise). So a keyboard drain of 26 reads always empties it, and no
// flood of input can grow it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace reelix {

class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 15;

  // Adds a whole key; false when it was dropped because the queue is full.
  bool push(std::string key) {
    if (count_ == kCapacity) return false;
    keys_[(head_ + count_) % kCapacity] = std::move(key);
    ++count_;
    return true;
  }
  // The oldest key, taken out of the queue.
  std::optional<std::string> pop() {
    if (count_ == 0) return std::nullopt;
    std::string k = std::move(keys_[head_]);
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return k;
  }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  std::array<std::string, kCapacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace reelix
