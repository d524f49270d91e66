#include "capture/video/video_encoder.h"

#include "capture/video/yuv_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "io/output_file.h"
#include "machine/speaker_synth.h"
#include "present/video_frame.h"

namespace xmas {

namespace {

constexpr int SAMPLE_RATE = AUDIO_SAMPLE_RATE;
constexpr int KEYFRAME_SECONDS = 10;

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string sizeText(std::uintmax_t bytes) {
  char text[32];
  if (bytes >= 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
  }
  return text;
}

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

}  // namespace

struct VideoEncoder::Impl {
  VideoSettings settings;
  OutputFile file;
  AVFormatContext* format = nullptr;
  CodecContext video, audio;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  Frame picture;  // yuv420p
  Frame sound;    // one audio frame in the encoder's sample format
  Packet packet{av_packet_alloc()};
  bool headerWritten = false;

  std::optional<VideoFrame> frame;  // the page scaled into the video's frame
  std::optional<YuvConverter> toYuv;
  int64_t frames = 0;

  std::vector<int16_t> pendingSamples;
  int64_t samples = 0;  // sent to the encoder

  explicit Impl(const VideoSettings& s) : settings(s), file(s.path) {}

  // The encoders and the file work on a thread of their own, so that the next picture is made
  // while the last one is coded; a few frames wait for it at most.
  struct Job {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;  // a reference of its own; null ends the stream
  };
  static constexpr size_t MOST_WAITING = 4;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool stopping = false;
  bool discarding = false;  // ended without finish(): what waits is dropped
  std::exception_ptr failure;
  std::thread worker;

  ~Impl() {
    stopWorker(true);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // libav* cannot do what the video needs (open an encoder with these settings, make a
  // stream, encode): this machine's libraries lack it, which no option of the run can mend.
  [[noreturn]] void fail(const std::string& what, int code) const {
    throw MissingSupport("video " + settings.path.string() + ": " + what + ": " + avError(code));
  }

  // This libavcodec was built without the encoder: no fault of the run's, nor of the card's.
  [[noreturn]] void missing(const char* encoder) const {
    throw MissingSupport("video " + settings.path.string() + ": this libavcodec has no " + encoder +
                         " encoder");
  }

  void check(int code, const char* what) const {
    if (code < 0) fail(what, code);
  }

  void open() {
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are not the card's to print
    const bool mp4 = isMp4Name(settings.path);
    check(avformat_alloc_output_context2(&format, nullptr, mp4 ? "mp4" : "webm", nullptr),
          "the container");
    openVideo(mp4 ? "libx264" : "libvpx-vp9");
    openAudio(mp4 ? "aac" : "libopus");
    // By name, with the file protocol spelled out so that no part of the name can choose
    // another one.
    const std::string url = "file:" + file.writtenPath().string();
    format->url = av_strdup(url.c_str());  // the faststart pass reopens the file by it
    if (!format->url) fail("the file name", AVERROR(ENOMEM));
    const int opened = avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) throw OutputError("cannot write " + file.shownName() + ": " + avError(opened));
    AVDictionary* options = nullptr;
    if (mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(format, &options);
    av_dict_free(&options);
    if (header < 0) throw OutputError("cannot write " + file.shownName() + ": " + avError(header));
    headerWritten = true;
    worker = std::thread([this] { work(); });
  }

  // What each quality asks of the encoders, tuned on photo cards: a dithered picture whose
  // dots are the detail to keep, standing still under small moving flakes. The keyframes
  // every ten seconds are where most of the bytes go.
  void setEncoding(AVCodecContext* c, bool h264, AVDictionary** options) const {
    const auto q = static_cast<size_t>(settings.quality);
    if (h264) {
      // Fast motion search is enough for flakes, and the animation tuning keeps the edges of
      // the lettering and the dots clean.
      constexpr std::array<const char*, 3> CRF = {"26", "23", "20"};
      av_dict_set(options, "preset", "veryfast", 0);
      av_dict_set(options, "tune", "animation", 0);
      av_dict_set(options, "crf", CRF[q], 0);
      av_dict_set(options, "profile", "high", 0);
      // A flake uncovers dots it hid a few frames ago: with three pictures to copy from
      // instead of one they are found there rather than coded again (an eighth fewer bytes).
      c->refs = 3;
    } else {
      // The real-time mode at its fastest, on every core through tiles and rows: the good
      // mode made files no smaller for six times the time.
      // Three steps coarser than the H.264 ones would suggest: the luma that keeps the dots'
      // colours is detail VP9's fastest mode pays more for than x264 does.
      constexpr std::array<const char*, 3> CRF = {"53", "47", "41"};
      av_dict_set(options, "deadline", "realtime", 0);
      av_dict_set(options, "cpu-used", "8", 0);
      av_dict_set(options, "crf", CRF[q], 0);
      av_dict_set(options, "b", "0", 0);
      av_dict_set(options, "lag-in-frames", "0", 0);
      av_dict_set(options, "row-mt", "1", 0);
      av_dict_set(options, "tile-columns", "2", 0);
      av_dict_set(options, "tile-rows", "2", 0);
      c->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    }
  }

  void openVideo(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) missing(name);
    video.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = video.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, settings.framesPerSecond};
    c->framerate = {settings.framesPerSecond, 1};
    c->gop_size = KEYFRAME_SECONDS * settings.framesPerSecond;
    c->sample_aspect_ratio = {1, 1};
    // The page's colours through the studio-range BT.601 matrix of YuvConverter, said so in
    // the stream so that players read them back the same way.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    // Each colour sample is the mean of its 2 x 2, so it stands at their centre; H.264's
    // default, level with the left column, would have a player that interpolates move the
    // colour half a pixel off the dots.
    c->chroma_sample_location = AVCHROMA_LOC_CENTER;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    setEncoding(c, codec->id == AV_CODEC_ID_H264, &options);
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    check(opened, "opening the video encoder");
    videoStream = avformat_new_stream(format, nullptr);
    if (!videoStream) fail("a video stream", AVERROR(ENOMEM));
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;
    videoStream->sample_aspect_ratio = c->sample_aspect_ratio;
    check(avcodec_parameters_from_context(videoStream->codecpar, c), "the video stream");

