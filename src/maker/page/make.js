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
  wordsGood: true,   // both lines fit and the font has their letters
  sound: false,
  busy: false,
  host: false,       // served by a card host (xmascard-host), which can keep the card
  published: null,   // what the host kept: {url, picture, greeting, from}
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
  // The file's own size is what the sender knows it by, not the shrunk copy's.
  return {width: canvas.width, height: canvas.height, rgba, canvas, format,
          fileWidth: width, fileHeight: height};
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
  showLine('photo-line', say('photo_taken', {format: photo.format, width: photo.fileWidth,
                                            height: photo.fileHeight}));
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
  $('photo-box').style.display = 'block';
  placeFrame();
}

// CSS pixels of the photo as shown, per pixel of the photo: the canvas is drawn at one size and
// shown at the column's width, which on a phone is narrower.
function shownScale() {
  return $('photo-view').getBoundingClientRect().width / state.photo.width;
}

function placeFrame() {
  const p = state.photo;
  if (!p) return;
  const frame = $('crop-frame');
  const cropped = state.maker._xmas_maker_cropped(p.width, p.height, $('fit-pad').checked ? 1 : 0);
  frame.style.display = cropped ? 'block' : 'none';
  const [left, top, width, height] = cropFrame(p.width, p.height, state.crop.x, state.crop.y);
  const scale = shownScale();
  Object.assign(frame.style, {left: left * scale + 'px', top: top * scale + 'px',
                              width: width * scale + 'px', height: height * scale + 'px'});
}

// A point's place along a side of the photo, in percent, within it.
const percent = (at, side) => Math.min(100, Math.max(0, 100 * at / side));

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
    const scale = shownScale();
    const cx = start.cx + (event.clientX - start.x) / scale;
    const cy = start.cy + (event.clientY - start.y) / scale;
    // Kept inside the photo, so that the frame stops where the crop stops (and a finger past
    // the photo's edge is not taken for "the tool's own crop", which a negative centre means).
    const [left, top, width, height] = cropFrame(p.width, p.height, percent(cx, p.width),
                                                 percent(cy, p.height));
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
    const [l, t, w, h] = cropFrame(p.width, p.height, Math.min(100, Math.max(0, x)),
                                   Math.min(100, Math.max(0, y)));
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
  state.wordsGood = good;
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

// Words the card refuses are never shown as if they were the card's: the preview goes blank
// until they are mended.
function blankPreview() {
  clearTimeout(previewTimer);
  $('preview').src = 'about:blank';
}

