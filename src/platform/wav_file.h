#pragma once
// Mono 16-bit WAV files, for the headless speaker output and the tests. Failures throw
// std::runtime_error naming the file and the cause.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xmas {

void writeWavMono16(const std::string& path, int sampleRate, std::span<const int16_t> samples);

struct WavSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved when channels > 1
};

WavSound readWav16(const std::string& path);

}  // namespace xmas
