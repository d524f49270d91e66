// The self-contained card: the site's own card page with its scripts, its code, its wasm, its
// speaker's processor, the picture and the words inside it, compressed, so that the one file
// plays from disk, alone in a folder, or from any static host, and asks nothing of any other.

const CARD_FILES = ['index.html', 'xmascard.js', 'xmascard.wasm', 'speaker-worklet.js'];
// The page's own scripts, put into the file where the page loads them.
const PAGE_SCRIPTS = ['words.js', 'card-page.js'];
let cardParts = null;  // the site's card, fetched once

async function siteCard() {
  if (!cardParts) {
    cardParts = Promise.all(CARD_FILES.concat(PAGE_SCRIPTS).map(async (name) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(name + ': ' + response.status);
      return new Uint8Array(await response.arrayBuffer());
    }));
  }
  return cardParts;
}

async function gzip(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// Lengths first (four bytes each, little-endian), then the parts one after another.
function pack(parts) {
  const total = parts.reduce((sum, p) => sum + p.length, 4 * parts.length);
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  let at = 4 * parts.length;
  parts.forEach((part, k) => {
    view.setUint32(4 * k, part.length, true);
    out.set(part, at);
    at += part.length;
  });
  return out;
}

// Runs first in the card file: unpacks the payload, and answers the card page's own fetches of
// its code from it (a page on disk may fetch nothing). window.xmasCardFile holds the card's
// address options (query) for the page, which has no address of its own to read them from.
// Kept free of anything the maker knows. `framed`: the maker's own preview (below).
function unpack(query, framed) {
  const text = atob(document.getElementById('xmas-payload').textContent.trim());
  const packed = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) packed[i] = text.charCodeAt(i);
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  const parts = new Response(stream).arrayBuffer().then(function(buffer) {
    const bytes = new Uint8Array(buffer);
    const view = new DataView(buffer);
    const out = [];
    const count = 4;  // code, wasm, worklet, picture: pack()'s lengths first
    let at = 4 * count;
    for (let k = 0; k < count; ++k) {
      const length = view.getUint32(4 * k, true);
      out.push(bytes.slice(at, at + length));
      at += length;
    }
    return {code: out[0], wasm: out[1], worklet: out[2], picture: out[3]};
  });
  window.xmasCardFile = {query: query, parts: parts, framed: framed};
  const fetchFromSite = window.fetch.bind(window);
  window.fetch = function(resource, init) {
    if (resource === 'xmascard.wasm') {
      return parts.then(function(p) {
        return new Response(p.wasm, {headers: {'Content-Type': 'application/wasm'}});
      });
    }
    return fetchFromSite(resource, init);
  };
}

// Runs where the page loaded its code: hands the card its wasm, its picture and its words,
// then runs the card's code.
function run() {
  window.xmasCardFile.parts.then(function(p) {
    Module.wasmBinary = p.wasm;
    const worklet = new Blob([p.worklet], {type: 'text/javascript'});
    Module.xmasEmbedded = {query: window.xmasCardFile.query, files: {'xmas.ddr': p.picture},
                           worklet: URL.createObjectURL(worklet)};
    const script = document.createElement('script');
    if (window.xmasCardFile.framed)
      script.src = URL.createObjectURL(new Blob([p.code], {type: 'text/javascript'}));
    else
      script.text = new TextDecoder().decode(p.code);
    document.body.appendChild(script);
  });
}

// A script element's text that cannot end the element early and reads the same in any
// character set: JSON with "<" and everything beyond ASCII escaped.
function scriptValue(value) {
  return JSON.stringify(value).replace(/[<\u007f-\uffff]/g,
      (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}

// One of the file's own scripts: written in it; or, for the maker's preview, from a blob:
// address. A blob: document keeps the policy of the page that made it, and a card host's policy
// allows no inline script, which these (made for each card) would be.
function fileScript(doc, text, framed) {
  const script = doc.createElement('script');
  if (framed)
    script.src = URL.createObjectURL(new Blob([text], {type: 'text/javascript'}));
  else
    script.textContent = text;
  return script;
}

// The card file as text. `options` go into the card's own address options (greeting, from,
// mute); the picture is a picture file's bytes. `framed`: for the maker's preview, its scripts
// from blob: addresses (such a file plays only while the maker's page is open).
export async function makeCardFile(picture, options, framed = false) {
  const [page, code, wasm, worklet, ...scripts] = await siteCard();
  const doc = new DOMParser().parseFromString(new TextDecoder().decode(page), 'text/html');
  const loader = doc.querySelector('script[src="xmascard.js"]');
  if (!loader) throw new Error('the card page has no xmascard.js');
  PAGE_SCRIPTS.forEach((name, k) => {
    const element = doc.querySelector('script[src="' + name + '"]');
    if (!element) throw new Error('the card page has no ' + name);
    const text = new TextDecoder().decode(scripts[k]);
    if (/<\/script/i.test(text)) throw new Error(name + ' would end its script element');
    element.replaceWith(fileScript(doc, text, framed));
  });
  // Nothing outside the file: links to the site's other files would only fail from disk.
  for (const link of doc.querySelectorAll('link[href]'))
    if (!link.getAttribute('href').startsWith('data:')) link.remove();
  // The maker's page is not in the file either.
  for (const link of doc.querySelectorAll('a.make-own')) link.remove();

  const payload = doc.createElement('script');
  payload.id = 'xmas-payload';
  payload.type = 'application/octet-stream';
  payload.textContent = base64(await gzip(pack([code, wasm, worklet, picture])));
  const unpacking = fileScript(doc, '(' + unpack.toString() + ')(' +
                              scriptValue(new URLSearchParams(options).toString()) + ', ' +
                              framed + ');', framed);
  // After the page's character set, which must come first.
  doc.head.append(payload, unpacking);
  const running = fileScript(doc, '(' + run.toString() + ')();', framed);
  loader.replaceWith(running);
  return '<!doctype html>\n' + doc.documentElement.outerHTML;
}
