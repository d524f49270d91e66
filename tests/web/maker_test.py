"""The card maker (make.html) in real headless Chromium, against the native picture tool and
the native card; the card file it saves also in Firefox ESR.

Usage: maker_test.py SITE_DIR NATIVE_XMASCARD
"""

import base64
import fnmatch
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import bidi
import cdp

SITE = NATIVE = None
GREETING, FROM = "Happy Holidays!", "Love, Ann and Tom"
TITLE_AT = "0.3"  # a card time while the title is shown
WORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "maker",
                     "page", "words")


def tool(*args):
    return subprocess.run([os.path.join(os.path.dirname(NATIVE), "xmascard-picture")] +
                          list(args), check=True, capture_output=True, text=True)


def native_pages(picture, *shots):
    """The native headless card's pages (RGBA) at the given --shot times, with the words."""
    folder = tempfile.mkdtemp(prefix="xmas-native-")
    try:
        args = [NATIVE, "--headless", "--picture", picture, "--greeting", GREETING,
                "--from", FROM, "--until", "30"]
        for k, when in enumerate(shots):
            args += ["--shot", "%s=%d.png" % (when, k)]
        subprocess.run(args, cwd=folder, check=True, capture_output=True, timeout=120)
        return [cdp.read_png_rgba(os.path.join(folder, "%d.png" % k))[2]
                for k in range(len(shots))]
    finally:
        shutil.rmtree(folder)


def mean_difference(a, b, channels_a=4, channels_b=4):
    """Mean absolute difference of the RGB channels, over 255."""
    total = count = 0
    for i, j in zip(range(0, len(a), channels_a), range(0, len(b), channels_b)):
        total += abs(a[i] - b[j]) + abs(a[i + 1] - b[j + 1]) + abs(a[i + 2] - b[j + 2])
        count += 3
    return total / count / 255


def firefox_page(firefox):
    """The card's page as Firefox's shown canvas holds it: 640 x 350 RGBA bytes."""
    return base64.b64decode(firefox.evaluate(cdp.PAGE_READ)[0])


def closest_title(browser, title):
    """The title as the page shows it, drawn in steps: the closest of its pages to the native
    card's, until the snow starts."""
    browser.wait_for("Module.xmas.stats.frames > 0", timeout=30)
    best = 1.0
    read = browser.page_rgba if isinstance(browser, cdp.Browser) else lambda: (
        firefox_page(browser), None)
    while browser.evaluate("Module.xmas.stats.shownPass") == 0:
        best = min(best, mean_difference(read()[0], title))
        if best <= 0.01:
            break
    return best


