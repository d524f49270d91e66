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
    // A file whose size becomes known late (the picture after the code) adds to the whole:
    // the bar holds where it was until the rest catches up.
    percent = Math.max(percent, page.shownPercent || 0);
    page.shownPercent = percent;
    $('progress-bar').style.width = percent + '%';
    $('progress').setAttribute('aria-valuenow', percent);
    if (test.ready || page.failed) {
      if (test.ready) document.body.dataset.ready = '';
      $('status').textContent = '';  // what did not arrive is said on its own
    } else {
      var kind = test.state === 'opening' ? 'opening' : 'loading';
      $('status').textContent = say(kind, {percent: percent});
      announce(say(kind, {percent: '\u0000'}).replace(/\s*\u0000\s*%?/, ' ').trim());
    }
    $('open-hint').textContent = test.state === 'start' ? say(touch ? 'open_tap' : 'open_click') : '';
  }
  // The live region speaks when what it says changes, not at each percent: a few times a load.
  function announce(text) {
    if (page.announced === text) return;
    page.announced = text;
    $('said').textContent = text;
  }
  page.progress = function(name, got, total) {
    page.loaded[name] = [got, total];
    showProgress();
  };

  // Sound may start only inside a gesture: every gesture makes or resumes the context, so one
  // that comes at any moment (before the code has arrived, on a dropped picture's card) counts.
  // On the end screen only what opens the card again wakes the sound.
  var early = window.xmasEarly || {opened: false, context: null, stop: function() {}};
  early.stop();
  if (early.context) test.audioContext = early.context;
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
    layoutFingerMenu();  // the phone turned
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
    // A blank screen is 25 lines of spaces to a screen reader.
    $('screen').setAttribute('aria-hidden', String(!$('text').textContent.trim()));
    $('text').style.display = '';
    $('thanks').textContent = '';
    $('open-again').style.display = 'none';
    $('ended').style.display = 'flex';
    fitEnded();
  };
  // The text alternative says what the card shows: its title's words and picture, its menu.
  page.menuShown = function(shown, choice) {
    $('view').setAttribute('aria-label', description + (shown ? ' ' + say('menu_open') : ''));
    // STOP MUSIC lets the queued phrase play out, some seconds: the page says so meanwhile.
    clearTimeout(page.noteTimer);
    var stopping = !shown && choice === shared.menuChoices.stopMusic;
    $('menu-note').textContent = stopping ? say('stop_note') : '';
    if (stopping) page.noteTimer = setTimeout(function() { $('menu-note').textContent = ''; }, 6000);
  };

  // The finger menu: the card's four buttons as the page's own, beside the picture, while the
  // card's menu is open. Each clicks the card's button through the card's pointer (the card
  // draws and holds the press itself); its keys stay its own. Nothing of it runs while closed.
  var fingerMenu = $('finger-menu');
  var fingerButtons = ['menu-stop', 'menu-resume', 'menu-exit', 'menu-cancel'];
  var MIN_BUTTON = 48, GAP = 8, BUTTON_WIDTH = 132, CORNER = 52;
  page.menuTargets = function(count) {
    var open = count === fingerButtons.length;
    if (open === !fingerMenu.hidden) return;
    fingerMenu.hidden = !open;
    $('turn').style.visibility = open ? 'hidden' : '';
    if (!open) {
      if (fingerMenu.contains(document.activeElement)) document.activeElement.blur();
      return;
    }
    layoutFingerMenu();
    $('menu-cancel').focus({preventScroll: true});  // where the card puts its pointer
  };
  // Below the picture when upright, beside it when turned, in columns as the room allows; on
  // the picture's lower part, under the card's menu panel, where there is no room outside it.
  function layoutFingerMenu() {
    if (fingerMenu.hidden) return;
    var width = window.innerWidth, height = window.innerHeight;
    var card = test.viewCanvas.getBoundingClientRect();
    var under = card.top + card.height * 241 / 350;  // below the card's menu and its shadow
    var areas = [
      {left: 0, top: card.bottom, width: width, height: height - card.bottom - CORNER},
      {left: 0, top: 0, width: card.left, height: height},
      {left: card.right, top: 0, width: width - card.right, height: height - CORNER},
      {left: 0, top: 0, width: width, height: card.top},
      {left: card.left, top: under, width: card.width, height: card.bottom - under},
    ];
    for (var a = 0; a < areas.length; ++a) {
      for (var c = 0; c < 3; ++c) {
        var area = areas[a], columns = [2, 1, 4][c], rows = 4 / columns;
        var w = Math.min(area.width - 2 * GAP, columns * 200 + (columns - 1) * GAP);
        var h = rows * MIN_BUTTON + (rows - 1) * GAP;
        if (w < columns * BUTTON_WIDTH + (columns - 1) * GAP || h > area.height - 2 * GAP)
          continue;
        var style = fingerMenu.style;
        style.setProperty('--columns', columns);
        style.left = area.left + (area.width - w) / 2 + 'px';
        style.top = area.top + (area.height - h) / 2 + 'px';
        style.width = w + 'px';
        style.height = h + 'px';
        return;
      }
    }
  }
  window.addEventListener('resize', layoutFingerMenu);
  function chooseFinger(id) {
    var index = fingerButtons.indexOf(id);
    if (index >= 0 && Module._xmas_web_click_target) Module._xmas_web_click_target(index);
  }
  fingerButtons.forEach(function(id) {
    $(id).addEventListener('click', function() { chooseFinger(id); });
  });
  // What happens on it never reaches the card: the card's mouse and touch listen on the
  // document, its keys on the window (added after this one, so stopped by it). Its own keys
  // are the button's (Enter, Space), Esc as CANCEL, and moving between its buttons; the card's
  // letters (S, R, X, Q) still choose in the card's menu.
  ['mousedown', 'mouseup', 'mousemove', 'click', 'touchstart', 'touchend'].forEach(
      function(type) {
        fingerMenu.addEventListener(type, function(event) { event.stopPropagation(); });
      });
  window.addEventListener('keydown', function(event) {
    var on = event.target && event.target.id;
    if (fingerMenu.hidden || !fingerMenu.contains(event.target)) return;
    var step = {ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1}[event.key];
    if (['Enter', ' ', 'Escape', 'Tab'].indexOf(event.key) < 0 && !step) return;
    event.stopImmediatePropagation();
    if (event.key === 'Tab') return;  // the browser moves the focus
    event.preventDefault();
    if (step) {
      var at = fingerButtons.indexOf(on);
      // Shown as a key's focus: WebKit hides a focus a script moves after a click.
      $(fingerButtons[(at + step + fingerButtons.length) % fingerButtons.length])
          .focus({focusVisible: true});
    } else {
      chooseFinger(event.key === 'Escape' ? 'menu-cancel' : on);
    }
  }, true);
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
    $('open-again').focus();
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
  // Where the page cannot be shown full screen (an iPhone's browser, a frame not allowed to) it
  // would do nothing, so it is not there.
  var button = $('fullscreen');
  if (!document.fullscreenEnabled) button.hidden = true;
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

  // Every fetch has an end: QUIET ms without a byte, and for the code WHOLE ms in all (a
  // picture of 16 MB may take minutes on a slow link). Read as a stream, so that the start
  // screen shows how far it has come, and cut at `limit` bytes. Fails with an error whose
  // `kind` says what happened: late, network, refused (the server does not let this page read
  // it), status, large.
  var QUIET = shared.fetchQuietMs, WHOLE = shared.codeWholeMs;
  function failure(kind, message) {
    var error = new Error(message);
    error.kind = kind;
    return error;
  }
  function fetchBytes(address, name, whole, limit) {
    var controller = new AbortController();
    var late = null, timers = [];
    function deadline(ms, what) {
      return setTimeout(function() {
        late = late || failure('late', what);
        controller.abort();
      }, ms);
    }
    function quiet() {
      clearTimeout(timers[0]);
      timers[0] = deadline(QUIET, 'nothing came for ' + QUIET / 1000 + ' s');
    }
    quiet();
    if (whole) timers[1] = deadline(whole, 'not all came within ' + whole / 1000 + ' s');
    var done = function() { timers.forEach(clearTimeout); };
    return fetch(address, {credentials: 'same-origin', signal: controller.signal})
        .then(function(response) {
          quiet();
          if (!response.ok) throw failure('status', response.status + ' ' + response.statusText);
          var total = Number(response.headers.get('Content-Length')) || 0;
          if (total > limit) throw failure('large', 'larger than ' + limit + ' bytes');
          page.progress(name, 0, total);
          var reader = response.body.getReader(), parts = [], got = 0;
          var next = function() {
            return reader.read().then(function(step) {
              if (step.done) {
                var bytes = new Uint8Array(got);
                parts.reduce(function(at, part) { bytes.set(part, at); return at + part.length; }, 0);
                return bytes;
              }
              quiet();
              got += step.value.length;
              if (got > limit) {
                reader.cancel();
                throw failure('large', 'larger than ' + limit + ' bytes');
              }
              parts.push(step.value);
              page.progress(name, got, Math.max(total, got));
              return next();
            });
          };
          return next();
        })
        .catch(function(e) {
          if (late) throw late;
          if (e.kind) throw e;
          // fetch fails alike when the server refuses this page its answer (CORS) and when it
          // cannot be reached; an opaque answer to the same address tells the two apart.
          var probe = new AbortController();
          var probeTimer = setTimeout(function() { probe.abort(); }, QUIET);
          return fetch(address, {mode: 'no-cors', credentials: 'omit', signal: probe.signal})
              .then(function() { return 'refused'; }, function() { return 'network'; })
              .then(function(kind) {
                clearTimeout(probeTimer);
                throw failure(kind, e.message);
              });
        })
        .finally(done);
  }

  // What did not arrive, said in the page's words with a button that asks for it again; the
  // page stays where it was meanwhile (the start screen, or the card's title waiting for its
  // picture).
  var failedWhat = {code: 'failed_code', picture: 'failed_picture'};
  function showFailure(name, error, again) {
    console.warn('xmascard: ' + name + ': ' + error.message);
    var why = {late: 'failed_late', refused: 'failed_refused'}[error.kind] || 'failed_network';
    page.failed = true;
    var text = say(failedWhat[name]) + ' ' + say(why);
    $('problem-text').textContent = text;
    $('problem').hidden = false;
    showProgress();
    announce(text);
    page.retry = function() {
      page.failed = false;
      page.retry = null;
      $('problem').hidden = true;
      showProgress();
      again();
    };
  }
  $('retry').addEventListener('click', function() { if (page.retry) page.retry(); });
  // Its taps and keys are its own: they neither open the card nor reach it.
  ['mousedown', 'mouseup', 'click', 'keydown', 'touchstart', 'touchend'].forEach(function(type) {
    $('problem').addEventListener(type, function(event) { event.stopPropagation(); });
  });

  // The card's code: fetched here (the head's preload has it on its way) so that the start
  // screen can show how far it has come, and fetched again as often as asked.
  var code = new Promise(function(resolve) {
    function attempt() {
      fetchBytes(siteRoot + 'xmascard.wasm', 'code', WHOLE, Infinity).then(function(bytes) {
        resolve(bytes.buffer);
        fetchPicture();  // behind the code, never before it
      }, function(e) {
        showFailure('code', e, attempt);
      });
    }
    attempt();
  });
  function loadFailed(error) {
    console.warn('xmascard: ' + error);
    page.failed = true;
    $('problem-text').textContent = say('load_failed');
    $('problem').hidden = false;
    $('retry').hidden = true;  // a reload is all that helps
    showProgress();
    announce(say('load_failed'));
  }

  // The card's picture, asked for once the code has come; the card's fetch takes the same
  // answer. Only a fetch that ended without a file (late, unreachable, refused) is offered
  // again; a missing or oversized one is the card's to report.
  var PICTURE_LIMIT = 16 * 1024 * 1024;
  var pictures = {};
  function pictureAddress() {
    return params.has('picture') ? params.get('picture') : 'xmas.ddr';
  }
  function fetchPicture(address) {
    address = address || pictureAddress();
    if (window.xmasCardFile) return null;  // it carries its picture
    var target;
    try {
      target = new URL(address, window.location.href);
    } catch (e) {
      return null;
    }
    if (target.protocol !== 'http:' && target.protocol !== 'https:') return null;
    if (!pictures[address]) {
      pictures[address] = new Promise(function(resolve) {
        function attempt() {
          fetchBytes(target.href, 'picture', 0, PICTURE_LIMIT).then(resolve, function(e) {
            if (e.kind === 'status' || e.kind === 'large') {
              resolve(e);
              return;
            }
            showFailure('picture', e, attempt);
          });
        }
        attempt();
      });
    }
    return pictures[address];
  }
  page.fetchPicture = fetchPicture;

  setState('start');
  showProgress();
  // A gesture that came before this script counts as it would have here.
  if (early.opened) {
    setState('opening');
    showProgress();
    requestOpen(false);
  }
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
