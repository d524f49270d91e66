"""The card's static site in real headless Chromium, against the native card's headless run.

Usage: web_test.py SITE_DIR NATIVE_XMASCARD
"""

import base64
import gzip
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import cdp

SITE = NATIVE = None
WEB_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                           "backends", "web")
WORDS = os.path.join(WEB_SOURCES, "words")
# The numbers the page shares with the card's code: its events and the menu's choices.
with open(os.path.join(WEB_SOURCES, "shared_constants.json"), encoding="utf-8") as f:
    SHARED = json.load(f)
TIMER_HZ = 1193180
SILENT_DIVISOR = 18
EXIT_PROGRAM, CANCEL, STOP_MUSIC, RESUME_MUSIC = (
    SHARED["menuChoices"][k] for k in ("exitProgram", "cancel", "stopMusic", "resumeMusic"))
SNOW_PASS, MENU_OPENED, MENU_CHOICE = (
    SHARED["cardEvents"][k] for k in ("snowPass", "menuOpened", "menuChoice"))
CANCEL_AT = (319, 205)  # a driver position on the menu's CANCEL button
# The menu's buttons: the driver rows a click chooses, and the x of their middle.
BUTTON_ROWS = {STOP_MUSIC: (105, 124), RESUME_MUSIC: (135, 154), EXIT_PROGRAM: (165, 184),
               CANCEL: (195, 214)}
BUTTON_MIDDLE_X = 320
SITE_FILES = ["apple-touch-icon.png", "card-page.js", "csp-hashes.txt", "favicon.png",
              "icon-192.png", "icon-512.png", "index.html", "manifest.webmanifest", "preview.png",
              "speaker-worklet.js", "words.js", "xmas.ddr", "xmascard.js", "xmascard.wasm"]
# The card maker beside the card (its own tests: maker_test.py).
MAKER_FILES = ["card-file.js", "h264.js", "make.html", "make.js", "maker-media.js", "maker.js",
               "maker.wasm", "video.js", "yuv420.js"]


def words(language):
    with open(os.path.join(WORDS, language + ".json"), encoding="utf-8") as f:
        return json.load(f)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return tuple(int.from_bytes(head[16 + 4 * k:20 + 4 * k], "big") for k in (0, 1))


def native_report(picture):
    """The native card's fatal report line for that picture, and its exit status."""
    folder, result = native_run("--until", "3", "--picture", picture)
    shutil.rmtree(folder)
    return result.stderr.strip().split("\n")[0], result.returncode


def native_run(*args):
    """The native headless card in a scratch folder; the folder holds its outputs."""
    folder = tempfile.mkdtemp(prefix="xmas-native-")
    if "--picture" not in args:
        args = ("--picture", os.path.join(SITE, "xmas.ddr")) + args
    result = subprocess.run([NATIVE, "--headless"] + list(args),
                            cwd=folder, capture_output=True, text=True, timeout=120)
    return folder, result


def write_script(text):
    handle, path = tempfile.mkstemp(prefix="xmas-input-", suffix=".txt")
    with os.fdopen(handle, "w") as f:
        f.write(text)
    return path


def native_page(when, *args):
    folder, _ = native_run("--until", "8", "--shot", "%s=shot.png" % when, *args)
    try:
        return cdp.read_png_rgba(os.path.join(folder, "shot.png"))[2]
    finally:
        shutil.rmtree(folder)


class PageTest(unittest.TestCase):
    width, height = 1024, 768
    endless = None  # a file of the site that never ends

    def setUp(self):
        self.served = tempfile.mkdtemp(prefix="xmas-site-")
        for name in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, name), self.served)
        self.site = cdp.Site(self.served, self.endless)
        self.browser = cdp.Browser(self.width, self.height)

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.served)

    def open_card(self, query="", key=None):
        b = self.browser
        b.open(self.site.url + query)
        self.assertEqual(b.evaluate("document.body.dataset.state"), "start")
        self.assertEqual(b.evaluate("Module.xmas.stats.frames"), 0, "nothing before the click")
        if key:
            b.key(key)
        else:
            b.click(self.width // 2, self.height // 2)

    def native_passes(self, passes, *args):
        """The native card's pages at the ends of those snow passes."""
        shots = sum((["--shot", "pass:%d=%d.png" % (k, k)] for k in passes), [])
        folder, _ = native_run("--until", "8", *(shots + list(args)))
        try:
            return [cdp.read_png_rgba(os.path.join(folder, "%d.png" % k))[2] for k in passes]
        finally:
            shutil.rmtree(folder)

    def choose_cancel_through_the_letterbox(self):
        """Opens the menu with a move onto CANCEL's place and clicks it there."""
        b = self.browser
        x, y = b.driver_point(*CANCEL_AT)
        b.mouse("mouseMoved", x, y)
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)
        wait_for_buttons(b)
        b.click(x, y)
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_CHOICE)
        self.assertEqual([e[2] for e in self.card_events(MENU_CHOICE)], [CANCEL])

    def card_events(self, kind):
        return self.browser.evaluate("Module.xmas.trace.filter(e => e[1] === %d)" % kind)

    def wait_passes(self, count):
        """Until the card has run that many more snow passes: it reads its keys and the pointer
        in each, so what they would have done is done by then."""
        self.browser.wait_for("Module.xmas.stats.pass >= %d" %
                              (self.browser.evaluate("Module.xmas.stats.pass") + count))


def wait_for_buttons(browser):
    """Until the menu's buttons are drawn and the pointer can choose them."""
    browser.wait_for("Module.xmas.targets > 0")


def first_pass_ms(browser):
    """When the first snow pass ended, in ms from the opening gesture."""
    return browser.evaluate("Module.xmas.trace.find(e => e[1] === %d)[0]" % SNOW_PASS)


class CardPictures(PageTest):
    def test_title_then_snow_match_the_native_card(self):
        self.open_card()
        b = self.browser
        title = native_page("0.3")
        shown = None
        while b.evaluate("Module.xmas.stats.pass") == 0:
            shown, _ = b.page_rgba()
            if shown == title:
                break
        self.assertIsNotNone(shown, "no title before the snow")
        self.assertEqual(cdp.differing_pixels(shown, title), 0,
                         "the title differs from the native card's")

        b.wait_for("Module.xmas.stats.shownPass >= 40")
        snow, shown_pass = b.page_rgba()
        natives = self.native_passes((shown_pass, shown_pass + 1))
        self.assertIn(snow, natives, "snow pass %d differs from the native card's" % shown_pass)
        self.assertNotEqual(natives[0], natives[1], "the snow moves between passes")
        # What went to the canvases in pieces is still, whole, the page's whole-number prescale.
        self.assertEqual(b.prescale_mismatches(), 0)


