// The page's side of the web backend: the audio node, the canvas, the text screen and the
// page's state. Linked with --js-library. card-page.js sets up Module.xmasPage, which these
// calls drive, and Module.xmas, the page's test interface, which they keep up to date.
// XMAS_SHARED holds the numbers shared with the backend (shared_constants.json, --pre-js).

mergeInto(LibraryManager.library, {
  // The speaker. The page makes the AudioContext inside the first gesture (browsers allow
  // sound only then) and hands it over here once the card's code has arrived. In a secure
  // context an AudioWorklet plays what the card renders; the card renders on the main thread,
  // a whole chunk at a time (stopping only to let the card take its play event), so the
  // player's ticks stay exact to the sample whatever the audio thread's quantum. Plain http
  // has no worklets: there a ScriptProcessorNode asks for each buffer itself.
  $XmasAudio__deps: ['$XmasNap'],
  $XmasAudio__postset: 'XmasAudio.FRAMES = XMAS_SHARED.audioChunkFrames; ' +
      'Module.xmas.audio = XmasAudio; XmasAudio.attach(Module.xmas.audioContext);',
  $XmasAudio: {
    context: null,
    node: null,
    kind: null,        // 'worklet' or 'script'
    // A chunk is what the page's context renders in one go where the browser takes its hint
    // (card-page.js asks for long output buffers in quanta of this size): each call of the
    // audio thread costs the page more than the sound it makes.
    FRAMES: 0,         // XMAS_SHARED.audioChunkFrames, 85 ms at 48 kHz
    LOW_WATER: 12288,  // the worklet asks for more below this many frames queued or asked for:
                       // an output buffer takes two chunks at once, and one more rides out a
                       // busy page
    // A render stops early where a tick leaves the card its play event: the card, napping,
    // is woken to take it before the rest is rendered, so the ticks stay where the native
    // card has them however long the chunks are.
    render: function(out) {
      if (!runtimeInitialized) {
        out.fill(0);
        return;
      }
      for (var done = 0; done < out.length;) {
        var asked = Math.min(out.length - done, XmasAudio.FRAMES);
        var n = _xmas_web_render_audio(asked);
        var at = _xmas_web_audio_out() >> 2;
        out.set(HEAPF32.subarray(at, at + n), done);
        done += n;
        if (n < asked) XmasNap.wake();
      }
    },
    attach: function(context) {
      if (!context || XmasAudio.context) return;
      XmasAudio.context = context;
      if (window.isSecureContext && context.audioWorklet && window.AudioWorkletNode) {
        XmasAudio.attachWorklet(context).catch(function(e) {
          console.warn('xmascard: no audio worklet (' + e.message + '): a script processor plays');
          XmasAudio.attachScript(context);
        });
      } else {
        XmasAudio.attachScript(context);
      }
    },
    // Its buffers must hold what the output asks for at once, or it plays them with gaps.
    attachScript: function(context) {
      var frames = 2048;
      while (frames < 16384 && frames < (context.baseLatency || 0) * context.sampleRate) frames *= 2;
      var node = context.createScriptProcessor(frames, 0, 1);
      node.onaudioprocess = function(event) {
        XmasAudio.render(event.outputBuffer.getChannelData(0));
      };
      node.connect(context.destination);
      XmasAudio.node = node;
      XmasAudio.kind = 'script';
    },
    // The processor (speaker-worklet.js) beside the page, or inside a card file.
    attachWorklet: function(context) {
      var embedded = Module.xmasEmbedded && Module.xmasEmbedded.worklet;
      // A card host's page is a folder deeper than the site's files: their root is in the page.
      var hosted = document.querySelector('meta[name="xmascard-card"]');
      var root = hosted && hosted.dataset.root ? new URL(hosted.dataset.root, document.baseURI)
                                               : document.baseURI;
      var url = embedded || new URL('speaker-worklet.js', root).href;
      return context.audioWorklet.addModule(url).then(function() {
        var node = new AudioWorkletNode(context, 'xmas-speaker', {
          numberOfInputs: 0, outputChannelCount: [1],
          processorOptions: {frames: XmasAudio.FRAMES, lowWater: XmasAudio.LOW_WATER},
        });
        node.port.onmessage = function(event) {
          var chunk = new Float32Array(event.data);
          XmasAudio.render(chunk);
          node.port.postMessage(chunk, [chunk.buffer]);
        };
        node.connect(context.destination);
        XmasAudio.node = node;
        XmasAudio.kind = 'worklet';
      });
    },
  },

  // The card flow's naps: setTimeout, cut short when the audio's ticks have work for the card.
  // The wake runs the card (Asyncify's rewind) until its next nap, then returns.
  $XmasNap: {
    wakeUp: null,
    timer: 0,
    wake: function() {
      var wakeUp = XmasNap.wakeUp;
      if (!wakeUp) return;  // the card is not napping: it waits for the page, not for time
      XmasNap.wakeUp = null;
      clearTimeout(XmasNap.timer);
      wakeUp();
    },
  },
  xmas_web_nap__deps: ['$XmasNap'],
  xmas_web_nap: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      XmasNap.wakeUp = wakeUp;
      XmasNap.timer = setTimeout(XmasNap.wake, milliseconds);
    });
  },

  xmas_web_sample_rate__deps: ['$XmasAudio'],
  xmas_web_sample_rate: function() {
    var context = XmasAudio.context || Module.xmas.audioContext;
    return context ? context.sampleRate : 48000;
  },

  // A card file made by the card maker carries its options and its picture inside it
  // (Module.xmasEmbedded); a page on a site takes them from its address.
  xmas_web_option: function(name, out, size) {
    var embedded = Module.xmasEmbedded;
    var params = new URLSearchParams(embedded ? embedded.query : window.location.search);
    // A card host's page names its card's options in the page; they come before the address's.
    var hosted = embedded ? null : document.querySelector('meta[name="xmascard-card"]');
    if (hosted) {
      var own = new URLSearchParams(hosted.content);
      if (own.has(UTF8ToString(name))) params = own;
    }
    var key = UTF8ToString(name);
    if (!params.has(key)) return -1;
    var value = params.get(key);
    if (out) stringToUTF8(value, out, size);
    return lengthBytesUTF8(value);
  },

  // Only http(s) addresses, resolved against the page; the browser's own cross-origin rules
  // apply. The page fetches (card-page.js: its deadlines, what it shows while it waits, the
  // 16 MB cut): a file that does not come in time is offered again there, and the card waits;
  // one that is not there, or too large, is missing, as the card then reports.
  xmas_web_fetch: function(url) {
    var address = UTF8ToString(url);
    var files = Module.xmasEmbedded ? Module.xmasEmbedded.files : {};
    if (Object.prototype.hasOwnProperty.call(files, address)) {
      Module.xmasHeldBytes = files[address];
      return files[address].length;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var fetched = Module.xmasPage.fetchPicture(address);
      if (!fetched) {
        err('xmascard: not an http(s) address: ' + address);
        wakeUp(-1);
        return;
      }
      fetched.then(function(bytes) {
        Module.xmasPage.progress('picture', 1, 1);
        if (bytes instanceof Error) {
          err('xmascard: cannot fetch ' + address + ': ' + bytes.message);
          wakeUp(-1);
          return;
        }
        Module.xmasHeldBytes = bytes;
        wakeUp(bytes.length);
      });
    });
  },

  xmas_web_take_bytes: function(out) {
    HEAPU8.set(Module.xmasHeldBytes, out);
    Module.xmasHeldBytes = null;
  },

  // Waits for the gesture that opens the card, or a dropped picture: 1 for a dropped one.
  xmas_web_wait_open: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      Module.xmasPage.whenOpened(function(dropped) { wakeUp(dropped ? 1 : 0); });
    });
  },

  xmas_web_drop_pending: function() {
    return Module.xmasPage.dropped ? 1 : 0;
  },

  xmas_web_take_drop: function() {
    var page = Module.xmasPage;
    if (!page.dropped) return -1;
    Module.xmasHeldBytes = page.dropped;
    page.dropped = null;
    // Taken by the card that ran: no open waits for it any more.
    if (page.pending && page.pending.dropped) page.pending = null;
    return Module.xmasHeldBytes.length;
  },

  xmas_web_viewport: function(out) {
    HEAPF64[out >> 3] = window.innerWidth;
    HEAPF64[(out >> 3) + 1] = window.innerHeight;
    HEAPF64[(out >> 3) + 2] = window.devicePixelRatio || 1;
  },

  xmas_web_last_pointer: function(out) {
    var at = Module.xmasPage.pointer || [-1, -1];
    HEAPF64[out >> 3] = at[0];
    HEAPF64[(out >> 3) + 1] = at[1];
  },

  // What changed of the page, prescaled by whole factors in the card's memory (640 x 350 times
  // those, RGBA), put straight onto the shown canvas, which the browser stretches linearly to
  // the letterbox's size. Puts alone: a draw from another canvas would make the browser
  // snapshot that canvas each frame and copy it again at the next put.
  xmas_web_present: function(rgba, rects, count, x, y, width, height, factorX, factorY, ratio) {
    var page = Module.xmasPage, stats = Module.xmas.stats;
    var view = Module.xmas.viewCanvas;
    var w = 640 * factorX, h = 350 * factorY;
    if (view.width !== w || view.height !== h || !page.viewContext) {
      view.width = w;
      view.height = h;
      // Desynchronized: presented straight from the canvas, without a copy through the page's
      // compositor each frame (the renderer's dearest work for a bare canvas without a GPU).
      // A frame that tears shows snow half a pass on, which nobody can see.
      page.viewContext = view.getContext('2d', {alpha: false, desynchronized: true});
    }
    var context = page.viewContext;
    page.place(x / ratio, y / ratio, width / ratio, height / ratio);
    // The wasm memory's view, made again only when the memory has grown or the size changed.
    if (!page.image || page.image.data.buffer !== HEAPU8.buffer || page.imageAt !== rgba ||
        page.image.width !== w || page.image.height !== h) {
      page.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
      page.imageAt = rgba;
    }
    var image = page.image;
    var r = HEAP32.subarray(rects >> 2, (rects >> 2) + count * 4);
    var i, area = 0;
    for (i = 0; i < r.length; i += 4) {
      context.putImageData(image, 0, 0, r[i] * factorX, r[i + 1] * factorY, r[i + 2] * factorX,
                           r[i + 3] * factorY);
      area += r[i + 2] * r[i + 3];
    }
    stats.factors = [factorX, factorY];
    stats.rects += count;
    stats.areas.push(area);  // of the last frames, for the tests
    if (stats.areas.length > 64) stats.areas.shift();
    page.showCard();
    stats.frames++;
    stats.shownPass = stats.pass;
    if (stats.firstFrame === null) stats.firstFrame = performance.now();
  },

  xmas_web_visible: function() {
    return document.hidden ? 0 : 1;
  },

  // The card's fatal report line, waiting for any key (or a tap).
  xmas_web_report: function(line) {
    Module.xmasPage.showReport(UTF8ToString(line));
  },

  xmas_web_show_text: function(html) {
    Module.xmasPage.showText(UTF8ToString(html));
  },

  xmas_web_card_ended: function(status) {
    Module.xmasPage.cardEnded(status);
  },

  xmas_web_cursor: function(visible) {
    document.body.style.cursor = visible ? '' : 'none';
  },

  xmas_web_toggle_fullscreen: function() {
    Module.xmasPage.toggleFullscreen();
  },

  // The places the pointer can choose (the menu's buttons), and the frames shown until then:
  // the frame after those holds them drawn.
  xmas_web_targets: function(count) {
    Module.xmas.targets = count;
    Module.xmas.stats.targetsFrame = Module.xmas.stats.frames;
    Module.xmasPage.menuTargets(count);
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
    var test = Module.xmas, events = XMAS_SHARED.cardEvents;
    if (test.trace.length < 100000) test.trace.push([performance.now() - test.stats.opened, kind, value]);
    if (kind === events.snowPass) test.stats.pass = value;
    if (kind === events.menuOpened || kind === events.menuChoice)
      Module.xmasPage.menuShown(kind === events.menuOpened, value);
  },

  // Every entry the player takes: the tick of the audio stream, as the tone log has them.
  xmas_web_tone: function(tick, counted, ticks, divisor) {
    if (Module.xmas.tones.length < 100000) Module.xmas.tones.push([tick, counted, ticks, divisor]);
  },
});
