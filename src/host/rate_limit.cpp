/*
 * Limits uploads with a sliding window: each client block keeps the times of its accepted uploads,
 * and another passes only while fewer than the limit lie within the last hour.
 */
#include "host/rate_limit.h"

#include <arpa/inet.h>

#include <cstdio>

namespace xmas::host {

namespace {
constexpr int64_t HOUR_SECONDS = 3600;
}

std::string clientBlock(std::string_view address) {
  const std::string text(address);
  unsigned char bytes[16];
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    char out[40];
    std::snprintf(out, sizeof out, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    return out;
  }
  return text;
}

int64_t UploadLimit::take(const std::string& block, int64_t now) {
  std::lock_guard lock(mutex_);
  if (now - lastSweep_ > HOUR_SECONDS) {  // forget the clients of an hour ago
    for (auto it = recent_.begin(); it != recent_.end();) {
      while (!it->second.empty() && it->second.front() <= now - HOUR_SECONDS)
        it->second.pop_front();
      it = it->second.empty() ? recent_.erase(it) : std::next(it);
    }
    lastSweep_ = now;
  }
  auto& times = recent_[block];
  while (!times.empty() && times.front() <= now - HOUR_SECONDS) times.pop_front();
  // With a limit of 2 and uploads at 100 and 200, a call at 300 returns 100 + 3600 - 300 = 3400. A
  // refusal is not recorded, so retrying does not lengthen the wait.
  if (static_cast<int>(times.size()) >= perHour_)
    return perHour_ <= 0 ? HOUR_SECONDS : times.front() + HOUR_SECONDS - now;
  times.push_back(now);
  return 0;
}

}  // namespace xmas::host
