// The card as a video file, made in the page: the card runs in the maker's wasm on the headless
// card's virtual clock (as fast as the encoders take its frames), its pages scaled as the
// native video scales them, its speaker's samples as they come. MP4 with H.264 where the
// browser encodes it, with AAC, or else MP3 (LAME in wasm); otherwise WebM with VP9 and Opus.
// The pixels go to the encoder as limited-range BT.709 4:2:0 (yuv420.js), and the H.264
// decoder header is written from the stream's own parameter sets (h264.js).

import {COLOUR, bgrxToI420} from './yuv420.js';
import {codecString, decoderRecord, splitChunk} from './h264.js';

const WIDTH = 960, HEIGHT = 720, FPS = 30, RATE = 48000;
const VIDEO_BITS = 1500000;  // a minute of a photo card in about 12 MB, as the native video
const AUDIO_BITS = 128000;

let media = null;  // the muxers and encoders, loaded when the first video is made

async function loadMedia() {
  if (!media) {
    media = await import('./maker-media.js');
    media.registerMp3Encoder();
  }
  return media;
}

// The first of the codec strings this browser's VideoEncoder takes at the video's size.
async function videoConfig(codecs) {
  if (typeof VideoEncoder === 'undefined') return null;
  for (const codec of codecs) {
    const config = {codec, width: WIDTH, height: HEIGHT, bitrate: VIDEO_BITS, framerate: FPS,
                    latencyMode: 'quality'};
    // Annex B, so that the parameter sets come in the stream, where they are the ones used.
    if (codec.startsWith('avc')) config.avc = {format: 'annexb'};
    try {
      if ((await VideoEncoder.isConfigSupported(config)).supported) return config;
    } catch (e) {
      // the next one
    }
  }
  return null;
}

// What this browser can make: {container, video, audio, config} or null.
export async function chooseFormat() {
  const m = await loadMedia();
  const sound = {numberOfChannels: 1, sampleRate: RATE, bitrate: AUDIO_BITS};
  // Main profile at level 3.1 (960x720 at 30 fps), then High, then Baseline.
  const avc = await videoConfig(['avc1.4d401f', 'avc1.640028', 'avc1.42001f']);
  if (avc) {
    for (const audio of ['aac', 'mp3'])
      if (await m.canEncodeAudio(audio, sound))
        return {container: 'mp4', video: 'avc', audio, config: avc};
  }
  const vp9 = await videoConfig(['vp09.00.31.08', 'vp09.00.40.08']);
  if (vp9 && await m.canEncodeAudio('opus', sound))
    return {container: 'webm', video: 'vp9', audio: 'opus', config: vp9};
  return null;
}

// An H.264 chunk as the MP4 track holds it: its slices length-prefixed, and the parameter sets
// it carried (a key frame's), or null where the chunk is no Annex B.
function avcPacket(m, chunk) {
  const stream = new Uint8Array(chunk.byteLength);
  chunk.copyTo(stream);
  if (!(stream[0] === 0 && stream[1] === 0 && (stream[2] === 1 || stream[2] === 0)))
    return null;
  const {sample, sps, pps} = splitChunk(stream);
  const packet = new m.EncodedPacket(sample, chunk.type, chunk.timestamp / 1e6,
                                     (chunk.duration || 0) / 1e6);
  return {packet, sps, pps};
}