class CardGreeting(PageTest):
    def test_the_address_gives_the_title_its_words(self):
        words = ("--greeting", "Happy Holidays!", "--from", "Love, Ann & Tom")
        self.open_card("?greeting=Happy%20Holidays!&from=Love%2C%20Ann%20%26%20Tom")
        b = self.browser
        title = native_page("0.3", *words)
        self.assertNotEqual(title, native_page("0.3"), "the words change the title")
        shown = None
        while b.evaluate("Module.xmas.stats.pass") == 0:
            shown, _ = b.page_rgba()
            if shown == title:
                break
        self.assertEqual(cdp.differing_pixels(shown, title), 0,
                         "the title differs from the native card's with the same words")


    def shown_title(self, title):
        b = self.browser
        shown = None
        while b.evaluate("Module.xmas.stats.pass") == 0:
            shown, _ = b.page_rgba()
            if shown == title:
                break
        return shown

    def test_words_in_utf8_match_the_native_card(self):
        # The page draws the letters the command line draws, and a character the font lacks
        # as the "?" the command line would refuse.
        for query, words in (("?greeting=Joyeux%20No%C3%ABl", "Joyeux No\u00ebl"),
                             ("?greeting=Love%20%E8%81%96%20Ann", "Love ? Ann")):
            with self.subTest(query=query):
                self.browser.close()
                self.browser = cdp.Browser(self.width, self.height)
                self.open_card(query)
                title = native_page("1.0", "--greeting", words)
                shown = self.shown_title(title)
                self.assertEqual(cdp.differing_pixels(shown, title), 0,
                                 "the title differs from the native card's for %s" % words)
        self.assertTrue(any("has no \"\u8056\"" in line for line in self.console_lines()),
                        "the missing character is told on the console")

    def console_lines(self):
        self.browser.evaluate("1")  # gathers the events that came meanwhile
        return [" ".join(str(a.get("value", "")) for a in e["params"]["args"])
                for e in self.browser.events if e.get("method") == "Runtime.consoleAPICalled"]

    def test_words_too_long_are_cut_after_the_last_word_that_fits(self):
        many = "Merry Christmas and a Happy New Year to all of you from all of us at number 42"
        self.open_card("?greeting=" + many.replace(" ", "%20"))
        title = native_page("1.0", "--greeting",
                            "Merry Christmas and a Happy New Year to all of you from all")
        self.assertEqual(cdp.differing_pixels(self.shown_title(title), title), 0)
        self.assertTrue(any("cut to" in line for line in self.console_lines()))

    def test_title_seconds_from_the_address(self):
        # The card's own words held 3 s instead of its half second; with words and 0, no hold.
        self.open_card("?title-seconds=3")
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 1", timeout=6)
        self.assertGreaterEqual(first_pass_ms(b), 3000, "the title is held")
        self.browser.close()
        self.browser = cdp.Browser(self.width, self.height)
        self.open_card("?greeting=Hi&title-seconds=0")
        self.browser.wait_for("Module.xmas.stats.pass >= 1", timeout=2.5)

    def test_a_tap_ends_the_hold_without_opening_the_menu(self):
        self.open_card("?greeting=Joyeux%20No%C3%ABl")
        b = self.browser
        # Asserts that nothing happens for 1.5 s: the words are held.
        time.sleep(1.5)
        self.assertEqual(b.evaluate("Module.xmas.stats.pass"), 0, "the words are held")
        b.click(self.width // 2, self.height // 2)
        b.wait_for("Module.xmas.stats.pass >= 1", timeout=3)
        self.assertLess(first_pass_ms(b), 4500, "the tap ended the 5 s hold early")
        self.wait_passes(10)
        self.assertEqual(self.card_events(MENU_OPENED), [], "the tap opened no menu")


class TheSite(PageTest):
    def test_the_site_is_its_files_and_asks_nothing_of_other_hosts(self):
        self.assertEqual(sorted(os.listdir(SITE)), sorted(SITE_FILES + MAKER_FILES))
        sizes = [os.path.getsize(os.path.join(SITE, name)) for name in SITE_FILES]
        packed = 0
        for name in SITE_FILES:
            with open(os.path.join(SITE, name), "rb") as f:
                packed += len(gzip.compress(f.read(), 9))
        self.assertLessEqual(sum(sizes), 1536 * 1024, "the site within 1.5 MB")
        self.assertLessEqual(packed, 500 * 1024, "the site within 500 KB gzipped")
        b = self.browser
        b.send("Network.enable")
        self.open_card()
        b.wait_for("Module.xmas.stats.pass >= 5")
        asked = [e["params"]["request"]["url"] for e in b.events
                 if e.get("method") == "Network.requestWillBeSent"]
        self.assertIn(self.site.url + "xmas.ddr", asked)
        self.assertEqual([url for url in asked if not url.startswith(self.site.url)], [])


LOUD = 1000  # a sample beyond this sounds


class CardSound(PageTest):
    node = "worklet"  # the loopback address is a secure context
    alone = True  # it listens in real time: not beside other browsers (tests/web/parallel.py)
    # What the card plays, in window.recorded; window.recordedFrames counts it all, and
    # window.onset is the frame where it first sounds (null before).
    RECORD = """(() => {
        const a = Module.xmas.audio;
        const recorder = a.context.createScriptProcessor(4096, 1, 1);
        window.recorded = [];
        window.recordedFrames = 0;
        window.onset = null;
        recorder.onaudioprocess = e => {
            const block = new Float32Array(e.inputBuffer.getChannelData(0));
            if (window.onset === null) {
                const loud = block.findIndex(v => Math.abs(v) > %f);
                if (loud >= 0) window.onset = window.recordedFrames + loud;
            }
            window.recorded.push(block);
            window.recordedFrames += block.length;
            e.outputBuffer.getChannelData(0).fill(0);
        };
        a.node.connect(recorder);
        recorder.connect(a.context.destination);
        window.recorder = recorder;
        return a.context.sampleRate;
    })()""" % (LOUD / 32767)

    def recorded_samples(self):
        text = self.browser.evaluate("""(() => {
            const parts = window.recorded;
            window.recorded = [];
            let n = 0;
            for (const p of parts) n += p.length;
            const all = new Int16Array(n);
            let at = 0;
            for (const p of parts)
                for (let i = 0; i < p.length; ++i) all[at++] = Math.round(p[i] * 32767);
            const bytes = new Uint8Array(all.buffer);
            let s = '';
            for (let i = 0; i < bytes.length; i += 0x8000)
                s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            return btoa(s);
        })()""")
        import array
        import base64
        samples = array.array("h")
        samples.frombytes(base64.b64decode(text))
        return samples

    def native_tones(self):
        folder, _ = native_run("--until", "8", "--tone-log", "tones.csv")
        try:
            with open(os.path.join(folder, "tones.csv")) as f:
                lines = f.read().split()[1:]
        finally:
            shutil.rmtree(folder)
        return [tuple(int(v) for v in line.split(",")) for line in lines]

    def test_first_notes_sound_at_the_tone_log_pitches(self):
        self.open_card()
        self.browser.wait_for("!!(Module.xmas.audio && Module.xmas.audio.node)")
        self.assertEqual(self.browser.evaluate("Module.xmas.audio.kind"), self.node)
        rate = record(self.browser)
        tones = self.native_tones()
        first = next(t for t in tones if t[1] and t[3] != SILENT_DIVISOR)
        notes = [t for t in tones if t[1] and t[3] != SILENT_DIVISOR and t[2] >= 100][:8]
        self.assertGreaterEqual(len(notes), 8)
        # Until the recording holds the eighth note from the first sound on, and the player has
        # taken the entries compared.
        end = notes[-1][0] + notes[-1][2]
        frames = int((end - first[0]) * 2048 * rate / TIMER_HZ + 0.1 * rate)
        compared = min(len(tones), 40)
        self.assertGreater(compared, 20)
        self.browser.wait_for("window.onset !== null && window.recordedFrames >= window.onset + %d"
                              " && Module.xmas.tones.length >= %d" % (frames, compared), timeout=15)
        samples = self.recorded_samples()

        # The player takes the same entries as in the native card, tick for tick.
        web = self.browser.evaluate("Module.xmas.tones")
        count = compared
        self.assertEqual([tuple(t[1:]) for t in web[:count]], [t[1:] for t in tones[:count]])
        self.assertEqual([web[i][0] - web[0][0] for i in range(count)],
                         [tones[i][0] - tones[0][0] for i in range(count)])

        # The recording from its first sound lines up with the first audible entry.
        onset = next(i for i, v in enumerate(samples) if abs(v) > LOUD)
        for tick, _, ticks, divisor in notes:
            start = onset + (tick - first[0]) * 2048 * rate / TIMER_HZ
            length = ticks * 2048 * rate / TIMER_HZ
            a, b = int(start + length * 0.25), int(start + length * 0.75)
            self.assertLess(b, len(samples), "the recording ends before the note")
            # The median of five stretches: a stall of the browser's audio in one part of a
            # note (seen on a freshly set-up machine) leaves the others' pitch as it was.
            step = (b - a) // 5
            heard = sorted(zero_crossing_hz(samples[a + k * step:a + (k + 1) * step], rate)
                           for k in range(5))[2]
            wanted = TIMER_HZ / divisor
            self.assertLess(abs(heard - wanted) / wanted, 0.02,
                            "tick %d: heard %.1f Hz, the divisor %d is %.1f Hz" %
                            (tick, heard, divisor, wanted))


    def test_mute_keeps_the_music_running_in_silence(self):
        self.open_card("?mute")
        record(self.browser)
        self.browser.wait_for("window.recordedFrames > 48000 && Module.xmas.tones.some("
                              "t => t[1] && t[3] !== %d)" % SILENT_DIVISOR, timeout=10)
        samples = self.recorded_samples()
        self.assertGreater(len(samples), 48000)
        self.assertEqual(max(abs(v) for v in samples), 0)
        tones = self.browser.evaluate("Module.xmas.tones")
        self.assertTrue(any(t[1] and t[3] != SILENT_DIVISOR for t in tones), "notes were taken")


class CardSoundOverPlainHttp(CardSound):
    """Where the page is no secure context (plain http from another host), a script processor
    plays, tick for tick the same."""
    node = "script"

    def open_card(self, query="", key=None):
        self.browser.send("Page.addScriptToEvaluateOnNewDocument",
                          source="Object.defineProperty(window, 'isSecureContext', "
                                 "{value: false})")
        super().open_card(query, key)

    test_mute_keeps_the_music_running_in_silence = None


def record(browser):
    """Starts recording what the card plays, once its audio node is there; the sample rate."""
    browser.wait_for("!!(Module.xmas.audio && Module.xmas.audio.node)")
    return browser.evaluate(CardSound.RECORD)


def zero_crossing_hz(samples, rate):
    """A square wave's frequency from its sign changes (with a little hysteresis)."""
    crossings, sign, first, last = 0, 0, None, None
    for i, v in enumerate(samples):
        s = 1 if v > 500 else -1 if v < -500 else 0
        if s and s != sign:
            if sign:
                crossings += 1
                first = i if first is None else first
                last = i
            sign = s
    if crossings < 2:
        return 0.0
    return (crossings - 1) / 2 / ((last - first) / rate)


class CardMenu(PageTest):
    def test_pointer_opens_the_menu_and_x_ends_the_card_in_silence(self):
        self.open_card("?fps=30")
        b = self.browser
        record(b)
        b.wait_for("Module.xmas.stats.pass >= 60", timeout=15)
        self.assertEqual(self.card_events(MENU_OPENED), [], "no menu before the pointer moves")
        b.mouse("mouseMoved", 100, 100)
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)
        b.key("x")
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual([e[2] for e in self.card_events(MENU_CHOICE)], [EXIT_PROGRAM])
        self.assertEqual(b.evaluate("Module.xmas.status"), 0)
        self.assertTrue(b.evaluate("getComputedStyle(document.getElementById('open-again'))"
                                   ".display !== 'none'"), "the page offers to open it again")
        self.assertEqual(b.evaluate("document.getElementById('thanks').textContent"),
                         words("en")["thanks"])
        # The page shows the text screen the card leaves, as the native card leaves it.
        script = write_script("1.0 move 100 100\n1.5 key x\n")
        folder, _ = native_run("--until", "5", "--input", script, "--text-dump", "screen.txt")
        os.remove(script)
        try:
            with open(os.path.join(folder, "screen.txt"), encoding="utf-8") as f:
                native_screen = f.read().split("\n")[:25]
        finally:
            shutil.rmtree(folder)
        shown = b.evaluate("document.getElementById('text').textContent").split("\n")[:25]
        self.assertEqual(shown, native_screen)
        # The sound stops with the card, and the audio with it: nothing plays, not even silence.
        b.wait_for("Module.xmas.audio.context.state === 'suspended'")
        b.evaluate("window.recorded = []")  # what the audio buffers still held
        # Asserts that nothing is played for half a second once the card has ended.
        time.sleep(0.5)
        samples = CardSound.recorded_samples(self)
        self.assertEqual(b.evaluate("Module.xmas.audio.context.state"), "suspended")
        self.assertEqual(max((abs(v) for v in samples), default=0), 0,
                         "the sound stops with the card")

        # And it opens again.
        b.evaluate("document.getElementById('open-again').click()")
        b.wait_for("Module.xmas.stats.pass >= 2")


