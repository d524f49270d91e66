// The page's side of the web backend: the audio node, the canvas, the text screen and the
// page's state (Module.xmas, set up by index.html). Linked with --js-library.

mergeInto(LibraryManager.library, {
  // The speaker's WebAudio graph: one ScriptProcessorNode on the main thread whose callback asks
  // the card for each buffer of samples (and so runs the player's ticks). Made in the gesture
  // that opens the card, as browsers allow sound only then.
  $XmasAudio__postset: 'Module["xmasAudio"] = XmasAudio;',
  $XmasAudio: {
    context: null,
    node: null,
    FRAMES: 2048,  // 43 ms at 48 kHz: enough to ride out a busy main thread
    start: function() {
      if (!XmasAudio.context) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        try {
          XmasAudio.context = new Context({sampleRate: 48000});
        } catch (e) {
          XmasAudio.context = new Context();
        }
        var node = XmasAudio.context.createScriptProcessor(XmasAudio.FRAMES, 0, 1);
        node.onaudioprocess = function(event) {
          var out = event.outputBuffer.getChannelData(0);
          if (!runtimeInitialized) {
            out.fill(0);
            return;
          }
          var at = _xmas_web_render_audio(out.length) >> 2;
          out.set(HEAPF32.subarray(at, at + Math.min(out.length, 4096)));
        };
        node.connect(XmasAudio.context.destination);
        XmasAudio.node = node;
      }
      if (XmasAudio.context.state !== 'running') XmasAudio.context.resume();
    },
  },

  xmas_web_sample_rate__deps: ['$XmasAudio'],
  xmas_web_sample_rate: function() {
    return XmasAudio.context ? XmasAudio.context.sampleRate : 48000;
  },

  // A card file made by the card maker carries its options and its picture inside it
  // (Module.xmasEmbedded); a page on a site takes them from its address.
  xmas_web_option: function(name, out, size) {
    var embedded = Module.xmasEmbedded;
    var params = new URLSearchParams(embedded ? embedded.query : window.location.search);
    var key = UTF8ToString(name);
    if (!params.has(key)) return -1;
    var value = params.get(key);
    if (out) stringToUTF8(value, out, size);
    return lengthBytesUTF8(value);
  },

  // Only http(s) addresses, resolved against the page, at most 16 MB; the browser's own
  // cross-origin rules apply.
  xmas_web_fetch__deps: ['$FS'],
  xmas_web_fetch: function(url, path) {
    var address = UTF8ToString(url);
    var file = UTF8ToString(path);
    var files = Module.xmasEmbedded ? Module.xmasEmbedded.files : {};
    if (Object.prototype.hasOwnProperty.call(files, address)) {
      FS.writeFile(file, files[address]);
      return 1;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var target;
      try {
        target = new URL(address, window.location.href);
      } catch (e) {
        target = null;
      }
      if (!target || (target.protocol !== 'http:' && target.protocol !== 'https:')) {
        err('xmascard: not an http(s) address: ' + address);
        wakeUp(0);
        return;
      }
      fetch(target.href, {credentials: 'same-origin'})
          .then(function(response) {
            if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
            return response.arrayBuffer();
          })
          .then(function(buffer) {
            if (buffer.byteLength > 16 * 1024 * 1024) throw new Error('larger than 16 MB');
            FS.writeFile(file, new Uint8Array(buffer));
            wakeUp(1);
          })
          .catch(function(e) {
            err('xmascard: cannot fetch ' + address + ': ' + e.message);
            wakeUp(0);
          });
    });
  },

  xmas_web_take_open: function() {
    if (!Module.xmas.open) return 0;
    Module.xmas.open = false;
    return 1;
  },

  xmas_web_drop_pending: function() {
    return Module.xmas.dropped ? 1 : 0;
  },

  xmas_web_take_drop__deps: ['$FS'],
  xmas_web_take_drop: function() {
    if (!Module.xmas.dropped) return 0;
    FS.writeFile('/dropped.ddr', Module.xmas.dropped);
    Module.xmas.dropped = null;
    return 1;
  },

  xmas_web_viewport: function(out) {
    HEAPF64[out >> 3] = window.innerWidth;
    HEAPF64[(out >> 3) + 1] = window.innerHeight;
    HEAPF64[(out >> 3) + 2] = window.devicePixelRatio || 1;
  },

  xmas_web_last_pointer: function(out) {
    var at = Module.xmas.pointer || [-1, -1];
    HEAPF64[out >> 3] = at[0];
    HEAPF64[(out >> 3) + 1] = at[1];
  },

  // The page, already prescaled by whole factors (640 fx x 350 fy RGBA), onto the shown
  // canvas, which the browser stretches linearly to the letterbox's size.
  xmas_web_present: function(rgba, x, y, width, height, factorX, factorY, ratio) {
    var page = Module.xmas;
    var view = page.viewCanvas;
    var w = 640 * factorX, h = 350 * factorY;
    if (view.width !== w || view.height !== h || !page.viewContext) {
      view.width = w;
      view.height = h;
      page.viewContext = view.getContext('2d', {alpha: false});
    }
    view.style.left = x / ratio + 'px';
    view.style.top = y / ratio + 'px';
    view.style.width = width / ratio + 'px';
    view.style.height = height / ratio + 'px';
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
    page.viewContext.putImageData(new ImageData(pixels, w, h), 0, 0);
    page.stats.factors = [factorX, factorY];
    page.showCard();
    page.stats.frames++;
    page.stats.shownPass = page.stats.pass;
    if (page.stats.firstFrame === null) page.stats.firstFrame = performance.now();
  },

  xmas_web_show_text: function(html) {
    Module.xmas.showText(UTF8ToString(html));
  },

  xmas_web_card_ended: function(status) {
    Module.xmas.cardEnded(status);
  },

  xmas_web_cursor: function(visible) {
    document.body.style.cursor = visible ? '' : 'none';
  },

  xmas_web_toggle_fullscreen: function() {
    Module.xmas.toggleFullscreen();
  },

  xmas_web_time_of_day: function(out) {
    var now = new Date();
    HEAP32[out >> 2] = now.getHours();
    HEAP32[(out >> 2) + 1] = now.getMinutes();
    HEAP32[(out >> 2) + 2] = now.getSeconds();
    HEAP32[(out >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },

  // Card events with their time from the opening gesture, for the page's tests.
  xmas_web_event: function(kind, value) {
    var page = Module.xmas;
    if (page.trace.length < 100000) page.trace.push([performance.now() - page.stats.opened, kind, value]);
    if (kind === 0) page.stats.pass = value;
  },

  // Every entry the player takes: the tick of the audio stream, as the tone log has them.
  xmas_web_tone: function(tick, counted, ticks, divisor) {
    if (Module.xmas.tones.length < 100000) Module.xmas.tones.push([tick, counted, ticks, divisor]);
  },
});