// The video as a Blob. `maker` is the maker's wasm module; progress(fraction) as it goes.
export async function makeVideo(maker, picture, words, seconds, progress) {
  const m = await loadMedia();
  const format = await chooseFormat();
  if (!format) throw new Error('no-encoder');
  const output = new m.Output({
    format: format.container === 'mp4' ? new m.Mp4OutputFormat({fastStart: 'in-memory'})
                                        : new m.WebMOutputFormat(),
    target: new m.BufferTarget(),
  });
  const video = new m.EncodedVideoPacketSource(format.video);
  const audio = new m.AudioSampleSource({codec: format.audio, bitrate: AUDIO_BITS});
  output.addVideoTrack(video, {frameRate: FPS});
  output.addAudioTrack(audio);
  await output.start();

  let failure = null;
  let muxed = Promise.resolve();
  let header = null;  // the track's decoder header, from the first key frame
  const encoder = new VideoEncoder({
    output(chunk, meta) {
      const packet = format.video === 'avc' ? avcPacket(m, chunk) : null;
      if (!packet) {
        const own = m.EncodedPacket.fromEncodedChunk(chunk);
        muxed = muxed.then(() => video.add(own, meta));
        return;
      }
      let config;
      if (!header) {
        if (!packet.sps || !packet.pps) {
          failure = failure || new Error('the encoder\'s first frame has no parameter sets');
          return;
        }
        header = {codec: codecString(packet.sps), codedWidth: WIDTH, codedHeight: HEIGHT,
                  description: decoderRecord(packet.sps, packet.pps), colorSpace: COLOUR};
        config = {decoderConfig: header};
      }
      muxed = muxed.then(() => video.add(packet.packet, config));
    },
    error(e) { failure = failure || e; },
  });
  encoder.configure(format.config);
  // The encoder's queue stays short: the card waits for it, so memory does not grow.
  const room = () => new Promise((resolve) => {
    if (encoder.encodeQueueSize < 3) return resolve();
    encoder.addEventListener('dequeue', resolve, {once: true});
  });
  const KEY_EVERY = 10 * FPS;

  let pending = [], pendingCount = 0, samplesSent = 0;
  let planes = null;  // each frame's 4:2:0 pixels, one buffer for all
  const frames = seconds * FPS;
  async function sendSound() {
    if (pendingCount === 0) return;
    const data = new Float32Array(pendingCount);
    let at = 0;
    for (const chunk of pending) {
      for (let i = 0; i < chunk.length; ++i) data[at + i] = chunk[i] / 32768;
      at += chunk.length;
    }
    pending = [];
    pendingCount = 0;
    const sample = new m.AudioSample({data, format: 'f32', numberOfChannels: 1,
                                      sampleRate: RATE, timestamp: samplesSent / RATE});
    samplesSent += data.length;
    await audio.add(sample);
    sample.close();
  }
  maker.maker = {
    // The sound before a frame always comes first.
    sound(samples) {
      pending.push(Int16Array.from(samples));
      pendingCount += samples.length;
    },
    async frame(pixels, width, height, index) {
      if (failure) throw failure;
      await sendSound();
      if (!planes || planes.length !== width * height * 3 / 2)
        planes = new Uint8Array(width * height * 3 / 2);
      bgrxToI420(pixels, width, height, planes);
      const frame = new VideoFrame(planes, {format: 'I420', codedWidth: width,
                                            codedHeight: height, colorSpace: COLOUR,
                                            timestamp: Math.round(index * 1e6 / FPS),
                                            duration: Math.round(1e6 / FPS)});
      encoder.encode(frame, {keyFrame: index % KEY_EVERY === 0});
      frame.close();
      await room();
      if (index % 15 === 0) progress(index / frames);
    },
    failed(e) { failure = failure || e; },
  };
  const bytes = maker._malloc(picture.length);
  maker.HEAPU8.set(picture, bytes);
  try {
    await maker.ccall('xmas_maker_record', 'number',
                      ['number', 'number', 'string', 'string', 'number', 'number', 'number',
                       'number'],
                      [bytes, picture.length, words.greeting, words.from, seconds, FPS, WIDTH,
                       HEIGHT],
                      {async: true});
  } finally {
    maker._free(bytes);
  }
  if (failure) throw failure;
  await sendSound();
  await encoder.flush();
  encoder.close();
  await muxed;
  if (failure) throw failure;
  video.close();
  audio.close();
  await output.finalize();
  progress(1);
  const type = format.container === 'mp4' ? 'video/mp4' : 'video/webm';
  return {blob: new Blob([output.target.buffer], {type}), format};
}
