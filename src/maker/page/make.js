// The card maker: a photo and words in, a live preview of the real card, and the card file, a
// video and the picture file out, all in this page. What people type is only ever text here:
// it reaches the page through textContent and input values, never as HTML.

import {makeCardFile} from './card-file.js';
import {makeVideo} from './video.js';

const $ = (id) => document.getElementById(id);
const MAX_PIXELS = 50e6;     // refused above this
const DECODE_PIXELS = 12e6;  // shrunk by the browser above this
const PREVIEW_DELAY_MS = 400;

const state = {
  maker: null,       // the maker's wasm
  photo: null,       // {width, height, rgba} as decoded
  crop: {x: -1, y: -1},  // the crop's centre in percent; -1: the tool's own crop
  picture: null,     // the picture file's bytes
  greeting: '', from: '',
  sound: false,
  busy: false,
};

// ---- words in the reader's language ------------------------------------------------------

// The page's words (words.js, shared with the card's page), chosen by ?lang= or the browser.
const words = XmasWords.open('page-words', new URLSearchParams(location.search).get('lang'));
const say = words.say;

function showLine(id, text, bad) {
  const line = $(id);
  line.textContent = text;
  line.classList.toggle('bad', !!bad);
}

// ---- the maker's wasm ----------------------------------------------------------------------

function withBytes(bytes, use) {
  const m = state.maker;
  const at = m._malloc(bytes.length);
  m.HEAPU8.set(bytes, at);
  try {
    return use(at);
  } finally {
    m._free(at);
  }
}

function withInts(count, use) {
  const m = state.maker;
  const at = m._malloc(4 * count);
  try {
    const result = use(at);
    return [result, Array.from(m.HEAP32.subarray(at >> 2, (at >> 2) + count))];
  } finally {
    m._free(at);
  }
}

function cropFrame(width, height, x, y) {
  return withInts(4, (out) => state.maker._xmas_maker_crop(width, height, x, y, out))[1];
}

function encodePicture() {
  const p = state.photo;
  const pad = $('fit-pad').checked ? 1 : 0;
  return withBytes(p.rgba, (pixels) => {
    const [at, [size]] = withInts(1, (out) =>
      state.maker._xmas_maker_picture(pixels, p.width, p.height, pad, state.crop.x, state.crop.y,
                                      out));
    if (size < 0) throw new Error(state.maker.UTF8ToString(at));
    return state.maker.HEAPU8.slice(at, at + size);
  });
}

// {size, left, missing} for line 0 (greeting) or 1 (from).
function fitLine(line, text) {
  const m = state.maker;
  const length = m.lengthBytesUTF8(text) + 1;
  const bytes = m._malloc(length);
  m.stringToUTF8(text, bytes, length);
  try {
    const [missing, [size, left]] = withInts(2, (out) => m._xmas_maker_fit(line, bytes, out));
    return {size, left, missing: m.UTF8ToString(missing)};
  } finally {
    m._free(bytes);
  }
}

// ---- the photo -------------------------------------------------------------------------------

const SIGNATURES = [
  [[0xFF, 0xD8, 0xFF], 'JPEG'], [[0x89, 0x50, 0x4E, 0x47], 'PNG'], [[0x47, 0x49, 0x46, 0x38], 'GIF'],
  [[0x42, 0x4D], 'BMP'],
];

// The image format the file's first bytes name, or null for a file that is no image.
function imageFormat(head) {
  for (const [bytes, name] of SIGNATURES)
    if (bytes.every((b, i) => head[i] === b)) return name;
  const text = String.fromCharCode(...head.subarray(0, 12));
  if (text.startsWith('RIFF') && text.slice(8, 12) === 'WEBP') return 'WebP';
  if (text.slice(4, 8) === 'ftyp') {
    const brand = text.slice(8, 12);
    return brand.startsWith('avi') ? 'AVIF' : 'HEIC';
  }
  return null;
}