def photo_png(path, width=900, height=500):
    """An opaque RGB photo without colour chunks: smooth colours, sharp shapes, not 4:3."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r = (x * 255) // width
            g = (y * 255) // height
            b = 200 if (x // 60 + y // 60) % 2 else 40
            row += bytes((r, g, b))
        rows.append(bytes(row))
    cdp.write_png_rgb(path, width, height, b"".join(rows))


def huge_png(path, width=8000, height=7000):
    """A real PNG of 56 megapixels (black), small on disk."""
    import struct

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    line = b"\0" + bytes(width * 3)
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(line) for _ in range(height)) + packer.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                    8, 2, 0, 0, 0)) +
                chunk(b"IDAT", data) + chunk(b"IEND", b""))


class MakerTest(unittest.TestCase):
    width, height = 1100, 1300

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="xmas-maker-")
        cls.photo = os.path.join(cls.work, "photo.png")
        photo_png(cls.photo)
        cls.picture = os.path.join(cls.work, "photo.ddr")
        tool("encode", cls.photo, cls.picture)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def setUp(self):
        self.site = cdp.Site(SITE)
        self.browser = cdp.Browser(self.width, self.height)
        self.downloads = tempfile.mkdtemp(prefix="xmas-downloads-")
        self.browser.send("Browser.setDownloadBehavior", behavior="allow",
                          downloadPath=self.downloads, eventsEnabled=True)
        b = self.browser
        b.send("Page.navigate", url=self.site.url + "make.html")
        b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.downloads)

    def choose_photo(self, path):
        b = self.browser
        root = b.send("DOM.getDocument")["root"]["nodeId"]
        node = b.send("DOM.querySelector", nodeId=root, selector="#photo")["nodeId"]
        b.send("DOM.setFileInputFiles", nodeId=node, files=[path])

    def type_words(self, element_id, text):
        b = self.browser
        b.evaluate("document.getElementById('%s').focus()" % element_id)
        b.send("Input.insertText", text=text)

    def downloaded(self, pattern, timeout=20):
        """The file the page saved, once the browser says it has all of it."""
        begun = self.browser.wait_for_event(
            "Browser.downloadWillBegin",
            lambda p: fnmatch.fnmatch(p["suggestedFilename"], pattern), timeout)
        self.browser.wait_for_event(
            "Browser.downloadProgress",
            lambda p: p["guid"] == begun["guid"] and p["state"] == "completed", timeout)
        path = os.path.join(self.downloads, begun["suggestedFilename"])
        self.assertTrue(os.path.exists(path), "nothing downloaded as " + pattern)
        return path

    def press(self, element_id):
        """A real click on the element, scrolled into view first; one folded under "Other ways
        to send it" is unfolded first, as a person would."""
        b = self.browser
        if b.evaluate("(() => { const d = document.getElementById('%s').closest('details');"
                      " return !!d && !d.open; })()" % element_id):
            b.evaluate("document.querySelector('#other-ways summary')"
                       ".scrollIntoView({block: 'center'})")
            b.click(*b.evaluate("(() => { const r = document.querySelector('#other-ways summary')"
                                ".getBoundingClientRect(); return [r.left + 20,"
                                " r.top + r.height / 2]; })()"))
            b.wait_for("document.getElementById('other-ways').open")
        b.evaluate("document.getElementById('%s').scrollIntoView({block: 'center'})" %
                   element_id)
        b.click(*b.element_centre(element_id))

    def line(self, element_id):
        return self.browser.evaluate(
            "(() => { const e = document.getElementById('%s');"
            " return [e.textContent, e.classList.contains('bad')]; })()" % element_id)

    def make_card(self):
        self.choose_photo(self.photo)
        self.browser.wait_for("document.getElementById('photo-line').textContent.includes('900')")
        self.type_words("greeting", GREETING)
        self.type_words("from", FROM)