class CardKeys(PageTest):
    def test_keys_choose_as_in_the_window(self):
        self.open_card(key="a")  # a key opens the card as a click does
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 1")
        for name, code, choice in (("Escape", 27, CANCEL), ("s", 0, STOP_MUSIC),
                                   ("r", 0, RESUME_MUSIC)):
            seen = len(b.evaluate("Module.xmas.trace"))
            b.key("q")  # any key opens the menu
            b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d)" % (seen, MENU_OPENED))
            b.key(name, code)
            chosen = "Module.xmas.trace.slice(%d).filter(e => e[1] === %d)" % (seen, MENU_CHOICE)
            b.wait_for(chosen + ".length")
            choices = b.evaluate(chosen)
            self.assertEqual([e[2] for e in choices], [choice], name)
            # The pause after the menu, then the snow again.
            b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d && e[0] > %f)" %
                       (seen, SNOW_PASS, choices[0][0]))


    def test_f11_stays_the_browsers(self):
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        b.key("F11", 122)
        self.wait_passes(10)
        self.assertEqual(self.card_events(MENU_OPENED), [], "F11 reached the card")
        b.key("F10", 121)  # the card's keys do open the menu
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)


class CardWindow(PageTest):
    width, height = 1600, 900  # wider than 4:3: black bars left and right

    def test_the_card_fills_the_window_at_four_to_three(self):
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        left, top, width, height, inner_w, inner_h = b.evaluate(
            "(() => { const r = Module.xmas.viewCanvas.getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height, innerWidth, innerHeight]; })()")
        self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)
        self.assertEqual(height, inner_h, "the card fills the window's height")
        self.assertAlmostEqual(left, (inner_w - width) / 2, delta=1)
        self.assertEqual(top, 0)
        factors = b.evaluate("Module.xmas.stats.factors")
        self.assertEqual(factors, [max(1, int(width) // 640), max(1, int(height) // 350)])
        self.assertNotEqual(factors, [1, 1])

    def test_a_resize_while_it_snows_shows_the_whole_page_at_the_new_factors(self):
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        self.assertEqual(b.evaluate("Module.xmas.stats.factors"), [1, 2])
        for width, height, factors in ((1920, 1080, [2, 3]), (700, 400, [1, 1])):
            b.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                   deviceScaleFactor=1, mobile=False)
            b.wait_for("Module.xmas.stats.factors.join() === '%d,%d'" % tuple(factors))
            b.wait_for("Module.xmas.stats.shownPass >= %d" %
                       (b.evaluate("Module.xmas.stats.shownPass") + 3))
            snow, shown_pass = b.page_rgba()
            self.assertIn(snow, self.native_passes((shown_pass, shown_pass + 1)),
                          "pass %d at %dx%d" % (shown_pass, width, height))
            self.assertEqual(b.prescale_mismatches(), 0)

    def test_nothing_is_presented_while_nothing_changes(self):
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        b.mouse("mouseMoved", 100, 100)
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)
        self.assertIn("EXIT PROGRAM", b.evaluate("Module.xmas.viewCanvas.getAttribute('aria-label')"))
        # The menu drawn and shown, the snow stands still under it.
        wait_for_buttons(b)
        b.wait_for("Module.xmas.stats.frames > Module.xmas.stats.targetsFrame")
        frames = b.evaluate("Module.xmas.stats.frames")
        # Asserts that nothing is presented for 0.6 s while nothing changes.
        time.sleep(0.6)
        self.assertEqual(b.evaluate("Module.xmas.stats.frames"), frames)
        # A pressed button, then the menu's place put back, is all that changes and is sent.
        b.key("s")
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_CHOICE)
        areas = b.evaluate("Module.xmas.stats.areas.slice(%d - Module.xmas.stats.frames)" %
                           frames)
        self.assertTrue(areas, "the press was shown")
        self.assertLess(areas[0], 640 * 350 // 20, areas)
        self.assertLess(max(areas), 640 * 350 // 5, areas)
        self.assertEqual(b.prescale_mismatches(), 0)

    def test_a_click_maps_through_the_letterbox(self):
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        self.choose_cancel_through_the_letterbox()

    def test_the_full_screen_button_never_reaches_the_card(self):
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        x, y = b.element_centre("fullscreen")
        b.mouse("mouseMoved", x, y)
        b.click(x, y)
        b.wait_for("!!document.fullscreenElement")
        self.wait_passes(10)
        self.assertEqual(self.card_events(MENU_OPENED), [])
        b.mouse("mouseMoved", *b.driver_point(100, 100))  # the card itself
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)

    def test_no_full_screen_button_where_the_page_cannot_go_full_screen(self):
        with open(os.path.join(self.served, "framed.html"), "w") as page:
            page.write('<!DOCTYPE html><iframe src="index.html" allow="fullscreen \'none\'" '
                       'width="800" height="600"></iframe>')
        b = self.browser
        b.send("Page.navigate", url=self.site.url + "framed.html")
        frame = "document.querySelector('iframe').contentWindow"
        b.wait_for("!!document.querySelector('iframe') && !!(%s.Module && %s.Module.xmas)"
                   % (frame, frame))
        self.assertFalse(b.evaluate("%s.document.fullscreenEnabled" % frame))
        self.assertTrue(b.evaluate("%s.document.getElementById('fullscreen').hidden" % frame))
        self.assertTrue(b.evaluate("document.fullscreenEnabled"), "allowed outside the frame")

    def test_a_hidden_tab_shows_nothing_and_the_music_goes_on(self):
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        hide = ("(() => { for (const [name, value] of [['hidden', %s], ['visibilityState', %s]])"
                " Object.defineProperty(document, name, {value, configurable: true}); })()")
        b.evaluate(hide % ("true", "'hidden'"))
        frames, passes, tones = b.evaluate("[Module.xmas.stats.frames, Module.xmas.stats.pass,"
                                           " Module.xmas.tones.length]")
        b.wait_for("Module.xmas.stats.pass > %d && Module.xmas.tones.length > %d" %
                   (passes + 20, tones))
        frames2, passes2, tones2 = b.evaluate("[Module.xmas.stats.frames, Module.xmas.stats.pass,"
                                              " Module.xmas.tones.length]")
        self.assertEqual(frames2, frames, "nothing presented while hidden")
        self.assertGreater(passes2, passes + 20, "the card runs on")
        self.assertGreater(tones2, tones, "the music goes on")
        b.evaluate(hide % ("false", "'visible'"))
        b.wait_for("Module.xmas.stats.frames > %d" % frames)


class HighDensityScreen(PageTest):
    def test_two_device_pixels_a_point(self):
        b = self.browser
        b.send("Emulation.setDeviceMetricsOverride", width=800, height=600, deviceScaleFactor=2,
               mobile=False)
        self.open_card()
        b.wait_for("Module.xmas.stats.pass >= 5")
        size = b.evaluate("[Module.xmas.viewCanvas.width, Module.xmas.viewCanvas.height]")
        self.assertEqual(size, [640 * 2, 350 * 3], "prescaled for 1600 x 1200 device pixels")
        self.assertEqual(b.prescale_mismatches(), 0)
        self.choose_cancel_through_the_letterbox()


class OtherPictures(PageTest):
    def stripes(self):
        """Stripes of eight colours, made into a picture file by the native picture tool."""
        png = os.path.join(self.served, "stripes.png")
        picture = os.path.join(self.served, "stripes.ddr")
        colours = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0),
                   (170, 0, 170), (170, 85, 0), (170, 170, 170)]
        row = b"".join(bytes(colours[(x // 40) % 8]) for x in range(640))
        cdp.write_png_rgb(png, 640, 350, row * 350)
        subprocess.run([os.path.join(os.path.dirname(NATIVE), "xmascard-picture"), "encode",
                        png, picture], check=True, capture_output=True)
        return picture

    def check_snow_over(self, picture):
        b = self.browser
        b.wait_for("Module.xmas.stats.shownPass >= 10")
        shown, shown_pass = b.page_rgba()
        natives = self.native_passes((shown_pass, shown_pass + 1), "--picture", picture)
        self.assertIn(shown, natives, "pass %d over %s" % (shown_pass, picture))
        self.assertNotIn(shown, self.native_passes((shown_pass, shown_pass + 1)))

    def test_a_picture_from_the_address(self):
        picture = self.stripes()
        self.open_card("?picture=stripes.ddr")
        self.check_snow_over(picture)

    def test_a_dropped_picture_replaces_the_card(self):
        picture = self.stripes()
        with open(picture, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        seen = len(b.evaluate("Module.xmas.trace"))
        b.evaluate("""(() => {
            const bytes = Uint8Array.from(atob('%s'), c => c.charCodeAt(0));
            const files = new DataTransfer();
            files.items.add(new File([bytes], 'stripes.ddr'));
            window.dispatchEvent(new DragEvent('drop', {dataTransfer: files, cancelable: true}));
        })()""" % data)
        b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d && e[2] === 1)" %
                   (seen, SNOW_PASS))
        self.check_snow_over(picture)


class BadPicture(PageTest):
    def check_report(self, query, native_picture, answer):
        report, status = native_report(native_picture)
        self.assertIn(" in module picture_loader at address ", report)
        self.open_card(query)
        b = self.browser
        self.assertEqual(b.wait_for("Module.xmas.report"), report)
        # Once, on the card's own screen: the page adds no copy and no file or option names.
        self.assertNotIn(" in module ", b.evaluate("document.body.innerText"))
        self.assertNotIn("xmascard", b.evaluate("document.body.innerText"))
        self.assertEqual(b.evaluate("Module.xmas.stats.pass"), 0, "no snow after the report")
        answer()  # "Hit any key", or a click
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(b.evaluate("Module.xmas.status"), status)
        left, top, right, bottom, width, height = b.element_box("open-again")
        self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height)

    def test_missing_picture_answers_a_key(self):
        self.check_report("?picture=missing.ddr", os.path.join(self.served, "missing.ddr"),
                          lambda: self.browser.key("a"))

    def test_broken_picture_answers_a_click(self):
        broken = os.path.join(self.served, "broken.ddr")
        with open(broken, "wb") as f:
            f.write(b"garbage\r\n1,2\r\n")
        self.check_report("?picture=broken.ddr", broken,
                          lambda: self.browser.click(self.width // 2, self.height // 2))


class EndlessPicture(PageTest):
    endless = "endless.ddr"

    def test_a_picture_without_end_is_cut_at_16_mb_with_the_cards_report(self):
        report, _ = native_report(os.path.join(self.served, "missing.ddr"))
        self.open_card("?picture=endless.ddr")
        b = self.browser
        self.assertEqual(b.wait_for("Module.xmas.report", timeout=60), report)
        sent = self.site.server.sent
        self.assertGreaterEqual(sent, 16 << 20)
        # What the server counts as sent includes what lies in the loopback's socket buffers
        # when the page stops reading (as large as the kernel's tcp_wmem and tcp_rmem let them
        # grow: 4 and 32 MB on a stock kernel) and in the browser's own pipe to the page; a
        # busy machine fills them before the cut is seen. A fetch that was never cut runs on
        # for the whole wait, far past this.
        self.assertLess(sent, 64 << 20, "the fetch stopped soon after 16 MB")
        self.assertLess(b.evaluate("performance.memory ? performance.memory.usedJSHeapSize : 0"),
                        100 << 20)


class Phone(PageTest):
    """A phone: touch only, sound waiting for a gesture (the browser's own rule here)."""
    width, height = 390, 844

    def setUp(self):
        super().setUp()
        self.browser.phone(self.width, self.height)

    def navigate(self, query=""):
        self.browser.send("Page.navigate", url=self.site.url + query)
        self.browser.wait_for("!!window.Module && !!Module.xmas")

    def tap_driver(self, x, y, below_css=0):
        left, top, width, height = self.browser.evaluate(
            "(() => { const r = Module.xmas.viewCanvas.getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        self.browser.tap(left + (x + 0.5) * width / 640,
                         top + (y + 0.5) * height / 350 + below_css)

    def open_menu(self):
        b = self.browser
        seen = len(b.evaluate("Module.xmas.trace"))
        self.tap_driver(320, 175)  # where the card's pointer already is
        b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d)" % (seen, MENU_OPENED))
        wait_for_buttons(b)
        return seen

    def test_a_tap_while_loading_gives_carols_and_taps_reach_the_menu(self):
        b = self.browser
        b.throttle(150 * 1024)
        b.send("Network.setCacheDisabled", cacheDisabled=True)
        self.navigate("?fps=30")
        # Some of the card's code has come, not all.
        b.wait_for("document.getElementById('progress').getAttribute('aria-valuenow') > 0")
        self.assertEqual(b.evaluate("document.body.dataset.state"), "start")
        self.assertFalse(b.evaluate("Module.xmas.ready"), "tapped before the card arrived")
        en = words("en")
        self.assertEqual(b.evaluate("document.getElementById('open-hint').textContent"),
                         en["open_tap"])
        self.assertEqual(b.evaluate("document.getElementById('hints').textContent"),
                         en["hints_touch"])
        b.tap(self.width / 2, self.height / 2)
        b.wait_for("document.getElementById('status').textContent.includes('%')")
        b.wait_for("Module.xmas.stats.pass >= 30", timeout=30)
        self.assertEqual(b.evaluate("Module.xmas.audioContext.state"), "running")
        record(b)
        b.wait_for("window.onset !== null")
        samples = CardSound.recorded_samples(self)
        self.assertGreater(max(abs(v) for v in samples), LOUD, "the carols sound")
        self.assertEqual(b.evaluate("getComputedStyle(document.getElementById('turn')).display"),
                         "block", "a hint to turn the phone")

        # Taps beside the buttons, in CSS px from a button's top edge or its middle: within
        # 10 px of one, the nearest is chosen (the gaps between buttons are 8.4 px here).
        for button, edge, off, chosen in ((STOP_MUSIC, 0, -8, STOP_MUSIC),
                                          (CANCEL, 0, -3, CANCEL),
                                          (EXIT_PROGRAM, None, 10, EXIT_PROGRAM)):
            seen = self.open_menu()
            rows = BUTTON_ROWS[button]
            y = (rows[0] + rows[1]) / 2 if edge is None else rows[edge]
            self.tap_driver(BUTTON_MIDDLE_X, y, off)
            choices = "Module.xmas.trace.slice(%d).filter(e => e[1] === %d)" % (seen, MENU_CHOICE)
            b.wait_for(choices + ".length")
            self.assertEqual([e[2] for e in b.evaluate(choices)], [chosen], (button, off))
            if chosen != EXIT_PROGRAM:
                b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d && e[0] > %f)" %
                           (seen, SNOW_PASS, b.evaluate(choices)[0][0]))
        b.wait_for("document.body.dataset.state === 'ended'")
        left, top, right, bottom, width, height = b.element_box("open-again")
        self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height)

    def test_a_tap_far_from_the_buttons_chooses_nothing(self):
        b = self.browser
        self.navigate()
        b.tap(self.width / 2, self.height / 2)
        b.wait_for("Module.xmas.stats.pass >= 5")
        seen = self.open_menu()
        self.tap_driver(BUTTON_MIDDLE_X, BUTTON_ROWS[STOP_MUSIC][0], -20)
        # Asserts that nothing is chosen for half a second (the menu's loop runs no passes).
        time.sleep(0.5)
        self.assertEqual(self.card_events(MENU_CHOICE), [])
        self.tap_driver(BUTTON_MIDDLE_X, 205)  # on CANCEL
        b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d)" % (seen, MENU_CHOICE))
        self.assertEqual([e[2] for e in self.card_events(MENU_CHOICE)], [CANCEL])
        # The same spot again, where the pointer stayed, once the snow is back after the pause:
        # still a move that opens the menu.
        b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d && e[0] > %f)" %
                   (seen, SNOW_PASS, self.card_events(MENU_CHOICE)[0][0]))
        seen = len(b.evaluate("Module.xmas.trace"))
        self.tap_driver(BUTTON_MIDDLE_X, 205)
        b.wait_for("Module.xmas.trace.slice(%d).some(e => e[1] === %d)" % (seen, MENU_OPENED))


