#!/usr/bin/env python3
"""A card kept by xmascard-host, in headless Chromium: the card's page at /c/ID plays the stored
picture and words as the native card draws them, and no page of the host (the card, the maker,
a kept card) meets a violation of the host's Content-Security-Policy.

Usage: host_page_test.py SITE_DIR BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
import cdp  # noqa: E402
from host_support import Host  # noqa: E402

SITE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
NATIVE = os.path.join(BUILD, "xmascard")

# Every frame, the maker's preview among them, tells the top page of each violation.
COUNT_VIOLATIONS = """
window.__violations = [];
document.addEventListener('securitypolicyviolation', function(e) {
  var line = e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile + ':' + e.lineNumber;
  try { window.top.__violations.push(line); } catch (x) { window.__violations.push(line); }
});
"""


def native_pages(picture, words, shots):
    folder = tempfile.mkdtemp(prefix="xmas-native-")
    try:
        args = [NATIVE, "--headless", "--until", "8", "--picture", picture,
                "--greeting", words[0], "--from", words[1]]
        for i, when in enumerate(shots):
            args += ["--shot", "%s=%d.png" % (when, i)]
        subprocess.run(args, cwd=folder, check=True, capture_output=True, timeout=120)
        return [cdp.read_png_rgba(os.path.join(folder, "%d.png" % i))[2] for i in range(len(shots))]
    finally:
        shutil.rmtree(folder)


class HostedCard(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="host-page-")
        # A picture of its own: the default one with every colour turned to its opposite, which
        # the 16 colours hold exactly.
        png = os.path.join(self.tmp, "p.png")
        self.picture = os.path.join(self.tmp, "own.ddr")
        subprocess.run([os.path.join(BUILD, "xmascard-picture"), "decode",
                        os.path.join(BUILD, "xmas.ddr"), png], check=True, capture_output=True)
        subprocess.run(["convert", png, "-negate", png], check=True)
        subprocess.run([os.path.join(BUILD, "xmascard-picture"), "encode", png, self.picture,
                        "--no-dither"], check=True, capture_output=True)
        self.host = Host(os.path.join(BUILD, "xmascard-host"), SITE,
                         ["--data", os.path.join(self.tmp, "data")])
        self.browser = cdp.Browser(1024, 768)
        self.browser.send("Page.addScriptToEvaluateOnNewDocument", source=COUNT_VIOLATIONS)

    def tearDown(self):
        self.browser.close()
        self.host.stop()
        shutil.rmtree(self.tmp)

    def violations(self):
        return self.browser.evaluate("window.__violations")

    def test_kept_card_plays_its_picture_and_words(self):
        words = ("Joyeux Noël & <bonne> année", "De la part de Zoé")
        with open(self.picture, "rb") as f:
            status, _, answer = self.host.publish([("picture", f.read(), "own.ddr"),
                                                   ("greeting", words[0], None),
                                                   ("from", words[1], None)])
        self.assertEqual(status, 201, answer)
        b = self.browser
        b.open(answer["url"])
        self.assertEqual(b.evaluate("document.title").split(" \u2013 ")[0], words[0])
        b.click(512, 384)
        title, snow_start = native_pages(self.picture, words, ["1.0", "pass:1"])
        shown = None
        while b.evaluate("Module.xmas.stats.pass") == 0:
            shown, _ = b.page_rgba()
            if shown == title:
                break
        self.assertEqual(cdp.differing_pixels(shown, title), 0,
                         "the title differs from the native card's with the same words")
        b.wait_for("Module.xmas.stats.shownPass >= 1", timeout=20)
        snow, shown_pass = b.page_rgba()
        natives = native_pages(self.picture, words, ["pass:%d" % shown_pass])
        self.assertEqual(cdp.differing_pixels(snow, natives[0]), 0,
                         "the snow over the stored picture differs from the native card's")
        # The speaker's worklet is found from the site's root, a folder above the card's page.
        self.assertEqual(b.wait_for("Module.xmas.audio && Module.xmas.audio.kind", timeout=20),
                         "worklet")
        self.assertEqual(self.violations(), [])

    def test_the_maker_publishes_on_its_host(self):
        b = self.browser
        b.send("Page.navigate", url=self.host.origin + "/make.html?lang=de")
        b.wait_for("!!document.body && document.body.dataset.ready === '1' && "
                   "!document.getElementById('way-host').hidden", timeout=20)
        b.evaluate("(() => { const g = document.getElementById('greeting');"
                   " g.value = 'Frohes Fest'; g.dispatchEvent(new Event('input')); })()")
        b.evaluate("document.getElementById('get-link').click()")
        url = b.wait_for("(() => { const v = document.getElementById('host-link').href;"
                         " return v.includes('/c/') ? v : ''; })()", timeout=20)
        self.assertTrue(url.startswith(self.host.origin + "/c/"), url)
        line = b.evaluate("document.getElementById('host-line').textContent")
        self.assertIn("Ihre Karte ist auf dem Host", line)
        self.assertIn("/delete#", b.evaluate("document.getElementById('delete-address').href"))
        status, _, page = self.host.request("GET", url[len(self.host.origin):])
        self.assertEqual(status, 200)
        self.assertIn(b"<title>Frohes Fest</title>", page)
        self.assertEqual(self.violations(), [])

    def test_no_page_of_the_host_meets_a_policy_violation(self):
        _, _, answer = self.host.publish([])
        b = self.browser
        for path in ("/", "/make.html", "/c/%s" % answer["id"], "/c/%s/delete" % answer["id"]):
            with self.subTest(path):
                b.send("Page.navigate", url=self.host.origin + path)
                b.wait_for("document.readyState === 'complete'")
                if path == "/make.html":
                    # The maker's preview is the card in a frame of its own.
                    b.wait_for("!!document.querySelector('#preview') && "
                               "document.querySelector('#preview').src.startsWith('blob:')",
                               timeout=20)
                    # ... and plays there under the maker's policy.
                    b.wait_for("(() => { const w = document.querySelector('#preview')"
                               ".contentWindow; return !!(w.Module && w.Module.xmas && "
                               "w.Module.xmas.stats.frames > 0); })()", timeout=30)
                if path.startswith("/c/") and not path.endswith("delete"):
                    b.click(512, 384)
                    b.wait_for("Module.xmas.stats.frames > 0", timeout=20)
                self.assertEqual(self.violations(), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