async function showPreview() {
  if (!checkWords()) return blankPreview();
  const picture = await cardPicture();
  const html = await makeCardFile(picture, cardOptions(true), true);
  if (!state.wordsGood) return blankPreview();  // refused while the file was made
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

// What the lines said of the card before it changed is no longer true of it.
function cardChanged() {
  for (const id of ['card-line', 'video-line', 'picture-line', 'copy-line'])
    showLine(id, '');
  $('card-size').textContent = '';
  forgetVideo();
  if (state.published) {
    showLine('host-line', say('host_changed'));
  }
}

function pictureChanged() {
  if (!state.photo) return;
  try {
    state.picture = encodePicture();
  } catch (e) {
    state.picture = null;
    cardChanged();
    showLine('picture-line', e.message, true);
    return;
  }
  cardChanged();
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
  return bytes >= 1e6 ? (bytes / 1e6).toFixed(1) + ' MB' : Math.round(bytes / 1e3) + ' kB';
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

// ---- the video -------------------------------------------------------------------------------

// What this page's videos measured, sound and container included: 30 s and 60 s, with the
// card's own picture and with photos, came to 1.50 to 1.61 Mbit/s in Chromium and Firefox.
const VIDEO_BYTES_PER_SECOND = 1570000 / 8;
const MESSENGER_BYTES = 16000000;  // what messengers take as one video

const lengthText = (seconds) => Math.floor(seconds / 60) + ':' +
                                String(seconds % 60).padStart(2, '0');

function showEstimate() {
  const seconds = Number($('video-length').value);
  const bytes = seconds * VIDEO_BYTES_PER_SECOND;
  const shorter = $('video-shorter');
  const fits = Array.from($('video-length').options).map((o) => Number(o.value))
      .filter((s) => s * VIDEO_BYTES_PER_SECOND <= MESSENGER_BYTES);
  const longest = fits.length ? Math.max(...fits) : 0;
  if (bytes <= MESSENGER_BYTES || !longest) {
    showLine('video-estimate', say('video_estimate', {size: sizeText(bytes)}));
    shorter.hidden = true;
    return;
  }
  showLine('video-estimate', say('video_too_big', {size: sizeText(bytes),
                                                   length: lengthText(longest),
                                                   fits: sizeText(longest *
                                                                  VIDEO_BYTES_PER_SECOND)}),
           true);
  shorter.textContent = say('video_make_shorter', {length: lengthText(longest)});
  shorter.dataset.seconds = longest;
  shorter.hidden = false;
}

let readyVideo = null;  // {file} waiting for the sender's tap on Share it

function forgetVideo() {
  readyVideo = null;
  $('share-video').hidden = true;
}

// A file the phone's share sheet takes (a video: WhatsApp, Mail, Messages).
function canShareFile(file) {
  try {
    return !!(navigator.canShare && navigator.share && navigator.canShare({files: [file]}));
  } catch (e) {
    return false;
  }
}

async function saveVideo() {
  if (state.busy || !wordsReady('video-line')) return;
  if (!window.isSecureContext) {
    showLine('video-line', say('needs_https'), true);
    return;
  }
  state.busy = true;
  forgetVideo();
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
    const facts = {size: sizeText(blob.size),
                   seconds: ((performance.now() - started) / 1000).toFixed(1),
                   codecs: format.video.toUpperCase() + ' + ' + format.audio.toUpperCase()};
    const file = new File([blob], name, {type: blob.type});
    if (canShareFile(file)) {
      // The share sheet needs a tap of its own: the seconds of making used up this one.
      readyVideo = {file};
      $('share-video').hidden = false;
      showLine('video-line', say('video_ready', facts));
    } else {
      download(blob, name);
      showLine('video-line', say('video_saved', {...facts, name}));
    }
  } catch (e) {
    showLine('video-line', e.message === 'no-encoder' ? say('no_encoder')
                                                      : say('video_failed', {reason: e.message}),
             true);
  } finally {
    state.busy = false;
    $('save-video').disabled = false;
    bar.hidden = true;
  }
}

async function shareVideo() {
  if (!readyVideo) return;
  try {
    await navigator.share({files: [readyVideo.file], title: say('title'),
                           text: state.greeting || ''});
  } catch (e) {
    if (e.name !== 'AbortError') showLine('video-line', say('share_failed', {reason: e.message}),
                                          true);
  }
}

// ---- copying ---------------------------------------------------------------------------------

// The text on the clipboard; where the page may not (plain http), the text stays selected and
// the line says how to copy it.
async function copyText(input, text, lineId) {
  if (input) input.select();
  if (navigator.clipboard && window.isSecureContext) {
    try {
      await navigator.clipboard.writeText(text);
      showLine(lineId, say('copied'));
      return;
    } catch (e) {
      // said below
    }
  }
  showLine(lineId, say(window.isSecureContext ? 'copy_by_hand' : 'copy_needs_https'), true);
}

// ---- a link with the photo, from a card host -------------------------------------------------

// A card host answers its health address with its name; a static site answers nothing there,
// or (answering every path) a page that is no JSON.
async function findHost() {
  try {
    const response = await fetch('api/health', {cache: 'no-store'});
    const answer = response.ok ? await response.json() : null;
    return !!(answer && answer.service === 'xmascard-host');
  } catch (e) {
    return false;
  }
}

const PUBLISH_TIMEOUT_MS = 30000;

// The host's refusal in the reader's language, by its stable code.
function refusalText(response, answer) {
  const code = answer && answer.error;
  const field = answer && answer.field === 'from' ? say('from_label') : say('greeting_label');
  switch (code) {
    case 'picture_refused': return say('host_picture_refused');
    case 'words_missing_letter': return say('host_missing_letter', {field});
    case 'words_too_long': return say('host_too_long', {field});
    case 'too_large': return say('host_too_large');
    case 'bad_type': return say('host_bad_request');
    case 'bad_request': return say('host_bad_request');
    case 'cross_origin': return say('host_cross_origin');
    case 'rate_limited': {
      const seconds = Number(response.headers.get('Retry-After')) || 3600;
      return say('host_rate_limited', {minutes: Math.max(1, Math.ceil(seconds / 60))});
    }
    case 'store_full': return say('host_store_full');
    default: return say('host_failed', {status: response.status});
  }
}

async function getLink(ownPicture) {
  if (state.busy || !wordsReady('host-line')) return;
  if (!navigator.onLine) {
    showLine('host-line', say('host_offline'), true);
    return;
  }
  state.busy = true;
  $('get-link').disabled = true;
  $('host-own-picture').hidden = true;
  showLine('host-line', say('host_sending'));
  const form = new FormData();
  const picture = ownPicture ? null : state.picture;
  if (picture) form.append('picture', new Blob([picture], {type: 'application/octet-stream'}),
                           'card.ddr');
  if (state.greeting) form.append('greeting', state.greeting);
  if (state.from) form.append('from', state.from);
  const sent = {picture, greeting: state.greeting, from: state.from};
  const stop = new AbortController();
  const timer = setTimeout(() => stop.abort(), PUBLISH_TIMEOUT_MS);
  try {
    const response = await fetch('api/cards', {method: 'POST', body: form, signal: stop.signal});
    const answer = await response.json().catch(() => null);
    if (response.status !== 201 || !answer || !answer.url) {
      showLine('host-line', refusalText(response, answer), true);
      if (response.status === 413 && state.picture) $('host-own-picture').hidden = false;
      return;
    }
    showPublished(answer, sent);
  } catch (e) {
    showLine('host-line', say(stop.signal.aborted ? 'host_timeout'
                              : navigator.onLine ? 'host_unreachable' : 'host_offline'), true);
  } finally {
    clearTimeout(timer);
    state.busy = false;
    $('get-link').disabled = false;
  }
}

function showPublished(answer, sent) {
  state.published = {url: answer.url, ...sent};
  $('host-result').hidden = false;
  $('host-link').href = answer.url;
  $('host-link').textContent = answer.url;
  // The delete address is shown this once and kept nowhere: it is the sender's to keep.
  $('delete-what').textContent = say('delete_what');
  $('delete-address').href = answer.delete_url;
  $('delete-address').textContent = answer.delete_url;
  showLine('host-line', say('host_published'));
}

async function shareHostLink() {
  if (!state.published) return;
  const greeting = state.published.greeting || $('greeting').placeholder;
  try {
    await navigator.share({url: state.published.url, title: greeting,
                           text: greeting});
  } catch (e) {
    if (e.name !== 'AbortError') showLine('host-line', say('share_failed', {reason: e.message}),
                                          true);
  }
}

// ---- the ways to send it ---------------------------------------------------------------------

// The best way for this device first, the others folded under "Other ways to send it": on a card
// host the link with the photo; else on a touch screen the video; else the card file.
function arrangeWays() {
  const touch = matchMedia('(pointer: coarse)').matches;
  const best = state.host ? 'way-host' : touch ? 'way-video' : 'way-card';
  $('way-host').hidden = !state.host;
  $('no-host-line').hidden = state.host;
  $('best-way').append($(best));
  for (const id of ['way-host', 'way-video', 'way-card', 'way-words', 'way-picture'])
    if (id !== best && (id !== 'way-host' || state.host)) $('other-list').append($(id));
}

// ---- wiring ----------------------------------------------------------------------------------

function wordsChanged() {
  const good = checkWords();
  cardChanged();
  if (good) restartPreview();
  else blankPreview();
}

async function start() {
  words.fill();
  const touch = matchMedia('(pointer: coarse)').matches;
  // Nothing is dropped on a touch screen.
  if (touch) $('drop').querySelector('label').textContent = say('photo_label_touch');
  $('insecure-line').hidden = window.isSecureContext;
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
  for (const id of ['greeting', 'from']) $(id).addEventListener('input', wordsChanged);
  dragFrame();
  // The frame follows the photo's shown size when the column's width changes (a phone turned).
  new ResizeObserver(() => placeFrame()).observe($('photo-view'));
  $('preview-sound').addEventListener('click', () => {
    state.sound = !state.sound;
    $('preview-sound').textContent = say(state.sound ? 'sound_off' : 'sound_on');
    restartPreview();
  });
  $('save-card').addEventListener('click', saveCard);
  $('save-video').addEventListener('click', saveVideo);
  $('share-video').addEventListener('click', shareVideo);
  $('video-length').addEventListener('change', () => {
    forgetVideo();
    showLine('video-line', '');
    showEstimate();
  });
  $('video-shorter').addEventListener('click', () => {
    $('video-length').value = $('video-shorter').dataset.seconds;
    showEstimate();
  });
  $('save-picture').addEventListener('click', savePicture);
  $('copy-link').addEventListener('click',
                                  () => copyText($('card-link'), $('card-link').value, 'copy-line'));
  $('get-link').addEventListener('click', () => getLink(false));
  $('host-own-picture').addEventListener('click', () => getLink(true));
  $('copy-host-link').addEventListener('click', () => {
    if (state.published) copyText(null, state.published.url, 'host-line');
  });
  $('share-host-link').hidden = !navigator.share;
  $('share-host-link').addEventListener('click', shareHostLink);
  state.host = await findHost();
  if (state.host) $('intro').textContent = say('intro_host');
  arrangeWays();
  showEstimate();
  checkWords();
  restartPreview();
  document.body.dataset.ready = '1';
}

start();
