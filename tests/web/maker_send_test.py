"""Sending the card from the maker (make.html): a phone's page by touch in Chromium and Firefox
ESR (controls a finger's size, the crop frame over the real crop), Share it on a phone (with the
share sheet stubbed, as desktop browsers have none), what a plain http page says, status lines
that follow the card, and Get a link on a card host: the page against a stub host for each of
the host's refusals, and against a real xmascard-host on a loopback port.

Usage: maker_send_test.py SITE_DIR NATIVE_XMASCARD (a real host is looked for beside the card)
"""

import http.server
import json
import os
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

import bidi
import cdp
import maker_test
from maker_test import FROM, GREETING, MakerTest, closest_title, native_pages, photo_png, tool

SITE = NATIVE = None


def setUpModule():
    # The maker's shared fixtures read these of their own module.
    maker_test.SITE, maker_test.NATIVE = SITE, NATIVE

# Each shown control shorter than a finger: [what, height]. A radio button counts by its label,
# which is what a finger meets.
SMALL_CONTROLS = """(() => {
    const small = [];
    for (const e of document.querySelectorAll(
            'button, select, input, summary, a[href], [role=slider]')) {
        const box = e.type === 'radio' || e.type === 'checkbox' ? e.closest('label') : e;
        if (!box.getClientRects().length) continue;
        const r = box.getBoundingClientRect();
        if (r.height < 44) small.push([e.id || e.name || e.tagName, r.height]);
    }
    return small;
})()"""

# The photo as shown and the frame over it, in CSS pixels: [left, top, width, height] each.
FRAME_BOXES = """(() => {
    const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                          return [r.left, r.top, r.width, r.height]; };
    return [box('photo-view'), box('crop-frame')];
})()"""