FINGER_MENU = {"menu-stop": STOP_MUSIC, "menu-resume": RESUME_MUSIC, "menu-exit": EXIT_PROGRAM,
               "menu-cancel": CANCEL}
# Every control of the page's screens: none may cover another.
CONTROLS = ["fullscreen", "make-own-start", "retry", "open-again", "make-own-end"] + list(FINGER_MENU)
COVERED = """((ids) => ids.flatMap(id => {
    const e = document.getElementById(id);
    const r = e.getBoundingClientRect();
    if (!r.width || !r.height || getComputedStyle(e).visibility === 'hidden') return [];
    const at = [[r.left + r.width / 2, r.top + r.height / 2], [r.left + 1, r.top + 1],
                [r.right - 1.5, r.top + 1], [r.left + 1, r.bottom - 1.5],
                [r.right - 1.5, r.bottom - 1.5]];
    return at.filter(([x, y]) => { const hit = document.elementFromPoint(x, y);
                                   return !hit || !e.contains(hit); })
             .map(([x, y]) => id + ' at ' + Math.round(x) + ',' + Math.round(y) + ' under ' +
                  ((document.elementFromPoint(x, y) || {}).id || '?'));
}))(%s)""" % json.dumps(CONTROLS)
SIZES = [(320, 568), (375, 667), (390, 844), (430, 932), (768, 1024), (1280, 800), (1920, 1080)]