class Picture(MakerTest):
    def test_the_picture_is_the_tools_own(self):
        self.make_card()
        self.press("save-picture")
        saved = self.downloaded("*.ddr")
        with open(saved, "rb") as f, open(self.picture, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the page's picture differs from the tool's")

    def test_all_of_the_photo_on_black_is_the_tools_pad(self):
        self.make_card()
        self.press("fit-pad")
        self.browser.wait_for("document.getElementById('crop-frame').style.display === 'none'")
        self.press("save-picture")
        saved = self.downloaded("*.ddr")
        padded = os.path.join(self.downloads, "padded.ddr")
        tool("encode", self.photo, padded, "--fit", "pad")
        with open(saved, "rb") as f, open(padded, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the page's pad differs from the tool's")

    def test_a_photo_dropped_on_the_page(self):
        b = self.browser
        with open(self.photo, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        b.evaluate("""(() => {
            const bytes = Uint8Array.from(atob('%s'), c => c.charCodeAt(0));
            const files = new DataTransfer();
            files.items.add(new File([bytes], 'photo.png', {type: 'image/png'}));
            document.getElementById('drop').dispatchEvent(
                new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
        })()""" % data)
        b.wait_for("document.getElementById('photo-line').textContent.includes('900')")
        self.press("save-picture")
        with open(self.downloaded("*.ddr"), "rb") as f, open(self.picture, "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_an_avif_photo_decoded_by_the_browser(self):
        # Lossless, so that the browser's pixels are the PNG's and the picture the tool's.
        avif = os.path.join(self.downloads, "photo.avif")
        subprocess.run(["avifenc", "--lossless", self.photo, avif], check=True,
                       capture_output=True)
        self.choose_photo(avif)
        self.browser.wait_for("document.getElementById('photo-line').textContent.includes('AVIF')")
        self.press("save-picture")
        saved = self.downloaded("*.ddr")
        with open(saved, "rb") as f, open(self.picture, "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_the_fitting_rule_shows_as_you_type(self):
        b = self.browser
        self.type_words("greeting", "Merry")
        text, bad = self.line("greeting-fit")
        self.assertFalse(bad)
        self.assertIn("size 6", text)
        left = int(text.split(";")[1].split()[0])
        self.type_words("greeting", "W" * left)
        self.assertFalse(self.line("greeting-fit")[1], "exactly full still fits")
        self.type_words("greeting", "W")
        self.assertTrue(self.line("greeting-fit")[1], "one more is too long")
        b.evaluate("document.getElementById('greeting').value = ''")
        self.type_words("from", "\u8056 <img src=x onerror=\"document.title='typed'\">")
        text, bad = self.line("from-fit")
        self.assertTrue(bad)
        self.assertIn("\u8056", text)
        self.assertEqual(b.evaluate("document.querySelectorAll('main img').length"), 0)
        self.assertIn("from=%E8%81%96", b.evaluate("document.getElementById('card-link').value"))


class Preview(MakerTest):
    def preview(self, expression):
        return self.browser.evaluate(
            "(() => { const w = document.getElementById('preview').contentWindow;"
            " return w.Module && w.Module.calledRun ? (%s) : null; })()" % expression)

    def wait_preview(self, expression, timeout=20):
        return self.browser.wait_for(
            "(() => { const w = document.getElementById('preview').contentWindow;"
            " return w.Module && w.Module.calledRun ? (%s) : null; })()" % expression, timeout)

    def test_the_preview_is_the_card_with_the_words_muted_and_starts_again(self):
        self.make_card()
        query = self.wait_preview("w.Module.xmas.query.includes('Love')"
                                  " && w.Module.xmas.query")
        self.assertIn("mute=1", query)
        self.assertIn("greeting=Happy+Holidays%21", query)
        self.wait_preview("w.Module.xmas.stats.frames > 0")
        self.wait_preview("w.Module.xmas.stats.shownPass >= 5")
        self.type_words("from", " too")
        self.wait_preview("w.Module.xmas.query.includes('too')")
        self.assertEqual(self.preview("w.Module.xmas.stats.pass"), 0, "from its title again")
        self.wait_preview("w.Module.xmas.stats.shownPass >= 1")
        self.press("preview-sound")
        self.wait_preview("!w.Module.xmas.query.includes('mute')")


class Crop(MakerTest):
    def test_the_dragged_frame_is_the_crop(self):
        b = self.browser
        self.make_card()
        b.evaluate("document.getElementById('crop-frame').scrollIntoView({block: 'center'})")
        x, y = b.element_centre("crop-frame")
        # Further left than the photo goes: the frame stops at its edge.
        for kind, at in [("mousePressed", x)] + [("mouseMoved", x - 40 * k)
                                                 for k in range(1, 5)]:
            b.send("Input.dispatchMouseEvent", type=kind, x=at, y=y, button="left", buttons=1,
                   clickCount=1 if kind == "mousePressed" else 0)
        b.mouse("mouseReleased", x - 160, y, "left", 1)
        b.wait_for("document.getElementById('crop-frame').style.left === '0px'")
        # The keys move it as well: right, then back to the edge.
        b.evaluate("document.getElementById('crop-frame').focus()")
        b.key("ArrowRight", 39)
        b.wait_for("document.getElementById('crop-frame').style.left !== '0px'")
        for _ in range(3):
            b.key("ArrowLeft", 37)
        b.wait_for("document.getElementById('crop-frame').style.left === '0px'")
        self.press("save-picture")
        saved = self.downloaded("*.ddr")
        # The photo's left 4:3, cut out beforehand, is what the tool makes of it.
        width, height, rgba = cdp.read_png_rgba(self.photo)
        crop = round(height * 4 / 3)
        rgb = b"".join(bytes(c for i, c in enumerate(rgba[(y * width) * 4:(y * width + crop) * 4])
                             if i % 4 != 3) for y in range(height))
        left = os.path.join(self.downloads, "left.png")
        cdp.write_png_rgb(left, crop, height, rgb)
        expected = os.path.join(self.downloads, "left.ddr")
        tool("encode", left, expected)
        with open(saved, "rb") as f, open(expected, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the crop at the photo's left edge")
        with open(saved, "rb") as f, open(self.picture, "rb") as g:
            self.assertNotEqual(f.read(), g.read())
        # The same crop as the tool's --crop-at, which moves a crop back inside the photo.
        at_edge = os.path.join(self.downloads, "at-edge.ddr")
        tool("encode", self.photo, at_edge, "--crop-at", "0,50")
        with open(saved, "rb") as f, open(at_edge, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the crop of --crop-at 0,50")

    def test_a_portrait_keeps_the_tools_own_crop(self):
        portrait = os.path.join(self.downloads, "portrait.png")
        photo_png(portrait, 500, 900)
        expected = os.path.join(self.downloads, "portrait-tool.ddr")
        tool("encode", portrait, expected)
        self.choose_photo(portrait)
        self.browser.wait_for("document.getElementById('photo-line').textContent.includes('900')")
        top = self.browser.evaluate("parseFloat(document.getElementById('crop-frame').style.top)")
        height = self.browser.evaluate("document.getElementById('photo-view').height")
        self.assertLess(top, height / 4, "toward the top, where faces are")
        self.press("save-picture")
        with open(self.downloaded("my-card*.ddr"), "rb") as f, open(expected, "rb") as g:
            self.assertEqual(f.read(), g.read())


class Words(MakerTest):
    def test_the_page_speaks_the_readers_language(self):
        b = self.browser
        self.assertEqual(b.evaluate("document.documentElement.lang"), "en")
        for query, lang, title in (("?lang=xx", "en", "Make your own card"),
                                   ("?lang=nb", "no", "Lag ditt eget kort"),
                                   ("?lang=fr", "fr", "Faites votre propre carte")):
            b.send("Page.navigate", url=self.site.url + "make.html" + query)
            b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)
            self.assertEqual(b.evaluate("document.documentElement.lang"), lang)
            self.assertEqual(b.evaluate("document.querySelector('h1').textContent"), title)
        self.type_words("greeting", "Joyeux")
        self.assertIn("taille 6", self.line("greeting-fit")[0])


class WordTables(unittest.TestCase):
    def test_every_table_has_every_word(self):
        def words(language):
            with open(os.path.join(WORDS, language + ".json"), encoding="utf-8") as f:
                return json.load(f)
        en = words("en")
        tables = sorted(name[:-5] for name in os.listdir(WORDS) if name.endswith(".json"))
        self.assertEqual(tables, sorted("en fr de es it pt pt-BR nl pl cs sv da no fi el ru uk".split()))
        for language in tables:
            table = words(language)
            self.assertEqual(sorted(table), sorted(en), language)
            for key, text in table.items():
                self.assertEqual(re.findall(r"\{\w+\}", text), re.findall(r"\{\w+\}", en[key]),
                                 (language, key))


class BadInput(MakerTest):
    def check_refused(self, path, words):
        self.choose_photo(path)
        self.browser.wait_for("document.getElementById('photo-line').classList.contains('bad')",
                              timeout=30)
        text, _ = self.line("photo-line")
        self.assertIn(words, text)
        self.press("save-picture")
        self.assertTrue(self.line("picture-line")[1])
        # Asserts that nothing is downloaded for half a second.
        time.sleep(0.5)
        self.assertEqual(os.listdir(self.downloads), [], "nothing downloaded")

    def test_a_file_that_is_not_an_image(self):
        path = os.path.join(self.work, "letter.txt")
        with open(path, "w") as f:
            f.write("Dear Santa,\n")
        self.check_refused(path, "not an image")

    def test_an_image_the_browser_cannot_decode(self):
        path = os.path.join(self.work, "broken.png")
        with open(self.photo, "rb") as f:
            head = f.read(200)
        with open(path, "wb") as f:
            f.write(head)
        self.check_refused(path, "cannot read this PNG")

    def test_a_photo_over_fifty_megapixels(self):
        path = os.path.join(self.work, "huge.png")
        huge_png(path)
        self.check_refused(path, "56 megapixels")

    def test_words_the_font_cannot_draw_save_nothing(self):
        self.type_words("greeting", "\u8056\u8a95\u5feb\u6a02")
        self.assertTrue(self.line("greeting-fit")[1])
        for button, line in (("save-card", "card-line"), ("save-video", "video-line")):
            self.press(button)
            self.assertTrue(self.line(line)[1], button)
        # Asserts that nothing is downloaded for half a second.
        time.sleep(0.5)
        self.assertEqual(os.listdir(self.downloads), [], "nothing downloaded")


class Site(unittest.TestCase):
    def test_the_site_with_the_maker_stays_within_2_mb(self):
        raw = packed = 0
        for top, _, files in os.walk(SITE):
            for name in files:
                with open(os.path.join(top, name), "rb") as f:
                    data = f.read()
                raw += len(data)
                packed += len(zlib.compress(data, 9))
        print("\n  the site: %d KB, %d KB compressed" % (raw // 1024, packed // 1024))
        self.assertLessEqual(raw, 2048 * 1024)
        # The maker's words for sending a card (a host's link, sharing, the video's size, in
        # 17 languages) brought the packed site from 700 KB to 710; what the card itself needs
        # before its title is held far tighter, by the slow-link figures of bench/web/measure.py.
        self.assertLessEqual(packed, 750 * 1024)


class CardFile(MakerTest):
    def save_card_alone(self):
        self.make_card()
        b = self.browser
        self.press("save-card")
        saved = self.downloaded("*.html")
        print("\n  the card file: %d bytes" % os.path.getsize(saved))
        self.assertLessEqual(os.path.getsize(saved), 1000000, "the card file within 1 MB")
        shown = b.wait_for("document.getElementById('card-size').textContent")
        self.assertIn("kB", shown)
        folder = tempfile.mkdtemp(prefix="xmas-card-alone-")
        alone = os.path.join(folder, "card.html")
        shutil.copy(saved, alone)
        return folder, alone

    def test_the_card_file_plays_from_disk_alone(self):
        folder, alone = self.save_card_alone()
        title, = native_pages(self.picture, TITLE_AT)
        browser = cdp.Browser(1024, 768)
        try:
            browser.send("Network.enable")
            browser.open("file://" + alone)
            browser.click(512, 384)
            self.assertLessEqual(closest_title(browser, title), 0.05,
                                 "the native card's title with the same words")
            browser.wait_for("Module.xmas.stats.shownPass >= 10", timeout=30)
            snow, shown_pass = browser.page_rgba()
            natives = native_pages(self.picture, "pass:%d" % shown_pass,
                                   "pass:%d" % (shown_pass + 1))
            self.assertIn(snow, natives, "the photo's picture under the snow")
            asked = [e["params"]["request"]["url"] for e in browser.events
                     if e.get("method") == "Network.requestWillBeSent"]
            self.assertEqual([u for u in asked if not u.startswith(("file:", "data:", "blob:"))],
                             [], "asks nothing of any host")
            self.assertEqual([u for u in asked if u.startswith("file:")], ["file://" + alone])
        finally:
            browser.close()
            shutil.rmtree(folder)

    def test_the_senders_own_letters_in_the_card_file(self):
        words = "Joyeux No\u00ebl"
        folder = tempfile.mkdtemp(prefix="xmas-native-")
        try:
            native = subprocess.run([NATIVE, "--headless", "--picture", self.picture,
                                     "--greeting", words, "--until", "1", "--shot",
                                     TITLE_AT + "=title.png"], cwd=folder, capture_output=True)
            if native.returncode != 0:
                self.skipTest("the native card cannot draw %r yet" % words)
            title = cdp.read_png_rgba(os.path.join(folder, "title.png"))[2]
        finally:
            shutil.rmtree(folder)
        self.choose_photo(self.photo)
        self.browser.wait_for("document.getElementById('photo-line').textContent.includes('900')")
        self.type_words("greeting", "Joyeux Noe\u0308l")  # composed by the page, as by the card
        self.press("save-card")
        saved = self.downloaded("*.html")
        browser = cdp.Browser(1024, 768)
        try:
            browser.open("file://" + saved)
            browser.click(512, 384)
            self.assertLessEqual(closest_title(browser, title), 0.01, "the title with " + words)
        finally:
            browser.close()

    def test_the_card_file_plays_in_firefox(self):
        if not shutil.which("firefox-esr"):
            self.skipTest("no Firefox ESR")
        folder, alone = self.save_card_alone()
        title, = native_pages(self.picture, TITLE_AT)
        firefox = bidi.Firefox(1024, 768)
        try:
            firefox.open("file://" + alone)
            firefox.wait_for("!!window.Module && !!Module.calledRun", timeout=30)
            firefox.click(512, 384)
            firefox.wait_for("Module.xmas.stats.frames > 0", timeout=30)
            self.assertLessEqual(closest_title(firefox, title), 0.05, "the title in Firefox")
            firefox.wait_for("Module.xmas.stats.shownPass >= 10", timeout=30)
            self.assertGreater(mean_difference(firefox_page(firefox), title), 0.05,
                               "the picture follows the title")
        finally:
            firefox.close()
            shutil.rmtree(folder)


class Video(MakerTest):
    def test_a_minute_of_video_with_sound_in_at_most_30_s(self):
        self.make_card()
        b = self.browser
        started = time.monotonic()
        self.press("save-video")
        b.wait_for("!document.getElementById('video-progress').hidden")
        saved = self.downloaded("christmas-card.*", timeout=120)
        took = time.monotonic() - started
        print("\n  a minute of video in %.1f s: %s, %d bytes" %
              (took, os.path.basename(saved), os.path.getsize(saved)))
        self.assertLessEqual(took, 30, "a minute of video in at most 30 s")
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                                "stream=codec_type,codec_name:format=duration", "-of",
                                "compact", saved], capture_output=True, text=True, check=True)
        streams = probe.stdout
        self.assertTrue("codec_name=h264" in streams or "codec_name=vp9" in streams, streams)
        self.assertIn("codec_type=audio", streams)
        duration = float(streams.split("duration=")[1].split()[0])
        self.assertAlmostEqual(duration, 60, delta=0.2)

        # The browsers' own players take it: its picture size and its length.
        player = cdp.Site(self.downloads)
        player.server.handle_error = lambda *args: None  # a player drops ranges it has enough of
        try:
            b.send("Page.navigate", url=player.url + os.path.basename(saved))
            shape = b.wait_for("(() => { const v = document.querySelector('video');"
                               " return v && v.readyState >= 1 && !v.error &&"
                               " [v.videoWidth, v.videoHeight, Math.round(v.duration)]; })()")
            self.assertEqual(shape, [960, 720, 60])
        finally:
            player.close()

        page, = native_pages(self.picture, "8")
        shot = os.path.join(self.downloads, "page.png")
        cdp.write_png_rgb(shot, 640, 350, bytes(c for i, c in enumerate(page) if i % 4 != 3))
        frame = subprocess.run(["ffmpeg", "-v", "error", "-ss", "8", "-i", saved, "-frames:v",
                                "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                               capture_output=True, check=True).stdout
        # Bilinear in linear light, as the card's sharp scaler mixes the light of its seams
        # (and only there).
        scaled = subprocess.run(["convert", shot, "-colorspace", "RGB", "-filter", "Triangle",
                                 "-resize", "960x720!", "-colorspace", "sRGB", "-depth", "8",
                                 "rgb:-"], capture_output=True, check=True).stdout
        self.assertEqual(len(frame), 960 * 720 * 3)
        difference = mean_difference(frame, scaled, 3, 3)
        print("  the frame at 8 s against the native page: %.4f" % difference)
        # The frame carries the page in the limited range and at 4:2:0, as phones take it:
        # 0.058 to 0.060 in the browsers here.
        self.assertLessEqual(difference, 0.065,
                             "the frame at 8 s is the native card's page at 8 s")
        sound = subprocess.run(["ffmpeg", "-v", "error", "-i", saved, "-ac", "1", "-ar", "8000",
                                "-f", "s16le", "-"], capture_output=True, check=True).stdout
        loud = sum(1 for i in range(0, len(sound), 2) if abs(int.from_bytes(
            sound[i:i + 2], "little", signed=True)) > 1000)
        self.assertGreater(loud, len(sound) // 2 // 4, "the carols play")


class VideoWithoutH264(MakerTest):
    def test_webm_where_the_browser_has_no_h264_encoder(self):
        b = self.browser
        b.evaluate("""(() => {
            const supported = VideoEncoder.isConfigSupported.bind(VideoEncoder);
            VideoEncoder.isConfigSupported = (config) => config.codec.startsWith('avc')
                ? Promise.resolve({supported: false, config}) : supported(config);
        })()""")
        self.make_card()
        b.evaluate("document.getElementById('video-length').value = '30'")
        self.press("save-video")
        saved = self.downloaded("christmas-card.*", timeout=120)
        self.assertTrue(saved.endswith(".webm"), saved)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                                "stream=codec_name:format=duration", "-of", "compact", saved],
                               capture_output=True, text=True, check=True).stdout
        self.assertIn("codec_name=vp9", probe)
        self.assertIn("codec_name=opus", probe)
        self.assertAlmostEqual(float(probe.split("duration=")[1].split()[0]), 30, delta=0.2)
        self.assertIn("VP9 + OPUS", self.line("video-line")[0])


if __name__ == "__main__":
    SITE, NATIVE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
