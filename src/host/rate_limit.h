#pragma once
// Uploads per client address and hour, counted in this process's memory (several processes
// each count their own). An IPv6 client counts per /64, the block one subscriber is given.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace xmas::host {

// The key a client is counted under: an IPv4 address as it is, an IPv6 one as its first 64
// bits; the text as given when it is neither.
std::string clientBlock(std::string_view address);

class UploadLimit {
 public:
  explicit UploadLimit(int perHour) : perHour_(perHour) {}
  // Counts an upload at `nowSeconds`; 0 when it may go ahead, else the seconds until one may.
  int64_t take(const std::string& block, int64_t nowSeconds);

 private:
  int perHour_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<int64_t>> recent_;
  int64_t lastSweep_ = 0;
};

}  // namespace xmas::host
