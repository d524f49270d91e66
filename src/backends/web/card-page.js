// The card's page: the start screen and how far the card has loaded, the gesture that opens
// the card with its sound, the letterbox, the end screen, full screen and dropped pictures.
// The card's code (xmascard.js, with web_bridge.js) calls into Module.xmasPage and writes what
// it does into Module.xmas, the page's test interface.
'use strict';
(function() {
  var $ = function(id) { return document.getElementById(id); };
  // A card file saved by the card maker has no address of its own: its options come with it.
  // A card kept by a card host names them in an element of the page (xmascard-card), so that
  // the page is the same for every card; the address's own options still apply beside them.
  var hosted = document.querySelector('meta[name="xmascard-card"]');
  var params = new URLSearchParams(window.xmasCardFile ? window.xmasCardFile.query
                                   : hosted ? hosted.content : window.location.search);
  if (hosted && !window.xmasCardFile) {
    new URLSearchParams(window.location.search).forEach(function(value, key) {
      if (!params.has(key)) params.append(key, value);
    });
  }
  // Where the site's files are, for a page that is not beside them (a hosted card's).
  var siteRoot = hosted && hosted.dataset.root || '';
  var shared = XmasWords.readBlock('shared-constants');
  var words = XmasWords.open('page-words', params.get('lang'));
  var say = words.say;

  var touch = navigator.maxTouchPoints > 0 ||
      !!(window.matchMedia && matchMedia('(pointer: coarse)').matches);
  document.body.classList.toggle('touch', touch);

  var greeting = params.get('greeting') || 'Merry Christmas';
  // A greeting alone leaves the card's second line empty.
  var from = params.has('from') ? params.get('from')
                                : params.has('greeting') ? '' : 'From Velmontra Labs!';
  var description = say('describe', {greeting: greeting, from: from}).trim();

  // The page's test interface: everything the browser tests and the measuring script read of
  // the page, and nothing else (docs/ARCHITECTURE.md, "The page's test interface"). The page
  // and the card's code keep it up to date; body[data-state] mirrors `state`.
  var test = {
    state: 'start',      // start, opening, card, text, ended
    ready: false,        // the card's code and picture have arrived and it waits to open
    query: params.toString(),  // the address options the card runs with
    language: words.language,
    touch: touch,
    audioContext: null,  // made in the first gesture, handed to the card's audio node
    audio: null,         // the card's audio node: {kind: 'worklet' or 'script', node, context}
    trace: [],           // [ms from opening, card event, value]
    tones: [],           // [tick, counted, ticks, divisor]: every entry the player takes
    targets: 0,          // how many places the pointer can choose now (the menu's buttons)
    report: null,        // the card's fatal report line
    status: null,        // the status the card ended with
    stats: {opened: null, firstFrame: null, frames: 0, rects: 0, areas: [], pass: 0, shownPass: 0,
            factors: [1, 1], targetsFrame: 0},
    viewCanvas: $('view'),
  };

  // What the card's code calls and sets (web_bridge.js).
  var page = {
    pending: null,       // an open asked for before the card waited for it: {dropped}
    waiter: null,        // the card waiting to open
    dropped: null,       // a dropped picture file's bytes, waiting for the card
    pointer: null,       // where the mouse was last seen, in CSS pixels
    loaded: {code: [0, 0], picture: [0, 0]},
    viewContext: null,
  };

  words.fill();
  $('fullscreen').setAttribute('aria-label', say('full_screen'));
  $('fullscreen').title = say('full_screen') + ' (F11)';
  $('start').setAttribute('aria-label', say(touch ? 'open_tap' : 'open_click'));
  $('hints').textContent = say(touch ? 'hints_touch' : 'hints_keys');
  $('view').setAttribute('aria-label', description);
  document.title = greeting + ' – ' + say('page_title');

  function setState(state) {
    test.state = state;
    document.body.dataset.state = state;
  }

  // How far the card's code and picture have come, on the start screen.
  function showProgress() {
    var got = 0, total = 0;
    for (var name in page.loaded) {
      got += page.loaded[name][0];
      total += Math.max(page.loaded[name][0], page.loaded[name][1]);
    }
    var percent = total ? Math.floor(100 * got / total) : 0;
    if (!test.ready) percent = Math.min(percent, 99);
    $('progress-bar').style.width = percent + '%';
    $('progress').setAttribute('aria-valuenow', percent);
    if (test.ready) {
      document.body.dataset.ready = '';
      $('status').textContent = '';
    } else {
      $('status').textContent = say(test.state === 'opening' ? 'opening' : 'loading',
                                    {percent: percent});
    }
    $('open-hint').textContent = test.state === 'start' ? say(touch ? 'open_tap' : 'open_click') : '';
  }
  page.progress = function(name, got, total) {
    page.loaded[name] = [got, total];
    showProgress();
  };

  // Sound may start only inside a gesture: every gesture makes or resumes the context, so one
  // that comes at any moment (before the code has arrived, on a dropped picture's card) counts.
  // On the end screen only what opens the card again wakes the sound.
  function unlockAudio(event, opening) {
    if (!opening && test.state === 'ended' &&
        !(event && event.target && event.target.id === 'open-again'))
      return;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!test.audioContext) {
      try {
        // Where the card's worklet plays: long output buffers, rendered a whole chunk of it at
        // a time. The audio thread then wakes about 6 times a second instead of 47 to 375, and
        // that, not the sound, is most of what audio costs the page; the carols start and stop
        // about 0.4 s after the card asks. Browsers that know no renderSizeHint keep their own
        // quantum, and the worklet copes. A script processor (plain http) keeps short buffers:
        // it plays its own late ones as gaps.
        var worklet = window.isSecureContext && !!window.AudioWorkletNode;
        var options = worklet ? {sampleRate: 48000, latencyHint: 0.2,
                                 renderSizeHint: shared.audioChunkFrames}
                              : {sampleRate: 48000, latencyHint: 'playback'};
        test.audioContext = new Context(options);
      } catch (e) {
        test.audioContext = new Context();
      }
      if (test.audio) test.audio.attach(test.audioContext);
    }
    if (test.audioContext.state !== 'running') test.audioContext.resume().catch(function() {});
  }
  ['touchend', 'click', 'keydown', 'mousedown', 'pointerup'].forEach(function(type) {
    window.addEventListener(type, unlockAudio, true);
  });

  // The card asks to open; it opens at once when the gesture (or a dropped picture) came.
  page.whenOpened = function(callback) {
    test.ready = true;
    showProgress();
    page.waiter = callback;
    if (page.pending) resolveOpen();
  };
  function resolveOpen() {
    var waiter = page.waiter, pending = page.pending;
    page.waiter = page.pending = null;
    test.stats.opened = performance.now();
    test.stats.firstFrame = null;
    test.trace = [];
    test.tones = [];
    test.report = null;
    $('view').setAttribute('aria-label', description);
    setTimeout(function() { waiter(pending.dropped); }, 0);
  }
  function requestOpen(dropped) {
    page.pending = {dropped: dropped || (page.pending && page.pending.dropped) || false};
    if (page.waiter) resolveOpen();
  }

  page.place = function(left, top, width, height) {
    var at = [left, top, width, height].join();
    if (page.placed === at) return;  // each present asks; a style change costs a layout
    page.placed = at;
    var style = test.viewCanvas.style;
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
  };
  page.showCard = function() {
    if (test.state === 'card') return;
    setState('card');
    $('start').style.display = 'none';
    $('ended').style.display = 'none';
    test.viewCanvas.style.display = 'block';
  };
  page.showText = function(html) {
    setState('text');
    test.viewCanvas.style.display = 'none';
    $('start').style.display = 'none';
    $('text').innerHTML = html;
    $('text').style.display = '';
    $('thanks').textContent = '';
    $('open-again').style.display = 'none';
    $('ended').style.display = 'flex';
    fitEnded();
  };
  // The text alternative says what the card shows: its title's words and picture, its menu.
  page.menuShown = function(shown) {
    $('view').setAttribute('aria-label', description + (shown ? ' ' + say('menu_open') : ''));
  };
  page.showReport = function(line) {
    test.report = line;
    $('view').setAttribute('aria-label', description + ' ' + line);
  };
  page.cardEnded = function(status) {
    test.status = status;
    // A fatal report on the card's picture stays there; any other end shows the text screen.
    var onCard = test.state === 'card';
    if (onCard && status === 0) page.showText('');
    if (onCard && status !== 0) $('text').style.display = 'none';
    test.viewCanvas.style.display = onCard && status !== 0 ? 'block' : 'none';
    setState('ended');
    $('thanks').textContent = say(status === 0 ? 'thanks' : 'thanks_error');
    $('open-again').style.display = '';
    $('ended').style.display = 'flex';
    document.body.style.cursor = '';
    fitEnded();
    if (test.audioContext) test.audioContext.suspend().catch(function() {});
  };
  // The end screen at every size: the last screen shrinks to what the line and button leave.
  function fitEnded() {
    if ($('ended').style.display !== 'flex') return;
    var area = $('screen').getBoundingClientRect();
    var text = $('text');
    if (text.style.display !== 'none') {
      text.style.fontSize = '16px';
      var scale = Math.min(area.width / text.scrollWidth, area.height / text.scrollHeight, 1.5);
      text.style.fontSize = Math.max(1, Math.floor(16 * scale * 10) / 10) + 'px';
    }
    if (test.viewCanvas.style.display === 'block') {
      var height = Math.min(area.height, area.width * 3 / 4), width = height * 4 / 3;
      page.place(area.left + (area.width - width) / 2, area.top + (area.height - height) / 2,
                 width, height);
    }
  }
  window.addEventListener('resize', fitEnded);

  page.toggleFullscreen = function() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().then(function() {
        // Phones turn to landscape where the browser lets a full-screen page ask for it.
        if (screen.orientation && screen.orientation.lock)
          return screen.orientation.lock('landscape');
      }).catch(function() {});
    }
  };

  function openFromStart(event) {
    if (test.state !== 'start') return;
    if (event.type === 'keydown' &&
        (event.key === 'Tab' || ['Shift', 'Control', 'Alt', 'Meta'].indexOf(event.key) >= 0))
      return;  // Tab goes on to the full-screen button; a modifier alone is no key yet
    event.preventDefault();
    setState('opening');
    showProgress();
    requestOpen(false);
  }
  $('start').addEventListener('click', openFromStart);
  window.addEventListener('keydown', openFromStart);
  $('open-again').addEventListener('click', function() {
    if (test.state !== 'ended') return;
    setState('opening');
    $('ended').style.display = 'none';
    $('open-again').blur();
    requestOpen(false);
  });
  // The card maker's links lead away: following one opens no card.
  // A card file leaves them out.
  ['make-own-start', 'make-own-end'].forEach(function(id) {
    var link = $(id);
    if (!link) return;
    ['click', 'keydown', 'mousedown', 'touchstart', 'touchend'].forEach(function(type) {
      link.addEventListener(type, function(event) { event.stopPropagation(); });
    });
  });
  // The full-screen button lies in the letterbox: what happens on it never reaches the card.
  var button = $('fullscreen');
  ['mousedown', 'mouseup', 'mousemove', 'click', 'keydown', 'touchstart', 'touchend'].forEach(
      function(type) {
        button.addEventListener(type, function(event) { event.stopPropagation(); });
      });
  // Blurred at once, so Enter or Space typed for the card does not press it again.
  button.addEventListener('click', function() {
    unlockAudio();
    page.toggleFullscreen();
    button.blur();
  });
  ['mousemove', 'mousedown'].forEach(function(type) {
    document.addEventListener(type, function(event) {
      page.pointer = [event.clientX, event.clientY];
    }, true);
  });
  document.addEventListener('contextmenu', function(event) { event.preventDefault(); });
  // A picture file dropped on the page replaces the card's picture.
  window.addEventListener('dragover', function(event) { event.preventDefault(); });
  window.addEventListener('drop', function(event) {
    event.preventDefault();
    var file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file) return;
    unlockAudio(event, true);
    file.arrayBuffer().then(function(buffer) {
      page.dropped = new Uint8Array(buffer);
      if (test.state === 'start' || test.state === 'ended') {
        setState('opening');
        $('ended').style.display = 'none';
        showProgress();
      }
      requestOpen(true);
    });
  });

  // The card's code, fetched here so that the start screen can show how far it has come.
  function fetchCode() {
    return fetch(siteRoot + 'xmascard.wasm').then(function(response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      var total = Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader(), parts = [], got = 0;
      var next = function() {
        return reader.read().then(function(step) {
          if (step.done) {
            var bytes = new Uint8Array(got);
            parts.reduce(function(at, part) { bytes.set(part, at); return at + part.length; }, 0);
            return bytes.buffer;
          }
          parts.push(step.value);
          got += step.value.length;
          page.progress('code', got, Math.max(total, got));
          return next();
        });
      };
      return next();
    });
  }
  function loadFailed(error) {
    console.warn('xmascard: ' + error);
    $('status').textContent = say('load_failed');
  }
  var code = fetchCode();
  code.catch(loadFailed);

  setState('start');
  showProgress();
  window.Module = {
    xmas: test,
    xmasPage: page,
    instantiateWasm: function(imports, receive) {
      code.then(function(bytes) { return WebAssembly.instantiate(bytes, imports); })
          .then(function(result) { receive(result.instance, result.module); })
          .catch(loadFailed);
      return {};
    },
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); },
  };
})();