class FingerMenu(Phone):
    def boxes(self):
        return {id: self.browser.element_box(id)[:4] for id in FINGER_MENU}

    def check_place(self):
        b = self.browser
        card = b.evaluate("(() => { const r = Module.xmas.viewCanvas.getBoundingClientRect();"
                          " return [r.left, r.top, r.right, r.bottom]; })()")
        boxes = self.boxes()
        for id, (left, top, right, bottom) in boxes.items():
            self.assertGreaterEqual(right - left, 48, id)
            self.assertGreaterEqual(bottom - top, 48, id)
            self.assertTrue(0 <= left and right <= self.browser.evaluate("innerWidth") and
                            0 <= top and bottom <= self.browser.evaluate("innerHeight"), id)
            outside = right <= card[0] or left >= card[2] or bottom <= card[1] or top >= card[3]
            self.assertTrue(outside, "%s %r on the picture %r" % (id, boxes[id], card))
        for a, b_ in ((a, b_) for a in boxes for b_ in boxes if a < b_):
            (l1, t1, r1, b1), (l2, t2, r2, b2) = boxes[a], boxes[b_]
            apart = max(l2 - r1, l1 - r2, t2 - b1, t1 - b2)
            self.assertGreaterEqual(apart, 8, (a, b_))
        self.assertEqual(b.evaluate(COVERED), [])
        return card, boxes

    def choose(self, id):
        b = self.browser
        seen = self.open_menu()
        self.assertEqual(b.evaluate("document.activeElement.id"), "menu-cancel")
        self.placed = self.check_place()
        b.tap(*b.element_centre(id))
        chosen = "Module.xmas.trace.slice(%d).filter(e => e[1] === %d)" % (seen, MENU_CHOICE)
        b.wait_for(chosen + ".length")
        self.assertEqual([e[2] for e in b.evaluate(chosen)], [FINGER_MENU[id]], id)
        b.wait_for("document.getElementById('finger-menu').hidden")
        return b.evaluate(chosen)[0][0]

    def test_four_buttons_for_fingers_below_and_beside_the_picture(self):
        b = self.browser
        self.navigate("?fps=30")
        b.wait_for("Module.xmas.ready")
        self.assertTrue(b.evaluate("document.getElementById('finger-menu').hidden"),
                        "no finger menu before the card's")
        b.tap(self.width / 2, self.height / 2)
        b.wait_for("Module.xmas.stats.pass >= 2")
        labels = b.evaluate("[...document.querySelectorAll('#finger-menu button')]"
                            ".map(e => [e.textContent, e.getAttribute('aria-label')])")
        en = words("en")
        self.assertEqual(labels, [["STOP MUSIC", en["menu_stop"]], ["RESUME MUSIC", en["menu_resume"]],
                                  ["EXIT PROGRAM", en["menu_exit"]], ["CANCEL", en["menu_cancel"]]])
        for id in ("menu-cancel", "menu-stop", "menu-resume"):
            at = self.choose(id)
            if id == "menu-stop":
                self.assertEqual(b.evaluate("document.getElementById('menu-note').textContent"),
                                 en["stop_note"])
            # The card's own pause after its menu, then the snow again.
            b.wait_for("Module.xmas.trace.some(e => e[1] === %d && e[0] > %f)" % (SNOW_PASS, at))
        card, boxes = self.placed
        self.assertTrue(all(box[1] >= card[3] for box in boxes.values()), "below when upright")
        # Turned: beside the picture; Esc on it is CANCEL and reaches the card no other way.
        b.phone(self.height, self.width)
        b.wait_for("innerWidth === %d && Module.xmas.viewCanvas.getBoundingClientRect().height"
                   " === innerHeight" % self.height)
        seen = self.open_menu()
        card, boxes = self.check_place()
        self.assertTrue(all(box[2] <= card[0] or box[0] >= card[2] for box in boxes.values()))
        b.key("Enter", 13)  # on CANCEL, not the card's Enter (EXIT PROGRAM)
        chosen = "Module.xmas.trace.slice(%d).filter(e => e[1] === %d)" % (seen, MENU_CHOICE)
        b.wait_for(chosen + ".length")
        self.assertEqual([e[2] for e in b.evaluate(chosen)], [CANCEL])
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d && e[0] > %f)" %
                   (SNOW_PASS, b.evaluate(chosen)[0][0]))
        self.choose("menu-exit")
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(b.evaluate("document.activeElement.id"), "open-again")
        # The card leaves its text screen blank: nothing there for a screen reader.
        self.assertEqual(b.evaluate("document.getElementById('text').textContent.trim()"), "")
        self.assertEqual(b.evaluate("document.getElementById('screen').getAttribute('aria-hidden')"),
                         "true")

    test_a_tap_while_loading_gives_carols_and_taps_reach_the_menu = None
    test_a_tap_far_from_the_buttons_chooses_nothing = None


