// The card's speaker on the audio thread: plays the chunks the card renders on the main thread
// (web_bridge.js's XmasAudio), in order, and asks for more before it runs dry. Running dry, it
// plays silence, and the card's ticks wait for their samples.
/* global AudioWorkletProcessor, registerProcessor */
class XmasSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.chunks = [];
    this.at = 0;  // frames of chunks[0] played
    this.queued = 0;  // frames in chunks, not played yet
    this.asked = 0;  // frames asked for, not come yet
    this.frames = options.processorOptions.frames;  // a chunk
    this.lowWater = options.processorOptions.lowWater;  // more is asked for below this
    this.port.onmessage = (e) => {
      this.chunks.push(e.data);
      this.queued += e.data.length;
      this.asked -= e.data.length;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const n = Math.min(out.length - i, chunk.length - this.at);
      out.set(chunk.subarray(this.at, this.at + n), i);
      i += n;
      this.at += n;
      if (this.at === chunk.length) {
        this.chunks.shift();
        this.at = 0;
      }
    }
    out.fill(0, i);
    this.queued -= i;
    while (this.queued + this.asked < this.lowWater) {
      this.port.postMessage(this.frames);
      this.asked += this.frames;
    }
    return true;
  }
}

registerProcessor('xmas-speaker', XmasSpeaker);
