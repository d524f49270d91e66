// H.264 as an MP4 track carries it, made from the encoder's own stream (Annex B, with its
// parameter sets in band) rather than from the decoder header a browser hands over: one
// browser's header has been seen with the first byte of each parameter set doubled, which
// players that trust the header refuse. The stream's parameter sets are the ones its slices
// were coded with, so a header written from them is right whichever browser encoded it.

const SPS = 7, PPS = 8, DELIMITER = 9;

// The NAL units of an Annex B byte stream (start codes of three or four bytes), without them.
export function nalUnits(stream) {
  const units = [];
  let start = -1;
  for (let i = 0; i + 2 < stream.length; ++i) {
    if (stream[i] !== 0 || stream[i + 1] !== 0 || stream[i + 2] !== 1) continue;
    if (start >= 0) units.push(trimZeros(stream.subarray(start, i)));
    start = i + 3;
    i += 2;
  }
  if (start >= 0 && start < stream.length) units.push(stream.subarray(start));
  return units.filter((unit) => unit.length > 0);
}

// The zero bytes before a start code belong to the next start code (a four-byte one), not to
// the unit before it.
function trimZeros(unit) {
  let end = unit.length;
  while (end > 0 && unit[end - 1] === 0) --end;
  return unit.subarray(0, end);
}

export const unitType = (unit) => unit[0] & 0x1f;

// The units as an MP4 sample holds them: each after its length in four bytes.
export function lengthPrefixed(units) {
  const out = new Uint8Array(units.reduce((sum, unit) => sum + 4 + unit.length, 0));
  const view = new DataView(out.buffer);
  let at = 0;
  for (const unit of units) {
    view.setUint32(at, unit.length);
    out.set(unit, at + 4);
    at += 4 + unit.length;
  }
  return out;
}

// The bits of a unit's payload, with the emulation prevention bytes (00 00 03) taken out.
function bitReader(unit) {
  const bytes = [];
  let zeros = 0;
  for (let i = 1; i < unit.length; ++i) {
    if (zeros >= 2 && unit[i] === 3) {
      zeros = 0;
      continue;
    }
    zeros = unit[i] === 0 ? zeros + 1 : 0;
    bytes.push(unit[i]);
  }
  let at = 0;
  const bit = () => {
    if (at >= 8 * bytes.length) throw new Error('a parameter set ends early');
    return (bytes[at >> 3] >> (7 - (at++ & 7))) & 1;
  };
  const bits = (n) => {
    let value = 0;
    for (let k = 0; k < n; ++k) value = 2 * value + bit();
    return value;
  };
  const ue = () => {
    let zeros = 0;
    while (bit() === 0) ++zeros;
    return (2 ** zeros - 1) + bits(zeros);
  };
  return {bits, ue};
}

// What a sequence parameter set says of the stream's profile, level and sampling.
export function sequenceFacts(sps) {
  const read = bitReader(sps);
  const profile = read.bits(8), constraints = read.bits(8), level = read.bits(8);
  read.ue();  // its id
  let chroma = 1, lumaDepth = 8, chromaDepth = 8;
  if ([100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135].includes(profile)) {
    chroma = read.ue();
    if (chroma === 3) read.bits(1);
    lumaDepth = 8 + read.ue();
    chromaDepth = 8 + read.ue();
  }
  return {profile, constraints, level, chroma, lumaDepth, chromaDepth};
}

const hex = (value) => value.toString(16).padStart(2, '0');

// The codec string (avc1.PPCCLL) the parameter set names.
export function codecString(sps) {
  const facts = sequenceFacts(sps);
  return 'avc1.' + hex(facts.profile) + hex(facts.constraints) + hex(facts.level);
}

// The AVC decoder configuration record (the avcC box's body) for one SPS and one PPS.
export function decoderRecord(sps, pps) {
  const facts = sequenceFacts(sps);
  const head = [1, facts.profile, facts.constraints, facts.level, 0xfc | 3, 0xe0 | 1,
                sps.length >> 8, sps.length & 0xff];
  const middle = [1, pps.length >> 8, pps.length & 0xff];
  // The profiles past High 4:4:4's base carry their sampling in the record as well.
  const tail = [66, 77, 88].includes(facts.profile) ? []
      : [0xfc | facts.chroma, 0xf8 | (facts.lumaDepth - 8), 0xf8 | (facts.chromaDepth - 8), 0];
  const out = new Uint8Array(head.length + sps.length + middle.length + pps.length + tail.length);
  out.set(head, 0);
  out.set(sps, head.length);
  out.set(middle, head.length + sps.length);
  out.set(pps, head.length + sps.length + middle.length);
  out.set(tail, head.length + sps.length + middle.length + pps.length);
  return out;
}

// One encoded chunk of Annex B: its sample (the coded slices, length-prefixed) and the
// parameter sets it carried, if any.
export function splitChunk(stream) {
  const units = nalUnits(stream);
  const sps = units.find((unit) => unitType(unit) === SPS) || null;
  const pps = units.find((unit) => unitType(unit) === PPS) || null;
  const slices = units.filter((unit) => ![SPS, PPS, DELIMITER].includes(unitType(unit)));
  return {sample: lengthPrefixed(slices), sps, pps};
}
