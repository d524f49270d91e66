#pragma once
// The PC speaker a host sounds: the square-wave tone generator and its connection.

#include <cstdint>

namespace xmas {

class HostSpeaker {
 public:
  // Frequency 1193180 / divisor while connected.
  virtual void setToneDivisor(uint16_t divisor) = 0;
  virtual void connectSpeaker(bool connected) = 0;

 protected:
  ~HostSpeaker() = default;
};

}  // namespace xmas
