/*
 * Writes and reads 16-bit samples through libsndfile, turning each reported failure into an
 * exception that names the path. SoundFile owns the handle, so it is released when an exception
 * leaves either function. Writing also closes explicitly, because a destructor could not report
 * that error.
 */
#include "platform/wav_file.h"

#include <sndfile.h>

#include <stdexcept>

namespace xmas {

namespace {

// Closes the file on every path out.
class SoundFile {
 public:
  SoundFile(const std::string& path, int mode, SF_INFO& info)
      : file_(sf_open(path.c_str(), mode, &info)) {}
  ~SoundFile() {
    if (file_) sf_close(file_);
  }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;
  SNDFILE* get() const { return file_; }
  // Closes now, so that a failing final write is reported.
  int close() {
    const int status = sf_close(file_);
    // Cleared so that the destructor does not close the handle a second time.
    file_ = nullptr;
    return status;
  }

 private:
  SNDFILE* file_;
};

// With a null file, sf_strerror describes the last failed open, which is why the open checks pass
// nullptr.
[[noreturn]] void fail(const std::string& what, const std::string& path, SNDFILE* file) {
  throw std::runtime_error(what + " " + path + ": " + sf_strerror(file));
}

}  // namespace

void writeWavMono16(const std::string& path, int sampleRate, std::span<const int16_t> samples) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SoundFile file(path, SFM_WRITE, info);
  if (!file.get()) fail("cannot write", path, nullptr);
  const auto count = static_cast<sf_count_t>(samples.size());
  if (sf_write_short(file.get(), samples.data(), count) != count)
    fail("cannot write", path, file.get());
  // The handle is gone by now, so the message carries fixed text instead of sf_strerror.
  if (file.close() != 0) throw std::runtime_error("cannot write " + path + ": close failed");
}

WavSound readWav16(const std::string& path) {
  SF_INFO info{};
  SoundFile file(path, SFM_READ, info);
  if (!file.get()) fail("cannot read", path, nullptr);
  WavSound sound;
  sound.sampleRate = info.samplerate;
  sound.channels = info.channels;
  // A frame holds one sample per channel: 100 stereo frames need 200 elements.
  sound.samples.resize(static_cast<size_t>(info.frames * info.channels));
  const auto count = static_cast<sf_count_t>(sound.samples.size());
  // Reading fewer samples than the header promised counts as a failure.
  if (sf_read_short(file.get(), sound.samples.data(), count) != count)
    fail("cannot read", path, file.get());
  return sound;
}

}  // namespace xmas