class NoControlCovers(PageTest):
    def check_sizes(self, screen):
        b = self.browser
        for width, height in SIZES + [(h, w) for w, h in SIZES]:
            b.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                   deviceScaleFactor=1, mobile=False)
            b.wait_for("innerWidth === %d && innerHeight === %d" % (width, height))
            b.next_frames()
            self.assertEqual(b.evaluate(COVERED), [], "%s at %dx%d" % (screen, width, height))

    def test_at_every_size_upright_and_turned(self):
        b = self.browser
        b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.open(self.site.url)
        self.check_sizes("start")
        b.key("a")
        b.wait_for("Module.xmas.stats.pass >= 2")
        b.key("q")
        wait_for_buttons(b)
        self.check_sizes("menu")
        b.key("x")
        b.wait_for("document.body.dataset.state === 'ended'")
        self.check_sizes("end")


class SlowLink(Phone):
    """400 kbps down, 400 ms for each request, as the protocol emulates it."""

    def test_a_tap_before_the_scripts_opens_with_sound(self):
        b = self.browser
        b.throttle(50 * 1000, latency_ms=400)
        b.send("Network.setCacheDisabled", cacheDisabled=True)
        # What the live regions say, each change of their words once.
        b.send("Page.addScriptToEvaluateOnNewDocument", source="""
            window.spoken = [];
            new MutationObserver(changes => {
                for (const c of changes) {
                    const node = c.target.nodeType === 1 ? c.target : c.target.parentElement;
                    const live = node && node.closest('[aria-live]');
                    if (live && live.textContent.trim()) window.spoken.push(live.textContent);
                }
            }).observe(document, {subtree: true, childList: true, characterData: true});
            window.progress = [];
            new MutationObserver(() => window.progress.push(Number(
                document.getElementById('progress').getAttribute('aria-valuenow'))))
                .observe(document, {subtree: true, attributes: true,
                                    attributeFilter: ['aria-valuenow']});""")
        b.send("Page.navigate", url=self.site.url + "?fps=30")
        # As soon as the page's first bytes are there: before its scripts have come.
        b.wait_for("!!window.xmasEarly", interval=0.005)
        self.assertFalse(b.evaluate("!!window.Module"), "tapped before the page's scripts ran")
        b.tap(self.width / 2, self.height / 2)
        self.assertTrue(b.evaluate("window.xmasEarly.opened"))
        b.wait_for("document.body.dataset.state === 'card'", timeout=30)
        spoken = b.evaluate("window.spoken")
        self.assertTrue(spoken, "the load is told")
        self.assertLessEqual(len(spoken), 5, spoken)
        progress = b.evaluate("window.progress")
        self.assertGreater(len(set(progress)), 3, "the progress is shown as it comes")
        self.assertEqual(progress, sorted(progress), "the progress never goes back")
        self.assertEqual(b.evaluate("Module.xmas.audioContext.state"), "running")
        record(b)
        b.wait_for("window.onset !== null", timeout=15)
        self.assertGreater(max(abs(v) for v in CardSound.recorded_samples(self)), LOUD)

    test_a_tap_while_loading_gives_carols_and_taps_reach_the_menu = None
    test_a_tap_far_from_the_buttons_chooses_nothing = None


