// The card's pages as the video's own 4:2:0 pixels, limited range with BT.709's matrix, made in
// the page rather than by the browser's encoder: left to themselves, browsers differ (one
// makes full-range pixels tagged with sRGB's transfer, which phones' players show washed out
// or refuse), and the file must say one colour system that its pixels are really in.

// What the pixels are, for the VideoFrame and the file's header alike.
export const COLOUR = {primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false};

// BT.709's weights, scaled to limited range (219 levels of luma, 224 of chroma), in 1/65536.
const S = 65536;
const YR = Math.round(0.2126 * 219 / 255 * S), YG = Math.round(0.7152 * 219 / 255 * S),
      YB = Math.round(0.0722 * 219 / 255 * S);
const UR = Math.round(-0.2126 / 1.8556 * 224 / 255 * S),
      UG = Math.round(-0.7152 / 1.8556 * 224 / 255 * S), UB = Math.round(0.5 * 224 / 255 * S);
const VR = Math.round(0.5 * 224 / 255 * S), VG = Math.round(-0.7152 / 1.5748 * 224 / 255 * S),
      VB = Math.round(-0.0722 / 1.5748 * 224 / 255 * S);
const HALF = S / 2;

// BGRX bytes (width and height even) into one I420 buffer: Y, then U, then V.
export function bgrxToI420(bgrx, width, height, out) {
  const pixels = width * height;
  const u = pixels, v = pixels + pixels / 4;
  for (let y = 0; y < height; y += 2) {
    for (let x = 0; x < width; x += 2) {
      let r = 0, g = 0, b = 0;
      for (let dy = 0; dy < 2; ++dy) {
        for (let dx = 0; dx < 2; ++dx) {
          const p = (y + dy) * width + x + dx;
          const at = 4 * p;
          const pb = bgrx[at], pg = bgrx[at + 1], pr = bgrx[at + 2];
          out[p] = 16 + ((YR * pr + YG * pg + YB * pb + HALF) >> 16);
          r += pr;
          g += pg;
          b += pb;
        }
      }
      // The four pixels' mean colour, in quarters.
      const c = (y >> 1) * (width >> 1) + (x >> 1);
      out[u + c] = 128 + ((UR * r + UG * g + UB * b + 2 * S) >> 18);
      out[v + c] = 128 + ((VR * r + VG * g + VB * b + 2 * S) >> 18);
    }
  }
  return out;
}
