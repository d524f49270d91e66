/*
 * Writes and reads WAV files through libsndfile. On the way out, WavStream opens libsndfile on the
 * descriptor of an OutputFile, each write goes straight to it, and finish() closes the sound
 * before committing the file. On the way in, readWav16 loads the whole file at once and refuses a
 * short read.
 */
#include "io/wav_file.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "io/output_file.h"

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
    file_ = nullptr;
    return status;
  }

 private:
  SNDFILE* file_;
};

[[noreturn]] void fail(const std::string& what, const std::string& path, SNDFILE* file) {
  throw InputFileError(what + " " + path + ": " + sf_strerror(file), false);
}

}  // namespace

struct WavStream::State {
  OutputFile file;
  SNDFILE* sound = nullptr;
  explicit State(const std::string& path) : file(path) {}
  // Runs before the members are destroyed, so libsndfile finishes with the descriptor while file
  // still exists.
  ~State() {
    if (sound != nullptr) sf_close(sound);
  }
  [[noreturn]] void fail(int error) const {
    // libsndfile keeps errno from the failing write; its own message is the fallback.
    throw OutputError("cannot write " + file.shownName() + ": " +
                      (error != 0 ? std::strerror(error) : sf_strerror(sound)));
  }
};

WavStream::WavStream(const std::string& path, int sampleRate)
    : state_(std::make_unique<State>(path)) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // Cleared so that fail() can't report a stale errno; 0 selects libsndfile's message.
  errno = 0;
  // SF_FALSE leaves the descriptor open at sf_close, since the OutputFile owns it.
  state_->sound = sf_open_fd(::fileno(state_->file.stream()), SFM_WRITE, &info, SF_FALSE);
  if (state_->sound == nullptr) state_->fail(errno);
  sf_command(state_->sound, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
}

WavStream::~WavStream() = default;

void WavStream::write(std::span<const int16_t> samples) {
  if (samples.empty()) return;
  const auto count = static_cast<sf_count_t>(samples.size());
  errno = 0;
  if (state_->sound == nullptr || sf_write_short(state_->sound, samples.data(), count) != count)
    state_->fail(errno);
}

void WavStream::finish() {
  errno = 0;
  SNDFILE* sound = state_->sound;
  // Cleared before closing, so ~State can't close it again if fail() throws; a later non-empty
  // write() or second finish() then throws.
  state_->sound = nullptr;
  if (sound == nullptr || sf_close(sound) != 0) state_->fail(errno);
  state_->file.commit();
}

WavSound readWav16(const std::string& path) {
  SF_INFO info{};
  SoundFile file(path, SFM_READ, info);
  if (!file.get()) fail("cannot read", path, nullptr);
  WavSound sound;
  sound.sampleRate = info.samplerate;
  sound.channels = info.channels;
  sound.samples.resize(static_cast<size_t>(info.frames * info.channels));
  const auto count = static_cast<sf_count_t>(sound.samples.size());
  // Counts single samples, not frames: 100 stereo frames make 200.
  if (sf_read_short(file.get(), sound.samples.data(), count) != count)
    fail("cannot read", path, file.get());
  return sound;
}

}  // namespace xmas