class StalledPicture(Phone):
    def setUp(self):
        super().setUp()
        # A server that takes the connection and never answers.
        self.stalled = socket.socket()
        self.stalled.bind(("127.0.0.1", 0))
        self.stalled.listen(8)
        self.accepted = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        try:
            while True:
                self.accepted.append(self.stalled.accept()[0])
        except OSError:
            pass

    def tearDown(self):
        self.stalled.close()
        for connection in self.accepted:
            connection.close()
        super().tearDown()

    def test_is_told_within_the_deadline_and_asked_again(self):
        b = self.browser
        quiet = SHARED["fetchQuietMs"] / 1000
        address = "http://127.0.0.1:%d/stalled.ddr" % self.stalled.getsockname()[1]
        self.navigate("?picture=" + address)
        b.tap(self.width / 2, self.height / 2)
        # The title does not wait for the picture: it is there, waiting with the card's own line.
        b.wait_for("document.body.dataset.state === 'card'")
        started = time.monotonic()
        b.wait_for("!document.getElementById('problem').hidden", timeout=quiet + 10)
        self.assertGreaterEqual(time.monotonic() - started, quiet - 2)
        en = words("en")
        self.assertEqual(b.evaluate("document.getElementById('problem-text').textContent"),
                         en["failed_picture"] + " " + en["failed_late"])
        self.assertEqual(b.evaluate("[document.body.dataset.state, Module.xmas.stats.pass,"
                                    " Module.xmas.report]"), ["card", 0, None],
                         "the card waits on its title, with no report")
        self.assertEqual(b.evaluate(COVERED), [])
        asked = len(self.accepted)
        b.tap(*b.element_centre("retry"))
        b.wait_for("document.getElementById('problem').hidden")
        deadline = time.monotonic() + 10
        while len(self.accepted) <= asked and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertGreater(len(self.accepted), asked, "asked again")
        self.assertEqual(b.evaluate("Module.xmas.trace.length"), 0, "the tap reached no card")

    test_a_tap_while_loading_gives_carols_and_taps_reach_the_menu = None
    test_a_tap_far_from_the_buttons_chooses_nothing = None


class RefusedPicture(PageTest):
    def test_a_server_that_refuses_this_page_is_told_apart(self):
        # Another origin that sends no CORS headers: fetch cannot read it, an opaque request can.
        other = cdp.Site(self.served)
        try:
            self.open_card("?picture=" + other.url + "xmas.ddr")
            b = self.browser
            b.wait_for("!document.getElementById('problem').hidden")
            en = words("en")
            self.assertEqual(b.evaluate("document.getElementById('problem-text').textContent"),
                             en["failed_picture"] + " " + en["failed_refused"])
        finally:
            other.close()


class LandscapePhone(Phone):
    width, height = 844, 390

    def test_the_fatal_report_ends_with_a_tap(self):
        report, status = native_report(os.path.join(self.served, "missing.ddr"))
        b = self.browser
        self.navigate("?picture=missing.ddr")
        b.wait_for("Module.xmas.ready")
        b.tap(self.width / 2, self.height / 2)
        self.assertEqual(b.wait_for("Module.xmas.report"), report)
        b.tap(self.width / 2, self.height / 2)
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(b.evaluate("Module.xmas.status"), status)
        left, top, right, bottom, width, height = b.element_box("open-again")
        self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height)

    test_a_tap_while_loading_gives_carols_and_taps_reach_the_menu = None
    test_a_tap_far_from_the_buttons_chooses_nothing = None


class SmallScreens(PageTest):
    def test_open_again_is_on_the_screen_at_every_size(self):
        b = self.browser
        for width, height in ((320, 320), (390, 844), (844, 390), (568, 320), (1024, 768)):
            b.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                   deviceScaleFactor=1, mobile=False)
            if b.evaluate("document.body.dataset.state || ''") != "ended":
                self.open_card(key="a")
                b.wait_for("Module.xmas.stats.pass >= 2")
                b.key("x")  # the menu, and the key that chooses EXIT PROGRAM in it
                b.key("x")
                b.wait_for("document.body.dataset.state === 'ended'")
            b.wait_for("innerWidth === %d && innerHeight === %d" % (width, height))
            b.next_frames()  # the page's resize handler has laid the end screen out
            left, top, right, bottom, w, h = b.element_box("open-again")
            self.assertTrue(0 <= left < right <= w and 0 <= top < bottom <= h,
                            "%dx%d: %r" % (width, height, (left, top, right, bottom)))
            self.assertEqual([w, h], [width, height])