// The photo's size from the browser's own reading of its header, before any decoding.
function photoSize(file) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    const url = URL.createObjectURL(file);
    image.onload = () => {
      URL.revokeObjectURL(url);
      resolve([image.naturalWidth, image.naturalHeight]);
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error('undecodable'));
    };
    image.src = url;
  });
}

async function readPhoto(file) {
  const head = new Uint8Array(await file.slice(0, 16).arrayBuffer());
  const format = imageFormat(head);
  if (!format) throw new Error(say('not_an_image'));
  let width, height;
  try {
    [width, height] = await photoSize(file);
  } catch (e) {
    throw new Error(say('cannot_decode', {format}));
  }
  if (width * height > MAX_PIXELS)
    throw new Error(say('too_large', {megapixels: Math.round(width * height / 1e6)}));
  const options = {imageOrientation: 'from-image', colorSpaceConversion: 'none',
                   premultiplyAlpha: 'none'};
  if (width * height > DECODE_PIXELS) {
    const shrink = Math.sqrt(DECODE_PIXELS / (width * height));
    options.resizeWidth = Math.max(1, Math.floor(width * shrink));
    options.resizeHeight = Math.max(1, Math.floor(height * shrink));
    options.resizeQuality = 'high';
  }
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, options);
  } catch (e) {
    throw new Error(say('cannot_decode', {format}));
  }
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const rgba = new Uint8Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
  return {width: canvas.width, height: canvas.height, rgba, canvas, format};
}

async function takePhoto(file) {
  if (!file) return;
  showLine('photo-line', say('reading'));
  let photo;
  try {
    photo = await readPhoto(file);
  } catch (e) {
    showLine('photo-line', e.message, true);
    return;
  }
  state.photo = photo;
  state.crop = {x: -1, y: -1};
  showPhoto();
  pictureChanged();
  showLine('photo-line', say('photo_taken', {format: photo.format, width: photo.width,
                                            height: photo.height}));
}

// ---- the crop frame --------------------------------------------------------------------------

function showPhoto() {
  const p = state.photo;
  if (!p) return;
  const view = $('photo-view');
  const scale = Math.min(1, 460 / p.width, 360 / p.height);
  view.width = Math.round(p.width * scale);
  view.height = Math.round(p.height * scale);
  view.getContext('2d').drawImage(p.canvas, 0, 0, view.width, view.height);
  $('photo-box').style.display = 'inline-block';
  placeFrame();
}

function placeFrame() {
  const p = state.photo;
  const frame = $('crop-frame');
  const cropped = state.maker._xmas_maker_cropped(p.width, p.height, $('fit-pad').checked ? 1 : 0);
  frame.style.display = cropped ? 'block' : 'none';
  const [left, top, width, height] = cropFrame(p.width, p.height, state.crop.x, state.crop.y);
  const scale = $('photo-view').width / p.width;
  Object.assign(frame.style, {left: left * scale + 'px', top: top * scale + 'px',
                              width: width * scale + 'px', height: height * scale + 'px'});
}

