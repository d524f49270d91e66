#pragma once
// Mono 16-bit WAV files, for the headless speaker output and the tests. A file that cannot
// be read throws InputFileError naming the file and the cause.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace xmas {

// A mono 16-bit WAV written as the samples come, under a temporary name until finish() renames
// it into place. The header is rewritten after every write, so that the file is a true WAV of
// what it holds at every moment. Failures throw OutputError naming the file and the reason;
// a file never finished is removed.
class WavStream {
 public:
  WavStream(const std::string& path, int sampleRate);
  ~WavStream();
  WavStream(const WavStream&) = delete;
  WavStream& operator=(const WavStream&) = delete;

  void write(std::span<const int16_t> samples);
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct WavSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved when channels > 1
};

WavSound readWav16(const std::string& path);

}  // namespace xmas