class Languages(PageTest):
    def check_french(self):
        b = self.browser
        fr, en = words("fr"), words("en")
        self.assertNotEqual(fr["open_click"], en["open_click"])
        self.assertEqual(b.evaluate("document.documentElement.lang"), "fr")
        self.assertEqual(b.evaluate("document.getElementById('open-hint').textContent"),
                         fr["open_click"])
        self.assertEqual(b.evaluate("document.querySelector('.invite span').textContent"),
                         fr["invite"])
        b.click(self.width // 2, self.height // 2)
        b.wait_for("Module.xmas.stats.pass >= 2")
        b.key("x")
        b.key("x")
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(b.evaluate("document.getElementById('thanks').textContent"),
                         fr["thanks"])
        self.assertEqual(b.evaluate("document.getElementById('open-again').textContent"),
                         fr["open_again"])

    def test_lang_in_the_address(self):
        self.browser.open(self.site.url + "?lang=fr")
        self.check_french()

    def test_a_french_browser(self):
        b = self.browser
        agent = b.evaluate("navigator.userAgent")
        b.send("Emulation.setUserAgentOverride", userAgent=agent, acceptLanguage="fr-CA,fr")
        b.open(self.site.url)
        self.check_french()

    def test_every_table_has_every_word(self):
        en = words("en")
        tables = sorted(name[:-5] for name in os.listdir(WORDS) if name.endswith(".json"))
        self.assertEqual(tables, sorted("en fr de es it pt pt-BR nl pl cs sv da no fi el ru uk".split()))
        for language in tables:
            table = words(language)
            self.assertEqual(sorted(table), sorted(en), language)
            for key, text in table.items():
                self.assertEqual(re.findall(r"\{\w+\}", text), re.findall(r"\{\w+\}", en[key]),
                                 (language, key))

    def test_a_line_falls_back_to_english_and_keeps_the_names_it_is_not_given(self):
        # words.js, which the card maker's page loads too.
        b = self.browser
        b.open(self.site.url)
        tables = {"en": {"hello": "Hello {name}, {place}", "only_en": "English"},
                  "fr": {"hello": "Bonjour {name}, {place}"}}
        for language, key, values, said in (
                ("fr", "hello", {"name": "Ann"}, "Bonjour Ann, {place}"),
                ("fr", "hello", None, "Bonjour {name}, {place}"),
                ("en", "hello", {"name": "Ann", "place": 0}, "Hello Ann, 0"),
                ("fr", "only_en", {}, "English"),
                ("fr", "in_no_table", {}, "in_no_table")):
            with self.subTest(language=language, key=key, values=values):
                self.assertEqual(b.evaluate("XmasWords.say(%s)" % ", ".join(
                    json.dumps(v) for v in (tables, language, key, values))), said)

    def test_an_unknown_language_falls_back_to_english(self):
        self.browser.open(self.site.url + "?lang=xx")
        self.assertEqual(self.browser.evaluate("document.documentElement.lang"), "en")


class LinkPreview(PageTest):
    def meta(self, html, attribute, name):
        found = re.search(r'<meta %s="%s" content="([^"]*)"' % (attribute, re.escape(name)), html)
        self.assertIsNotNone(found, name)
        return found.group(1)

    def test_the_head_and_its_files(self):
        with open(os.path.join(SITE, "index.html"), encoding="utf-8") as f:
            html = f.read()
        self.assertRegex(html, r'<html lang="en">')
        self.assertTrue(self.meta(html, "name", "description"))
        self.assertEqual(self.meta(html, "property", "og:title"), "A Christmas card")
        self.assertTrue(self.meta(html, "property", "og:description"))
        image = self.meta(html, "property", "og:image")
        self.assertEqual(image, "preview.png", "relative without a site address")
        width, height = png_size(os.path.join(SITE, image))
        self.assertGreaterEqual((width, height), (1200, 630))
        self.assertGreaterEqual(height, 630)
        for rel, name, size in (("icon", "favicon.png", 32),
                                ("apple-touch-icon", "apple-touch-icon.png", 180)):
            self.assertRegex(html, r'<link rel="%s"[^>]* href="%s"' % (rel, name))
            self.assertEqual(png_size(os.path.join(SITE, name)), (size, size))
        self.assertRegex(html, r'<link rel="manifest" href="manifest.webmanifest"')
        with open(os.path.join(SITE, "manifest.webmanifest")) as f:
            manifest = json.load(f)
        self.assertTrue(manifest["name"])
        sizes = {}
        for icon in manifest["icons"]:
            sizes[icon["sizes"]] = png_size(os.path.join(SITE, icon["src"]))
        self.assertEqual(sizes, {"192x192": (192, 192), "512x512": (512, 512)})

    def test_the_preview_shows_the_title(self):
        width, height, preview = cdp.read_png_rgba(os.path.join(SITE, "preview.png"))
        title = native_page("0.3")

        def page(x, y):
            return title[(y * 640 + x) * 4:][:3]

        # Wherever the title is one colour over a few pixels (stripes, panel), the preview,
        # the title at 4:3 in its middle, has that colour; its sides are black.
        card_width = height * 4 // 3
        left = (width - card_width) // 2
        compared = set()
        for y in range(4, 346, 6):
            for x in range(4, 636, 6):
                colour = page(x, y)
                if any(page(x + dx, y + dy) != colour for dx in range(-3, 4)
                       for dy in range(-3, 4)):
                    continue
                px = left + int((x + 0.5) * card_width / 640)
                py = int((y + 0.5) * height / 350)
                self.assertEqual(preview[(py * width + px) * 4:][:3], colour, (x, y))
                compared.add(colour)
        self.assertGreaterEqual(len(compared), 3, "stripes and panel compared")
        self.assertEqual(preview[(300 * width + 5) * 4:][:3], b"\0\0\0")

    def test_an_absolute_image_address_with_the_sites(self):
        script = os.path.join(os.path.dirname(WORDS), "site_page.cmake")
        out = os.path.join(self.served, "page.html")
        subprocess.run(["cmake", "-DPAGE=" + os.path.join(os.path.dirname(WORDS), "index.html"),
                        "-DWORDS_DIR=" + WORDS, "-DSITE_URL=https://cards.example/xmas/",
                        "-DOUT=" + out, "-P", script], check=True)
        with open(out, encoding="utf-8") as f:
            html = f.read()
        self.assertEqual(self.meta(html, "property", "og:image"),
                         "https://cards.example/xmas/preview.png")
        self.assertEqual(self.meta(html, "property", "og:url"), "https://cards.example/xmas/")

    def test_title_and_text_alternative_carry_the_greeting(self):
        b = self.browser
        b.open(self.site.url + "?greeting=Happy%20Holidays!&from=Love%2C%20Ann")
        self.assertIn("Happy Holidays!", b.evaluate("document.title"))
        view = "document.getElementById('view')"
        self.assertEqual(b.evaluate(view + ".getAttribute('role')"), "img")
        label = b.evaluate(view + ".getAttribute('aria-label')")
        self.assertIn("Happy Holidays!", label)
        self.assertIn("Love, Ann", label)


class Keyboard(PageTest):
    def test_tab_reaches_full_screen_before_anything_opens(self):
        b = self.browser
        b.open(self.site.url)
        b.key("Tab", 9)
        self.assertEqual(b.evaluate("document.activeElement.id"), "fullscreen")
        self.assertEqual(b.evaluate("document.body.dataset.state"), "start")
        for kind in ("keyDown", "keyUp"):  # on the button: full screen, and the card stays closed
            b.send("Input.dispatchKeyEvent", type=kind, key="Enter", windowsVirtualKeyCode=13,
                   **({"text": "\r"} if kind == "keyDown" else {}))
        b.wait_for("!!document.fullscreenElement")
        self.assertEqual(b.evaluate("document.body.dataset.state"), "start")
        self.assertTrue(b.evaluate("document.getElementById('hints').textContent"))
        b.key("a")
        b.wait_for("Module.xmas.stats.pass >= 1")


class MakerLinks(PageTest):
    def test_the_start_and_end_screens_lead_to_the_maker(self):
        b = self.browser
        self.open_card(key="a")
        b.wait_for("Module.xmas.stats.pass >= 2")
        b.key("x")
        b.key("x")
        b.wait_for("document.body.dataset.state === 'ended'")
        left, top, right, bottom, w, h = b.element_box("make-own-end")
        self.assertTrue(0 <= left < right <= w and 0 <= top < bottom <= h)
        # From the start screen a click on the link goes there and opens no card.
        b.open(self.site.url)
        left, top, right, bottom, w, h = b.element_box("make-own-start")
        self.assertTrue(0 <= left < right <= w and 0 <= top < bottom <= h)
        self.assertEqual(b.evaluate("document.getElementById('make-own-start').textContent"),
                         "Make your own card")
        b.click((left + right) / 2, (top + bottom) / 2)
        b.wait_for("location.pathname.endsWith('/make.html') && !!document.getElementById('photo')")


class DroppedAtTheStart(OtherPictures):
    def test_a_picture_dropped_on_the_start_screen_opens_with_sound(self):
        picture = self.stripes()
        b = self.browser
        b.open(self.site.url)
        data = {"items": [], "files": [picture], "dragOperationsMask": 1}
        b.send("Input.dispatchDragEvent", type="dragEnter", x=200, y=200, data=data)
        b.send("Input.dispatchDragEvent", type="dragOver", x=200, y=200, data=data)
        b.send("Input.dispatchDragEvent", type="drop", x=200, y=200, data=data)
        b.wait_for("Module.xmas.stats.pass >= 2")
        self.assertEqual(b.evaluate("Module.xmas.audioContext.state"), "running")
        self.check_snow_over(picture)

    test_a_picture_from_the_address = None
    test_a_dropped_picture_replaces_the_card = None


if __name__ == "__main__":
    SITE, NATIVE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