function dragFrame() {
  const frame = $('crop-frame');
  let start = null;
  frame.addEventListener('pointerdown', (event) => {
    const p = state.photo;
    const [left, top, width, height] = cropFrame(p.width, p.height, state.crop.x, state.crop.y);
    start = {x: event.clientX, y: event.clientY, cx: left + width / 2, cy: top + height / 2};
    frame.setPointerCapture(event.pointerId);
    event.preventDefault();
  });
  frame.addEventListener('pointermove', (event) => {
    if (!start) return;
    const p = state.photo;
    const scale = $('photo-view').width / p.width;
    const cx = start.cx + (event.clientX - start.x) / scale;
    const cy = start.cy + (event.clientY - start.y) / scale;
    // Kept inside the photo, so that the frame stops where the crop stops.
    const [left, top, width, height] = cropFrame(p.width, p.height, 100 * cx / p.width,
                                                 100 * cy / p.height);
    state.crop = {x: 100 * (left + width / 2) / p.width, y: 100 * (top + height / 2) / p.height};
    placeFrame();
  });
  const end = () => {
    if (!start) return;
    start = null;
    pictureChanged();
  };
  // The arrow keys move it too, a twentieth of the photo a press.
  frame.addEventListener('keydown', (event) => {
    const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    const step = steps[event.key];
    if (!step) return;
    event.preventDefault();
    const p = state.photo;
    const [left, top, width, height] = cropFrame(p.width, p.height, state.crop.x, state.crop.y);
    const x = 100 * (left + width / 2) / p.width + 5 * step[0];
    const y = 100 * (top + height / 2) / p.height + 5 * step[1];
    const [l, t, w, h] = cropFrame(p.width, p.height, x, y);
    state.crop = {x: 100 * (l + w / 2) / p.width, y: 100 * (t + h / 2) / p.height};
    pictureChanged();
  });
  frame.addEventListener('pointerup', end);
  frame.addEventListener('pointercancel', end);
}

// ---- words -----------------------------------------------------------------------------------

// The words as the card takes them (composed form), and whether both lines fit.
function checkWords() {
  let good = true;
  for (const [line, id] of [[0, 'greeting'], [1, 'from']]) {
    const text = $(id).value.normalize('NFC');
    state[id] = text;
    if (!text) {
      showLine(id + '-fit', say('cards_own_words'));
      continue;
    }
    const fit = fitLine(line, text);
    if (fit.missing) {
      showLine(id + '-fit', say('missing', {characters: Array.from(fit.missing)
                                              .map((c) => '“' + c + '”').join(' ')}), true);
      good = false;
    } else if (fit.size === 0) {
      showLine(id + '-fit', say('too_long', {over: -fit.left}), true);
      good = false;
    } else {
      showLine(id + '-fit', say('fits', {size: fit.size, left: fit.left}));
    }
  }
  updateLink();
  return good;
}

function updateLink() {
  const address = new URL('index.html', location.href);
  const query = new URLSearchParams();
  if (state.greeting) query.set('greeting', state.greeting);
  if (state.from) query.set('from', state.from);
  address.search = query.toString();
  $('card-link').value = address.href;
}

// ---- preview and outputs ---------------------------------------------------------------------

