// What the maker's video needs of the muxer and encoder packages, bundled into maker-media.js.
export {
  AudioSample,
  AudioSampleSource,
  BufferTarget,
  canEncodeAudio,
  EncodedPacket,
  EncodedVideoPacketSource,
  Mp4OutputFormat,
  Output,
  WebMOutputFormat,
} from 'mediabunny';
export {registerMp3Encoder} from '@mediabunny/mp3-encoder';