    picture.reset(av_frame_alloc());
    picture->format = c->pix_fmt;
    picture->width = c->width;
    picture->height = c->height;
    check(av_frame_get_buffer(picture.get(), 0), "a picture");
    frame.emplace(c->width, c->height);
    toYuv.emplace(c->width, c->height);
  }

  void openAudio(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) missing(name);
    audio.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = audio.get();
    c->sample_rate = SAMPLE_RATE;
    c->time_base = {1, SAMPLE_RATE};
    const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    check(av_channel_layout_copy(&c->ch_layout, &mono), "the channel layout");
    c->sample_fmt = codec->id == AV_CODEC_ID_AAC ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    c->bit_rate = codec->id == AV_CODEC_ID_AAC ? 128000 : 96000;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), "opening the audio encoder");
    audioStream = avformat_new_stream(format, nullptr);
    if (!audioStream) fail("an audio stream", AVERROR(ENOMEM));
    audioStream->time_base = c->time_base;
    check(avcodec_parameters_from_context(audioStream->codecpar, c), "the audio stream");

    sound.reset(av_frame_alloc());
    sound->format = c->sample_fmt;
    sound->sample_rate = SAMPLE_RATE;
    check(av_channel_layout_copy(&sound->ch_layout, &mono), "the channel layout");
    sound->nb_samples = c->frame_size;
    check(av_frame_get_buffer(sound.get(), 0), "a sound frame");
  }

  void work() {
    for (;;) {
      Job job;
      bool skip = false;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;
        job = jobs.front();
        jobs.pop_front();
        skip = failure != nullptr || discarding;
      }
      changed.notify_all();
      try {
        if (!skip) encode(job.codec, job.stream, job.frame);
      } catch (...) {
        const std::lock_guard lock(mutex);
        failure = std::current_exception();
      }
      av_frame_free(&job.frame);
    }
  }

  // Hands a reference of the frame (null: the end of the stream) to the worker; throws what
  // the worker failed with, if it did.
  void queue(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    AVFrame* reference = nullptr;
    if (frame && !(reference = av_frame_clone(frame))) fail("a frame", AVERROR(ENOMEM));
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return jobs.size() < MOST_WAITING || failure; });
    if (failure) {
      av_frame_free(&reference);
      std::rethrow_exception(failure);
    }
    jobs.push_back({codec, stream, reference});
    lock.unlock();
    changed.notify_all();
  }

  // Lets the worker finish what waits (or drop it) and end.
  void stopWorker(bool discard) {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
      discarding = discard;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }

  // Sends a frame (null: the end of the stream) and writes every packet that comes out.
  void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    check(avcodec_send_frame(codec, frame), "encoding");
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      check(got, "encoding");
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(format, packet.get());
      if (written < 0)
        throw OutputError("cannot write " + file.shownName() + ": " + avError(written));
    }
  }

  void convert() {
    check(av_frame_make_writable(picture.get()), "a picture");
    toYuv->convert(frame->pixels(), settings.width,
                   {picture->data[0], picture->data[1], picture->data[2], picture->linesize[0],
                    picture->linesize[1], picture->linesize[2]});
  }

  void addFrame(const DisplayView* view) {
    // An unchanged frame is the picture already converted; the first is converted anyway.
    if (frame->show(view) || frames == 0) convert();
    sendPicture();
  }

  void sendPicture() {
    picture->pts = frames++;
    queue(video.get(), videoStream, picture.get());
  }

  void addSamples(std::span<const int16_t> in) {
    pendingSamples.insert(pendingSamples.end(), in.begin(), in.end());
    size_t used = 0;
    const auto frameSize = static_cast<size_t>(audio->frame_size);
    while (pendingSamples.size() - used >= frameSize) {
      sendSound(pendingSamples.data() + used, audio->frame_size);
      used += frameSize;
    }
    pendingSamples.erase(pendingSamples.begin(), pendingSamples.begin() + static_cast<long>(used));
  }

  void sendSound(const int16_t* in, int count) {
    check(av_frame_make_writable(sound.get()), "a sound frame");
    sound->nb_samples = count;
    if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
      auto* out = reinterpret_cast<float*>(sound->data[0]);
      for (int i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) / 32768.0f;
    } else {
      std::copy_n(in, count, reinterpret_cast<int16_t*>(sound->data[0]));
    }
    sound->pts = samples;
    samples += count;
    queue(audio.get(), audioStream, sound.get());
  }

  std::string finish(int64_t milliseconds) {
    const int64_t wantFrames = (milliseconds * settings.framesPerSecond + 999) / 1000;
    while (frames < wantFrames) sendPicture();  // the last picture, held
    const int64_t wantSamples = milliseconds * SAMPLE_RATE / 1000;
    const int64_t have = samples + static_cast<int64_t>(pendingSamples.size());
    if (have < wantSamples) pendingSamples.resize(pendingSamples.size() + (wantSamples - have), 0);
    pendingSamples.resize(static_cast<size_t>(std::max<int64_t>(0, wantSamples - samples)));
    addSamples({});
    if (!pendingSamples.empty()) {
      // A shorter last frame where the encoder takes one, else the end padded with silence.
      const int count = static_cast<int>(pendingSamples.size());
      if (!(audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
        pendingSamples.resize(static_cast<size_t>(audio->frame_size), 0);
      sendSound(pendingSamples.data(), static_cast<int>(pendingSamples.size()));
      samples -= static_cast<int64_t>(pendingSamples.size()) - count;
      pendingSamples.clear();
    }
    queue(video.get(), videoStream, nullptr);
    queue(audio.get(), audioStream, nullptr);
    stopWorker(false);
    if (failure) std::rethrow_exception(failure);
    const int trailer = av_write_trailer(format);
    if (trailer < 0)
      throw OutputError("cannot write " + file.shownName() + ": " + avError(trailer));
    check(avio_closep(&format->pb), "closing");
    file.commit();
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(settings.path, ec);
    char line[64];
    std::snprintf(line, sizeof line, "%.1f s, %dx%d, %d fps, ",
                  static_cast<double>(milliseconds) / 1000, settings.width, settings.height,
                  settings.framesPerSecond);
    return settings.path.string() + ": " + line + (ec ? "?" : sizeText(bytes));
  }
};

VideoEncoder::VideoEncoder(const VideoSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {
  impl_->open();
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::addFrame(const DisplayView* page) {
  impl_->addFrame(page);
}

void VideoEncoder::addSamples(std::span<const int16_t> samples) {
  impl_->addSamples(samples);
}

std::string VideoEncoder::finish(int64_t milliseconds) {
  return impl_->finish(milliseconds);
}

}  // namespace xmas