# The share sheet of a phone: it takes videos and pictures (not web pages) and remembers what
# it was given.
SHARE_SHEET = """
window.shares = [];
Object.defineProperty(navigator, 'canShare', {configurable: true, value: (data) =>
    !!data && (!data.files || data.files.every(f => /^(video|image)\\//.test(f.type)))});
Object.defineProperty(navigator, 'share', {configurable: true, value: async (data) => {
    window.shares.push({files: (data.files || []).map(f => [f.name, f.type, f.size]),
                        url: data.url || '', text: data.text || '', title: data.title || ''});
}});
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class FrameChecks:
    """The crop frame against the crop, for a landscape and a portrait photo."""

    def check_frame(self, landscape):
        (pl, pt, pw, ph), (fl, ft, fw, fh) = self.evaluate(FRAME_BOXES)
        where = "%s photo at %d px: photo %s, frame %s" % (
            "landscape" if landscape else "portrait", self.width,
            [pl, pt, pw, ph], [fl, ft, fw, fh])
        self.assertGreater(pw, 0, where)
        # Inside the photo as shown, at 4:3.
        self.assertGreaterEqual(fl, pl - 0.5, where)
        self.assertGreaterEqual(ft, pt - 0.5, where)
        self.assertLessEqual(fl + fw, pl + pw + 0.5, where)
        self.assertLessEqual(ft + fh, pt + ph + 0.5, where)
        if landscape:  # the photo's whole height, centred
            self.assertAlmostEqual(fh, ph, delta=1, msg=where)
            self.assertAlmostEqual(fw, ph * 4 / 3, delta=1.5, msg=where)
            self.assertAlmostEqual(fl - pl, (pw - fw) / 2, delta=1, msg=where)
        else:  # the photo's whole width
            self.assertAlmostEqual(fw, pw, delta=1, msg=where)
            self.assertAlmostEqual(fh, pw * 3 / 4, delta=1.5, msg=where)


class ChromiumPhone(MakerTest, FrameChecks):
    width, height = 390, 844

    def setUp(self):
        self.site = cdp.Site(SITE)
        self.browser = cdp.Browser(self.width, self.height)
        self.downloads = tempfile.mkdtemp(prefix="xmas-downloads-")
        b = self.browser
        b.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads,
               eventsEnabled=True)
        b.phone(self.width, self.height)
        b.send("Page.addScriptToEvaluateOnNewDocument", source=SHARE_SHEET)
        b.send("Page.navigate", url=self.site.url + "make.html")
        b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def tap_element(self, element_id):
        b = self.browser
        b.evaluate("document.getElementById('%s').scrollIntoView({block: 'center'})" %
                   element_id)
        b.tap(*b.element_centre(element_id))

    def drag(self, x, y, dx):
        b = self.browser
        b.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        for k in range(1, 5):
            b.send("Input.dispatchTouchEvent", type="touchMove",
                   touchPoints=[{"x": x + dx * k / 4, "y": y}])
        b.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def test_a_phone_by_touch(self):
        b = self.browser
        self.assertNotIn("drop", b.evaluate("document.getElementById('drop').textContent"),
                         "nothing is dropped on a touch screen")
        self.assertEqual(b.evaluate("document.querySelector('#best-way .way').id"), "way-video",
                         "a phone's best way is the video")
        self.make_card()
        self.tap_element("other-ways")
        b.wait_for("document.getElementById('other-ways').open")
        self.assertEqual(b.evaluate(SMALL_CONTROLS), [], "every control 44 CSS px or taller")
        self.check_frame(landscape=True)

        # A finger's drag moves the frame as far as the finger went.
        b.evaluate("document.getElementById('crop-frame').scrollIntoView({block: 'center'})")
        x, y = b.element_centre("crop-frame")
        before = b.evaluate(FRAME_BOXES)[1][0]
        self.drag(x, y, -12)
        b.wait_for("document.getElementById('crop-frame').getBoundingClientRect().left < %f" %
                   (before - 1))
        self.assertAlmostEqual(b.evaluate(FRAME_BOXES)[1][0], before - 12, delta=0.5)
        # To the photo's left edge: the crop there is the tool's.
        x, y = b.element_centre("crop-frame")
        self.drag(x, y, -200)
        b.wait_for("document.getElementById('crop-frame').style.left === '0px'")
        self.press("save-picture")
        at_edge = os.path.join(self.downloads, "at-edge.ddr")
        tool("encode", self.photo, at_edge, "--crop-at", "0,50")
        with open(self.downloaded("my-card*.ddr"), "rb") as f, open(at_edge, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the crop under the frame")

    def test_the_frame_is_the_crop_at_every_width(self):
        b = self.browser
        portrait = os.path.join(self.downloads, "portrait.png")
        photo_png(portrait, 500, 900)
        for width, height in ((390, 844), (320, 640), (844, 390), (768, 1024)):
            self.width = width
            b.phone(width, height)
            for path, landscape in ((self.photo, True), (portrait, False)):
                self.choose_photo(path)
                b.wait_for("document.getElementById('photo-line').textContent.includes('%s')" %
                           ("900 × 500" if landscape else "500 × 900"))
                b.next_frames()
                self.check_frame(landscape)

    def test_share_it_sends_the_video_to_the_share_sheet(self):
        b = self.browser
        self.make_card()
        b.evaluate("document.getElementById('video-length').value = '30'")
        self.tap_element("save-video")
        b.wait_for("!document.getElementById('share-video').hidden", timeout=120)
        self.assertTrue(b.evaluate("document.getElementById('video-progress').hidden"),
                        "no progress bar once the work is done")
        self.assertEqual(b.evaluate("window.shares"), [], "the share needs a tap of its own")
        self.tap_element("share-video")
        shared = b.wait_for("window.shares.length && window.shares[0]")
        self.assertEqual(shared["files"][0][:2], ["christmas-card.mp4", "video/mp4"])
        self.assertGreater(shared["files"][0][2], 1000000)
        # The card file does not open on phones: it is saved, never shared.
        self.press("save-card")
        self.downloaded("*.html")
        self.assertEqual(len(b.evaluate("window.shares")), 1)
        self.assertEqual([n for n in os.listdir(self.downloads) if n.endswith(".mp4")], [])


class FirefoxPhone(unittest.TestCase, FrameChecks):
    width, height = 390, 844

    def setUp(self):
        if not shutil.which("firefox-esr"):
            self.skipTest("no Firefox ESR")
        self.site = cdp.Site(SITE)
        self.work = tempfile.mkdtemp(prefix="xmas-ffphone-")
        self.photo = os.path.join(self.work, "photo.png")
        photo_png(self.photo)
        # A touch screen: a coarse pointer that does not hover; the phone's viewport set apart
        # from the window, which Firefox keeps at least 500 px wide.
        self.browser = bidi.Firefox(800, 900, {
            "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1})
        self.browser.send("browsingContext.setViewport", context=self.browser.context,
                          viewport={"width": self.width, "height": self.height},
                          devicePixelRatio=3)
        self.browser.open(self.site.url + "make.html")
        self.browser.wait_for("document.body.dataset.ready === '1'")

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.work)

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def test_a_phone_by_touch(self):
        b = self.browser
        self.width = b.evaluate("innerWidth")
        self.assertLessEqual(self.width, 400)
        self.assertEqual(b.evaluate("matchMedia('(pointer: coarse)').matches"), True)
        self.assertNotIn("drop", b.evaluate("document.getElementById('drop').textContent"))
        b.set_files("#photo", [self.photo])
        b.wait_for("document.getElementById('photo-line').textContent.includes('900')")
        b.evaluate("document.getElementById('other-ways').open = true")
        self.assertEqual(b.evaluate(SMALL_CONTROLS), [], "every control 44 CSS px or taller")
        self.check_frame(landscape=True)
        b.evaluate("document.getElementById('crop-frame').scrollIntoView({block: 'center'})")
        (_, _, _, _), (fl, ft, fw, fh) = b.evaluate(FRAME_BOXES)
        b.touch_drag(fl + fw / 2, ft + fh / 2, -12, 0)
        b.wait_for("document.getElementById('crop-frame').getBoundingClientRect().left < %f" %
                   (fl - 1))
        self.assertAlmostEqual(b.evaluate(FRAME_BOXES)[1][0], fl - 12, delta=1)


class PlainHttp(unittest.TestCase):
    def test_a_named_host_over_plain_http_says_what_needs_https(self):
        site = cdp.Site(SITE)
        port = site.url.rsplit(":", 1)[1]
        b = cdp.Browser(1100, 1300, ["--host-resolver-rules=MAP card.test 127.0.0.1"])
        try:
            b.send("Page.navigate", url="http://card.test:" + port + "make.html")
            b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)
            self.assertFalse(b.evaluate("isSecureContext"))
            shown = b.evaluate("(() => { const e = document.getElementById('insecure-line');"
                               " return !e.hidden && e.textContent; })()")
            self.assertIn("https", shown)
            for button, line in (("save-video", "video-line"), ("copy-link", "copy-line")):
                b.evaluate("document.getElementById('other-ways').open = true")
                b.evaluate("document.getElementById('%s').click()" % button)
                said = b.wait_for("document.getElementById('%s').textContent" % line)
                self.assertIn("https", said, button)
                self.assertNotIn("cannot", said, button)
        finally:
            b.close()
            site.close()


class Status(MakerTest):
    def test_lines_follow_the_card(self):
        b = self.browser
        self.make_card()
        self.press("save-card")
        self.downloaded("*.html")
        self.assertIn("downloads", self.line("card-line")[0], "says where the file went")
        self.type_words("from", "!")
        self.assertEqual(self.line("card-line")[0], "", "the saved line goes with the change")
        # Words the card refuses are not in the preview.
        self.type_words("greeting", "\u8056")
        b.wait_for("document.getElementById('preview').src === 'about:blank'")
        self.assertIn("at the smallest size", self.line("from-fit")[0], "says at which size")

    def test_the_photos_size_is_the_files_own(self):
        path = os.path.join(self.work, "big.png")
        maker_test.huge_png(path, 4032, 3024)
        self.choose_photo(path)
        self.browser.wait_for(
            "document.getElementById('photo-line').textContent.includes('4032 × 3024')",
            timeout=30)

    def test_the_size_before_the_wait(self):
        b = self.browser
        for seconds, over in ((30, False), (60, False), (90, True), (120, True)):
            b.evaluate("(() => { const s = document.getElementById('video-length');"
                       " s.value = '%d'; s.dispatchEvent(new Event('change')); })()" % seconds)
            text, bad = self.line("video-estimate")
            self.assertIn("MB", text)
            self.assertEqual(bad, over, text)
            offer = b.evaluate("document.getElementById('video-shorter').hidden")
            self.assertEqual(not offer, over)
        self.press("video-shorter")
        self.assertEqual(b.evaluate("document.getElementById('video-length').value"), "60")


class StubHost:
    """The site, with a card host's answers: `health` for /api/health and `answers` (status,
    JSON, headers), one per publish, in turn."""

    def __init__(self, health=b'{"service": "xmascard-host", "version": "test"}'):
        stub = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=SITE, **kwargs)

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.startswith("/api/health"):
                    return self.reply(200, stub.health, {})
                return super().do_GET()

            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", 0)))
                status, body, headers = stub.answers.pop(0)
                self.reply(status, json.dumps(body).encode(), headers)

            def reply(self, status, body, headers):
                self.send_response(status)
                self.send_header("Content-Type", "application/json" if body.startswith(b"{")
                                 else "text/html")
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        Handler.extensions_map = {**Handler.extensions_map, ".wasm": "application/wasm",
                                  ".js": "text/javascript"}
        self.health = health
        self.answers = []
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def refusal(code, status, field=None, headers=None):
    return (status, {"error": code, "field": field, "message": "english " + code}, headers or {})


class HostRefusals(MakerTest):
    """The page's side of each of the host's answers, against a stub (the real host is below)."""

    def setUp(self):
        super().setUp()
        self.stub = StubHost()
        self.browser.send("Page.addScriptToEvaluateOnNewDocument", source=SHARE_SHEET)
        self.browser.send("Page.navigate", url=self.stub.url + "make.html")
        self.browser.wait_for("!!document.body && document.body.dataset.ready === '1'",
                              timeout=20)

    def tearDown(self):
        super().tearDown()
        self.stub.close()

    def test_each_refusal_in_the_readers_words(self):
        b = self.browser
        self.assertEqual(b.evaluate("document.querySelector('#best-way .way').id"), "way-host")
        self.assertIn("this host", self.line("host-privacy")[0])
        self.assertNotIn("nothing is sent", b.evaluate("document.getElementById('intro')"
                                                       ".textContent"))
        self.make_card()
        cases = [
            (refusal("picture_refused", 400, "picture"), "another photo"),
            (refusal("words_missing_letter", 400, "from"), "“From”"),
            (refusal("words_too_long", 400, "greeting"), "too long"),
            (refusal("bad_request", 400), "try again"),
            (refusal("too_large", 413), "too large"),
            (refusal("bad_type", 415), "try again"),
            (refusal("cross_origin", 403), "host's own address"),
            (refusal("rate_limited", 429, headers={"Retry-After": "600"}), "10 minutes"),
            (refusal("store_full", 507), "no room"),
        ]
        for answer, said in cases:
            self.stub.answers.append(answer)
            b.evaluate("document.getElementById('host-line').textContent = ''")
            self.press("get-link")
            text = b.wait_for("document.getElementById('get-link').disabled === false &&"
                              " document.getElementById('host-line').textContent")
            self.assertIn(said, text, answer[1]["error"])
            self.assertTrue(self.line("host-line")[1], answer[1]["error"])
            self.assertNotIn("english", text)
            self.assertEqual(b.evaluate("!document.getElementById('host-own-picture').hidden"),
                             answer[0] == 413, "a smaller picture offered on 413 alone")
        # Offline is said as such.
        b.send("Network.enable")
        b.send("Network.emulateNetworkConditions", offline=True, latency=0,
               downloadThroughput=-1, uploadThroughput=-1)
        b.wait_for("!navigator.onLine")
        self.press("get-link")
        self.assertIn("offline", b.wait_for("document.getElementById('host-line').textContent"))

    def test_a_kept_card_shared_without_its_delete_address(self):
        b = self.browser
        self.make_card()
        self.stub.answers += [(201, {"id": "AAAAAAAAAAAAAAAA",
                                     "url": "http://card.test/c/AAAAAAAAAAAAAAAA",
                                     "delete_url": "http://card.test/c/AAAAAAAAAAAAAAAA/delete"
                                                   "#KKKKKKKKKKKKKKKKKKKKKK"}, {}),
                              (201, {"id": "BBBBBBBBBBBBBBBB",
                                     "url": "http://card.test/c/BBBBBBBBBBBBBBBB",
                                     "delete_url": "http://card.test/c/BBBBBBBBBBBBBBBB/delete"
                                                   "#LLLLLLLLLLLLLLLLLLLLLL"}, {})]
        self.press("get-link")
        b.wait_for("document.getElementById('host-link').href.endsWith('/c/AAAAAAAAAAAAAAAA')")
        self.assertIn("KKKK", self.line("delete-link")[0], "the delete address, shown once")
        self.assertFalse(self.line("host-line")[1])
        self.press("share-host-link")
        shared = b.wait_for("window.shares[0]")
        self.assertEqual(shared["url"], "http://card.test/c/AAAAAAAAAAAAAAAA")
        self.assertIn(GREETING, shared["text"])
        self.assertNotIn("KKKK", json.dumps(shared), "never the delete address")
        self.assertEqual(b.evaluate("localStorage.length + sessionStorage.length"), 0,
                         "the delete address kept nowhere")
        # A change asks for a new link; the old one stays until the sender deletes it.
        self.type_words("from", "!")
        self.assertIn("changed the card", self.line("host-line")[0])
        self.assertTrue(b.evaluate("document.getElementById('host-link').href"
                                   ".endsWith('/c/AAAAAAAAAAAAAAAA')"))
        self.press("get-link")
        b.wait_for("document.getElementById('host-link').href.endsWith('/c/BBBBBBBBBBBBBBBB')")

    def test_a_static_host_that_answers_every_path_is_no_card_host(self):
        stub = StubHost(health=b"<!doctype html><title>any</title>")
        try:
            b = self.browser
            b.send("Page.navigate", url=stub.url + "make.html")
            b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)
            self.assertTrue(b.evaluate("document.getElementById('way-host').hidden"))
            self.assertIn("HOSTING.md", b.evaluate(
                "(() => { const e = document.getElementById('no-host-line');"
                " return !e.hidden && e.textContent; })()"))
            self.assertEqual(b.evaluate("document.querySelector('#best-way .way').id"),
                             "way-card", "a desktop's best way is the card file")
        finally:
            stub.close()


def build_dir():
    return os.path.dirname(NATIVE)


def host_binary():
    path = os.environ.get("XMAS_HOST") or os.path.join(build_dir(), "xmascard-host")
    return path if os.access(path, os.X_OK) else None


class RealHost(MakerTest):
    """Get a link against xmascard-host itself, on a loopback port."""

    def setUp(self):
        self.binary = host_binary()
        if not self.binary:
            self.skipTest("no xmascard-host in the build (%s): built where XMAS_HOST is on" %
                          build_dir())
        super().setUp()
        self.data = tempfile.mkdtemp(prefix="xmas-host-data-")
        self.hosts = []

    def tearDown(self):
        super().tearDown()
        for process in self.hosts:
            process.terminate()
            process.wait(10)
        shutil.rmtree(self.data)

    def start_host(self, *options):
        port = free_port()
        process = subprocess.Popen([self.binary, "--listen", "127.0.0.1:%d" % port, "--site",
                                    SITE, "--data", os.path.join(self.data, str(port))] +
                                   list(options), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.hosts.append(process)
        url = "http://127.0.0.1:%d/" % port
        deadline = time.monotonic() + 20
        while True:
            try:
                with urllib.request.urlopen(url + "api/health", timeout=2) as answer:
                    if json.load(answer).get("service") == "xmascard-host":
                        break
            except OSError:
                pass
            if time.monotonic() > deadline or process.poll() is not None:
                raise AssertionError("xmascard-host did not answer on " + url)
            time.sleep(0.05)
        self.browser.send("Page.navigate", url=url + "make.html")
        self.browser.wait_for("!!document.body && document.body.dataset.ready === '1'",
                              timeout=20)
        return url

    def get_link(self):
        self.press("get-link")
        return self.browser.wait_for("document.getElementById('get-link').disabled === false"
                                     " && document.getElementById('host-line').textContent")

    def test_the_link_opens_the_card_with_the_photo_and_words(self):
        url = self.start_host()
        b = self.browser
        b.send("Page.addScriptToEvaluateOnNewDocument", source=SHARE_SHEET)
        self.make_card()
        self.get_link()
        link = b.wait_for("document.getElementById('host-link').href")
        self.assertTrue(link.startswith(url + "c/"), link)
        delete = b.evaluate("document.getElementById('delete-address').href")
        self.assertIn("/delete#", delete)
        self.assertIn("delete", self.line("delete-link")[0])

        title, = native_pages(self.picture, maker_test.TITLE_AT)
        fresh = cdp.Browser(1024, 768)
        try:
            fresh.open(link)
            fresh.click(512, 384)
            self.assertLessEqual(closest_title(fresh, title), 0.05,
                                 "the title with the sender's words")
            fresh.wait_for("Module.xmas.stats.shownPass >= 10", timeout=30)
            snow, shown = fresh.page_rgba()
            natives = native_pages(self.picture, "pass:%d" % shown, "pass:%d" % (shown + 1))
            self.assertIn(snow, natives, "the sender's photo under the snow")
        finally:
            fresh.close()

        # Changing the card asks for a new link; the old one stays.
        self.type_words("from", "!")
        self.assertIn("changed the card", self.line("host-line")[0])
        self.assertEqual(b.evaluate("document.getElementById('host-link').href"), link)

    def test_the_hosts_refusals_as_the_page_shows_them(self):
        self.start_host("--max-card-bytes", "1000")
        self.make_card()
        self.assertIn("too large", self.get_link())
        self.press("host-own-picture")
        self.browser.wait_for("document.getElementById('host-link').href.includes('/c/')")

        self.start_host("--uploads-per-hour", "1")
        self.make_card()
        self.get_link()
        self.browser.wait_for("document.getElementById('host-link').href.includes('/c/')")
        self.type_words("greeting", "!")
        self.assertIn("minutes", self.get_link())


if __name__ == "__main__":
    SITE, NATIVE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
