#pragma once
// The keys a host has received and the card has not read yet, oldest first, as the PC's
// keyboard buffer holds them: each one character code, or 0 and a scan code (pc_keys.h).

#include <deque>
#include <string>
#include <utility>

namespace xmas {

class KeyQueue {
 public:
  void push(std::string key) { keys_.push_back(std::move(key)); }
  // The oldest key, taken out; "" when none is waiting.
  std::string take() {
    if (keys_.empty()) return "";
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  bool empty() const { return keys_.empty(); }

 private:
  std::deque<std::string> keys_;
};

}  // namespace xmas
