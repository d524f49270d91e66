"""The card maker's video as each browser makes it (headless Chromium and Firefox ESR), held to
what phones are known to play: H.264 of a profile and level they decode, limited-range 4:2:0
with one colour system, the index before the data, a decoder header that is the stream's own,
and a file ffmpeg decodes without a word. Prints each browser's size per minute and time.

Usage: maker_video_test.py SITE_DIR [NATIVE_XMASCARD]
"""

import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import bidi
import cdp

SITE = NATIVE = None
SECONDS = 30  # half the default length: the rate is what is measured, and it halves the wait

# Kept by the page's download: what it saved, read back by the test.
CAPTURE = """(() => {
    window.savedBlobs = [];
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob) => { window.savedBlobs.push(blob); return make(blob); };
    return true;
})()"""

READ_PART = """(async () => {
    const blob = window.savedBlobs.filter(b => b.type.startsWith('video/')).pop();
    const part = new Uint8Array(await blob.slice(%d, %d).arrayBuffer());
    let s = '';
    for (let i = 0; i < part.length; i += 0x8000)
        s += String.fromCharCode.apply(null, part.subarray(i, i + 0x8000));
    return [btoa(s), blob.size];
})()"""


def top_boxes(path):
    """The MP4's top-level box types, in order."""
    boxes = []
    with open(path, "rb") as f:
        while True:
            head = f.read(8)
            if len(head) < 8:
                return boxes
            size, kind = struct.unpack(">I4s", head)
            if size == 1:
                size = struct.unpack(">Q", f.read(8))[0] - 8
            boxes.append(kind.decode("latin-1"))
            f.seek(size - 8, 1)


def box_body(path, name):
    """The body of the first box of that type anywhere in the file (found by its name)."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(name.encode())
    size = struct.unpack(">I", data[at - 4:at])[0]
    return data[at + 4:at - 4 + size]


def probe(path):
    """ffprobe's facts of the video and the audio stream."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    streams = json.loads(out)["streams"]
    video = next(s for s in streams if s["codec_type"] == "video")
    audio = next(s for s in streams if s["codec_type"] == "audio")
    return video, audio


class Chromium:
    name = "Chromium"

    def __init__(self):
        self.b = cdp.Browser(1100, 1300)

    def open(self, url):
        self.b.send("Page.navigate", url=url)
        self.b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)

    def evaluate(self, expression):
        return self.b.evaluate(expression)

    def wait_for(self, expression, timeout):
        return self.b.wait_for(expression, timeout=timeout, interval=0.2)

    def close(self):
        self.b.close()


class Firefox(Chromium):
    name = "Firefox ESR"

    def __init__(self):
        self.b = bidi.Firefox(1100, 1300)

    def open(self, url):
        self.b.open(url)
        self.b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)

    def evaluate(self, expression):
        # Promises too: their value, once settled.
        result = self.b.send("script.evaluate", target={"context": self.b.context},
                             expression="Promise.resolve(%s).then(JSON.stringify)" % expression,
                             awaitPromise=True)
        if result.get("type") == "exception":
            raise RuntimeError("page: %s" % result["exceptionDetails"].get("text"))
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def wait_for(self, expression, timeout):
        deadline = time.monotonic() + timeout
        while not self.evaluate(expression):
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for: " + expression)
            time.sleep(0.2)


class PhoneVideo:
    browser = None

    def setUp(self):
        self.site = cdp.Site(SITE)
        self.work = tempfile.mkdtemp(prefix="xmas-video-")
        self.browser = self.browser_class()

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.work)

    def make_video(self, seconds):
        b = self.browser
        b.open(self.site.url + "make.html")
        b.evaluate(CAPTURE)
        b.evaluate("document.getElementById('video-length').value = '%d'" % seconds)
        b.evaluate("document.getElementById('video-length').dispatchEvent(new Event('change'))")
        estimate = b.evaluate("(document.getElementById('video-estimate') || {}).textContent")
        started = time.monotonic()
        b.evaluate("document.getElementById('save-video').click()")
        b.wait_for("window.savedBlobs.some(b => b.type.startsWith('video/'))", timeout=180)
        took = time.monotonic() - started
        path = os.path.join(self.work, "card.mp4")
        with open(path, "wb") as f:
            at, size = 0, None
            while size is None or at < size:
                data, size = b.evaluate(READ_PART % (at, at + (1 << 21)))
                f.write(base64.b64decode(data))
                at += 1 << 21
        return path, took, estimate

    def test_a_video_phones_play(self):
        path, took, estimate = self.make_video(SECONDS)
        size = os.path.getsize(path)
        video, audio = probe(path)
        print("\n  %s: %d s in %.1f s, %d bytes (%.2f MB a minute); estimate %r;"
              "\n    video %s %s level %s %s range=%s primaries=%s transfer=%s matrix=%s;"
              " audio %s %s Hz" %
              (self.browser.name, SECONDS, took, size, size * 60 / SECONDS / 1e6, estimate,
               video["codec_name"], video.get("profile"), video.get("level"),
               video.get("pix_fmt"), video.get("color_range"), video.get("color_primaries"),
               video.get("color_transfer"), video.get("color_space"), audio["codec_name"],
               audio.get("sample_rate")))
        self.assertEqual(video["codec_name"], "h264")
        self.assertIn(video.get("profile"), ("Constrained Baseline", "Main", "High"))
        self.assertLessEqual(int(video["level"]), 41)
        self.assertEqual(video.get("pix_fmt"), "yuv420p")
        self.assertEqual(video.get("color_range"), "tv")
        systems = {video.get("color_primaries"), video.get("color_transfer"),
                   video.get("color_space")}
        self.assertIn(systems, ({"bt709"}, {"smpte170m"}), "one colour system throughout")
        self.assertIn(audio["codec_name"], ("aac", "mp3"))
        if audio["codec_name"] == "aac":
            self.assertEqual(audio.get("profile"), "LC")
        boxes = top_boxes(path)
        self.assertLess(boxes.index("moov"), boxes.index("mdat"), boxes)

        # The decoder header: one SPS and one PPS, and the SPS's profile and level.
        record = box_body(path, "avcC")
        sps_length = struct.unpack(">H", record[6:8])[0]
        sps = record[8:8 + sps_length]
        pps_at = 8 + sps_length + 1
        pps = record[pps_at + 2:pps_at + 2 + struct.unpack(">H", record[pps_at:pps_at + 2])[0]]
        self.assertEqual(record[1:4], sps[1:4], "the header's profile and level are the SPS's")

        decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"],
                                 capture_output=True, text=True)
        self.assertEqual(decoded.returncode, 0)
        self.assertEqual(decoded.stderr, "", "ffmpeg decodes it without a word")
        self.assertTrue(sps and pps and sps[0] & 0x1f == 7 and pps[0] & 0x1f == 8,
                        "a parameter set of each kind, each beginning with its own header")

        # Within a tenth of what the page said before the wait.
        expected = float(estimate.split("MB")[0].split()[-1].replace(",", ".")) * 1e6
        self.assertAlmostEqual(size, expected, delta=size * 0.1, msg=estimate)


class InChromium(PhoneVideo, unittest.TestCase):
    browser_class = Chromium


class InFirefox(PhoneVideo, unittest.TestCase):
    browser_class = Firefox

    def setUp(self):
        if not shutil.which("firefox-esr"):
            self.skipTest("no Firefox ESR")
        super().setUp()


if __name__ == "__main__":
    SITE = os.path.abspath(sys.argv[1])
    NATIVE = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