// The photo's picture, or the card's own before a photo is chosen.
async function cardPicture() {
  if (state.picture) return state.picture;
  const response = await fetch('xmas.ddr');
  if (!response.ok) throw new Error('xmas.ddr: ' + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

function cardOptions(preview) {
  const options = {};
  if (state.greeting) options.greeting = state.greeting;
  if (state.from) options.from = state.from;
  if (preview && !state.sound) options.mute = '1';
  return options;
}

let previewTimer = null;
let previewUrl = null;

function restartPreview() {
  clearTimeout(previewTimer);
  previewTimer = setTimeout(() => showPreview().catch((e) => console.warn('preview: ' + e)),
                            PREVIEW_DELAY_MS);
}

async function showPreview() {
  if (!checkWords()) return;
  const picture = await cardPicture();
  const html = await makeCardFile(picture, cardOptions(true));
  if (previewUrl) URL.revokeObjectURL(previewUrl);
  previewUrl = URL.createObjectURL(new Blob([html], {type: 'text/html'}));
  const frame = $('preview');
  frame.onload = () => openPreview(frame);
  frame.src = previewUrl;
}

// The card in the preview opens by itself: its start screen is for a recipient.
function openPreview(frame) {
  const inside = frame.contentWindow;
  const tryOpen = () => {
    if (frame.contentWindow !== inside) return;  // a newer preview took its place
    if (!inside.Module || !inside.Module.calledRun) return setTimeout(tryOpen, 50);
    const start = inside.document.getElementById('start');
    if (start) start.click();
  };
  tryOpen();
}

function pictureChanged() {
  if (!state.photo) return;
  try {
    state.picture = encodePicture();
    showLine('picture-line', '');
  } catch (e) {
    showLine('picture-line', e.message, true);
    state.picture = null;
  }
  if (state.photo) placeFrame();
  restartPreview();
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function sizeText(bytes) {
  return bytes >= 1e6 ? (bytes / 1e6).toFixed(2) + ' MB' : Math.round(bytes / 1e3) + ' kB';
}

// An output needs words the card can draw; the line next to the button says what is wrong.
function wordsReady(lineId) {
  if (checkWords()) return true;
  showLine(lineId, say('fix_words'), true);
  return false;
}

async function saveCard() {
  if (!wordsReady('card-line')) return;
  showLine('card-line', say('making'));
  try {
    const picture = await cardPicture();
    const html = await makeCardFile(picture, cardOptions(false));
    const blob = new Blob([html], {type: 'text/html'});
    $('card-size').textContent = sizeText(blob.size);
    download(blob, 'christmas-card.html');
    showLine('card-line', say('card_saved', {size: sizeText(blob.size)}));
  } catch (e) {
    showLine('card-line', say('card_failed', {reason: e.message}), true);
  }
}

function savePicture() {
  if (!state.picture) {
    showLine('picture-line', say('choose_photo_first'), true);
    return;
  }
  download(new Blob([state.picture], {type: 'application/octet-stream'}), 'my-card.ddr');
  showLine('picture-line', say('picture_saved'));
}

async function saveVideo() {
  if (state.busy || !wordsReady('video-line')) return;
  state.busy = true;
  $('save-video').disabled = true;
  const bar = $('video-progress');
  bar.hidden = false;
  bar.value = 0;
  const started = performance.now();
  showLine('video-line', say('making_video'));
  try {
    const picture = await cardPicture();
    const seconds = Number($('video-length').value) || 60;
    const {blob, format} = await makeVideo(state.maker, picture,
                                           {greeting: state.greeting, from: state.from},
                                           seconds, (f) => { bar.value = f; });
    const name = 'christmas-card.' + format.container;
    download(blob, name);
    showLine('video-line', say('video_saved', {
      size: sizeText(blob.size), seconds: ((performance.now() - started) / 1000).toFixed(1),
      codecs: format.video.toUpperCase() + ' + ' + format.audio.toUpperCase()}));
  } catch (e) {
    showLine('video-line', e.message === 'no-encoder' ? say('no_encoder')
                                                      : say('video_failed', {reason: e.message}),
             true);
  } finally {
    state.busy = false;
    $('save-video').disabled = false;
  }
}

// ---- wiring ----------------------------------------------------------------------------------

async function start() {
  words.fill();
  state.maker = await XmasMaker();
  $('photo').addEventListener('change', () => takePhoto($('photo').files[0]));
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    takePhoto(event.dataTransfer && event.dataTransfer.files[0]);
  });
  for (const id of ['fit-crop', 'fit-pad']) $(id).addEventListener('change', pictureChanged);
  for (const id of ['greeting', 'from'])
    $(id).addEventListener('input', () => {
      if (checkWords()) restartPreview();
    });
  dragFrame();
  $('preview-sound').addEventListener('click', () => {
    state.sound = !state.sound;
    $('preview-sound').textContent = say(state.sound ? 'sound_off' : 'sound_on');
    restartPreview();
  });
  $('save-card').addEventListener('click', saveCard);
  $('save-video').addEventListener('click', saveVideo);
  $('save-picture').addEventListener('click', savePicture);
  $('copy-link').addEventListener('click', () => {
    $('card-link').select();
    if (navigator.clipboard) navigator.clipboard.writeText($('card-link').value).catch(() => {});
  });
  checkWords();
  restartPreview();
  document.body.dataset.ready = '1';
}

start();
