"""The card's static site in real headless Chromium, against the native card's headless run.

Usage: web_test.py SITE_DIR NATIVE_XMASCARD
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import cdp

SITE = NATIVE = None
TIMER_HZ = 1193180
SILENT_DIVISOR = 18
EXIT_PROGRAM = 0  # the menu's choice


def native_run(*args):
    """The native headless card in a scratch folder; the folder holds its outputs."""
    folder = tempfile.mkdtemp(prefix="xmas-native-")
    if "--picture" not in args:
        args = ("--picture", os.path.join(SITE, "xmas.ddr")) + args
    result = subprocess.run([NATIVE, "--headless"] + list(args),
                            cwd=folder, capture_output=True, text=True, timeout=120)
    return folder, result


def native_page(when, *args):
    folder, _ = native_run("--until", "8", "--shot", "%s=shot.png" % when, *args)
    try:
        return cdp.read_png_rgba(os.path.join(folder, "shot.png"))[2]
    finally:
        shutil.rmtree(folder)


class PageTest(unittest.TestCase):
    width, height = 1024, 768

    def setUp(self):
        self.served = tempfile.mkdtemp(prefix="xmas-site-")
        for name in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, name), self.served)
        self.site = cdp.Site(self.served)
        self.browser = cdp.Browser(self.width, self.height)

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.served)

    def open_card(self, query=""):
        b = self.browser
        b.open(self.site.url + query)
        self.assertEqual(b.evaluate("document.body.dataset.state"), "start")
        self.assertEqual(b.evaluate("Module.xmas.stats.frames"), 0, "nothing before the click")
        b.click(self.width // 2, self.height // 2)

    def card_events(self, kind):
        return self.browser.evaluate("Module.xmas.trace.filter(e => e[1] === %d)" % kind)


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
        folder, _ = native_run("--until", "8", *sum(
            (["--shot", "pass:%d=%d.png" % (k, k)] for k in (shown_pass, shown_pass + 1)), []))
        try:
            natives = [cdp.read_png_rgba(os.path.join(folder, "%d.png" % k))[2]
                       for k in (shown_pass, shown_pass + 1)]
        finally:
            shutil.rmtree(folder)
        self.assertIn(snow, natives, "snow pass %d differs from the native card's" % shown_pass)
        self.assertNotEqual(natives[0], natives[1], "the snow moves between passes")


class CardSound(PageTest):
    RECORD = """(() => {
        const a = Module.xmasAudio;
        const recorder = a.context.createScriptProcessor(4096, 1, 1);
        window.recorded = [];
        recorder.onaudioprocess = e => {
            window.recorded.push(new Float32Array(e.inputBuffer.getChannelData(0)));
            e.outputBuffer.getChannelData(0).fill(0);
        };
        a.node.connect(recorder);
        recorder.connect(a.context.destination);
        window.recorder = recorder;
        return a.context.sampleRate;
    })()"""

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
        rate = self.browser.evaluate(self.RECORD)
        time.sleep(5)
        samples = self.recorded_samples()
        tones = self.native_tones()

        # The player takes the same entries as in the native card, tick for tick.
        web = self.browser.evaluate("Module.xmas.tones")
        count = min(len(web), 40)
        self.assertGreater(count, 20)
        self.assertEqual([tuple(t[1:]) for t in web[:count]], [t[1:] for t in tones[:count]])
        self.assertEqual([web[i][0] - web[0][0] for i in range(count)],
                         [tones[i][0] - tones[0][0] for i in range(count)])

        # The recording from its first sound lines up with the first audible entry.
        onset = next(i for i, v in enumerate(samples) if abs(v) > 1000)
        first = next(t for t in tones if t[1] and t[3] != SILENT_DIVISOR)
        notes = [t for t in tones if t[1] and t[3] != SILENT_DIVISOR and t[2] >= 100][:8]
        self.assertGreaterEqual(len(notes), 8)
        for tick, _, ticks, divisor in notes:
            start = onset + (tick - first[0]) * 2048 * rate / TIMER_HZ
            length = ticks * 2048 * rate / TIMER_HZ
            a, b = int(start + length * 0.25), int(start + length * 0.75)
            self.assertLess(b, len(samples), "the recording ends before the note")
            heard = zero_crossing_hz(samples[a:b], rate)
            wanted = TIMER_HZ / divisor
            self.assertLess(abs(heard - wanted) / wanted, 0.02,
                            "tick %d: heard %.1f Hz, the divisor %d is %.1f Hz" %
                            (tick, heard, divisor, wanted))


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
        rate = b.evaluate(CardSound.RECORD)
        b.wait_for("Module.xmas.stats.pass >= 60", timeout=15)
        self.assertEqual(self.card_events(1), [], "no menu before the pointer moves")
        b.mouse("mouseMoved", 100, 100)
        b.wait_for("Module.xmas.trace.some(e => e[1] === 1)")
        b.key("x")
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual([e[2] for e in self.card_events(2)], [EXIT_PROGRAM])
        self.assertEqual(b.evaluate("Module.xmas.status"), 0)
        self.assertTrue(b.evaluate("getComputedStyle(document.getElementById('again'))"
                                   ".display !== 'none'"), "the page offers to open it again")
        time.sleep(0.4)  # what the audio buffers still held
        b.evaluate("window.recorded = []")
        time.sleep(1)
        samples = CardSound.recorded_samples(self)
        self.assertGreater(len(samples), rate // 2)
        self.assertEqual(max(abs(v) for v in samples), 0, "the sound stops with the card")

        # And it opens again.
        b.evaluate("document.getElementById('again').click()")
        b.wait_for("Module.xmas.stats.pass >= 2")


class CardKeysAndPointer(PageTest):
    def test_pointer_maps_through_the_letterbox(self):
        # 1024 x 768 is 4:3 without bars; a letterbox appears in a wider window.
        self.open_card()
        b = self.browser
        b.wait_for("Module.xmas.stats.pass >= 5")
        rect = b.evaluate("(() => { const r = Module.xmas.viewCanvas.getBoundingClientRect();"
                          " return [r.left, r.top, r.width, r.height, innerWidth, innerHeight];"
                          " })()")
        left, top, width, height, inner_w, inner_h = rect
        self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)
        self.assertTrue(width == inner_w or height == inner_h, "the card fills the window")
        self.assertAlmostEqual(left, (inner_w - width) / 2, delta=1)
        self.assertAlmostEqual(top, (inner_h - height) / 2, delta=1)


class BadPicture(PageTest):
    def check_report(self, query, native_picture):
        folder, result = native_run("--until", "3", "--picture", native_picture)
        shutil.rmtree(folder)
        report = result.stderr.strip().split("\n")[0]
        self.assertIn(" in module picture_loader at address ", report)
        self.open_card(query)
        b = self.browser
        shown = b.wait_for("document.getElementById('report').textContent.includes(' in module ')"
                           " && document.getElementById('report').textContent")
        self.assertIn(report, shown)
        self.assertEqual(b.evaluate("Module.xmas.stats.pass"), 0, "no snow after the report")
        b.key("a")  # "Hit any key"
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(b.evaluate("Module.xmas.status"), result.returncode)

    def test_missing_picture(self):
        self.check_report("?picture=missing.ddr", os.path.join(self.served, "missing.ddr"))

    def test_broken_picture(self):
        broken = os.path.join(self.served, "broken.ddr")
        with open(broken, "wb") as f:
            f.write(b"garbage\r\n1,2\r\n")
        self.check_report("?picture=broken.ddr", broken)


if __name__ == "__main__":
    SITE, NATIVE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
