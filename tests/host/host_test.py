#!/usr/bin/env python3
"""xmascard-host as a client meets it: a real host on a loopback port, with SQLite and with a
PostgreSQL server of the test's own.

Usage: host_test.py BUILD_DIR SOURCE_DIR [unittest arguments]
"""

import http.client
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_support import (Host, Postgres, fixture_site, free_port, multipart,  # noqa: E402
                          postgres_available)

BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
BINARY = os.path.join(BUILD, "xmascard-host")
CARD = os.path.join(BUILD, "xmascard")
with open(os.path.join(BUILD, "xmas.ddr"), "rb") as f:
    PICTURE = f.read()

ID = re.compile(r"^[A-Za-z0-9_-]{16}$")
KEY = re.compile(r"^[A-Za-z0-9_-]{21}[AQgw]$")


def jpeg_size(data):
    """(width, height) from a JPEG's start-of-frame."""
    at = 2
    while at < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    return None


def rmse(a, b):
    """ImageMagick's normalised root-mean-square difference of two images of one size."""
    r = subprocess.run(["compare", "-metric", "RMSE", a, b, "null:"], capture_output=True, text=True)
    return float(re.search(r"\(([0-9.e-]+)\)", r.stderr).group(1))


class Fixture:
    """A site and a folder for each test, and hosts that end with it."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="host-test-")
        self.site = fixture_site(SOURCE, BUILD, os.path.join(self.tmp, "site"))
        self.hosts = []

    def tearDown(self):
        for h in self.hosts:
            try:
                h.stop(signal.SIGKILL)
            except Exception:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)

    def store_args(self):
        return ["--data", os.path.join(self.tmp, "data")]

    def start(self, *extra, store=None):
        h = Host(BINARY, self.site, store or self.store_args(), extra)
        self.hosts.append(h)
        return h


class CardsOnSqlite(Fixture, unittest.TestCase):
    """Publishing, viewing, the preview and deleting, and what is refused."""

    def test_publish_view_preview_delete(self):
        h = self.start()
        # The bytes after byte 26 are past the file's end for the loader: the host keeps what
        # the writer writes of the page, never what was sent.
        sent = PICTURE + b"\x1a trailing bytes the loader never reads"
        status, headers, answer = h.publish([("picture", sent, "card.ddr"),
                                             ("greeting", "Frohe <Weihnachten> & \"mehr\"", None),
                                             ("from", "Von Anna", None)])
        self.assertEqual(status, 201, answer)
        self.assertRegex(answer["id"], ID)
        card_url = h.origin + "/c/" + answer["id"]
        self.assertEqual(answer["url"], card_url)
        self.assertTrue(answer["delete_url"].startswith(card_url + "/delete#"))
        key = answer["delete_url"].split("#", 1)[1]
        self.assertRegex(key, KEY)

        status, headers, page = h.request("GET", "/c/" + answer["id"])
        self.assertEqual(status, 200)
        page = page.decode()
        self.assertEqual(headers["cache-control"], "public, max-age=300")
        self.assertIn("noindex", headers["x-robots-tag"])
        self.assertIn('<meta property="og:title" content="Frohe &lt;Weihnachten&gt; &amp; '
                      '&quot;mehr&quot;">', page)
        self.assertIn('<meta property="og:description" content="Von Anna">', page)
        self.assertIn('<meta property="og:image" content="%s/preview.jpg">' % card_url, page)
        self.assertIn('<meta property="og:image:width" content="1200">', page)
        self.assertIn('<meta property="og:image:height" content="630">', page)
        self.assertIn('<meta name="twitter:card" content="summary_large_image">', page)
        self.assertIn("<title>Frohe &lt;Weihnachten&gt; &amp; &quot;mehr&quot;</title>", page)
        self.assertNotIn("<Weihnachten>", page)
        self.assertIn("/c/%s/picture.ddr" % answer["id"], page.replace("%2F", "/"))
        self.assertIn('src="/xmascard.js"', page)
        self.assertIn("<noscript><div class=\"hosted-card\"><img src=\"%s/preview.jpg\"" % card_url, page)
        # The page's scripts are the site's, whatever the card, from the site's root; the card
        # is named in the page's data, with that root.
        with open(os.path.join(SOURCE, "src/backends/web/index.html"), encoding="utf-8") as f:
            scripts = re.findall(r'<script src="([^"]+)"', f.read())
        self.assertTrue(scripts)
        for script in scripts:
            self.assertIn('<script src="/%s"' % script, page)
        self.assertIn('data-root="/"', page)

        status, headers, picture = h.request("GET", "/c/%s/picture.ddr" % answer["id"])
        self.assertEqual((status, headers["content-type"]), (200, "application/octet-stream"))
        self.assertEqual(picture, PICTURE)
        self.assertIn("noindex", headers["x-robots-tag"])

        status, headers, preview = h.request("GET", "/c/%s/preview.jpg" % answer["id"])
        self.assertEqual((status, headers["content-type"]), (200, "image/jpeg"))
        self.assertEqual(jpeg_size(preview), (1200, 630))
        self.assertLessEqual(len(preview), 300_000)
        self.assertIn("noindex", headers["x-robots-tag"])

        status, headers, body = h.request("GET", "/c/%s/delete" % answer["id"])
        self.assertEqual(status, 200)
        self.assertIn(b'src="/host/delete-card.js"', body)
        form = {"Content-Type": "application/x-www-form-urlencoded", "Accept": "application/json"}
        wrong = key[:-2] + ("AA" if key[-2:] != "AA" else "BA")
        status, _, body = h.request("POST", "/c/%s/delete" % answer["id"], b"key=" + wrong.encode(), form)
        self.assertEqual(status, 403, body)
        self.assertEqual(h.request("GET", "/c/" + answer["id"])[0], 200)
        status, _, body = h.request("POST", "/c/%s/delete" % answer["id"], b"key=" + key.encode(), form)
        self.assertEqual(status, 200, body)
        for tail in ("", "/preview.jpg", "/picture.ddr"):
            self.assertEqual(h.request("GET", "/c/" + answer["id"] + tail)[0], 410, tail)
        status, _, _ = h.request("POST", "/c/%s/delete" % answer["id"], b"key=" + key.encode(), form)
        self.assertEqual(status, 410)

    def test_preview_is_the_cards_own_title(self):
        h = self.start()
        words = {"greeting": "Joyeux Noël", "from": "De la part de Zoé"}
        status, _, answer = h.publish([("picture", PICTURE, "p.ddr")] +
                                      [(k, v, None) for k, v in words.items()])
        self.assertEqual(status, 201)
        _, _, preview = h.request("GET", "/c/%s/preview.jpg" % answer["id"])
        jpg = os.path.join(self.tmp, "preview.jpg")
        with open(jpg, "wb") as f:
            f.write(preview)
        # The title's panel, where the words are: 65..577 x 100..250 of the page at 840 x 630.
        panel = "672x270+85+180"
        left = os.path.join(self.tmp, "left.png")
        subprocess.run(["convert", jpg, "-crop", panel, "+repage", left], check=True)

        def native(greeting, sender):
            shot = os.path.join(self.tmp, "native-%d.png" % len(greeting + sender))
            subprocess.run([CARD, "--headless", "--until", "1.2", "--picture",
                            os.path.join(BUILD, "xmas.ddr"), "--greeting", greeting, "--from",
                            sender, "--shot", "1.0=" + shot], check=True, capture_output=True)
            scaled = shot + ".scaled.png"
            subprocess.run(["convert", shot, "-filter", "point", "-resize", "840x630!", "-crop",
                            panel, "+repage", scaled], check=True)
            return scaled

        same = rmse(left, native(words["greeting"], words["from"]))
        other = rmse(left, native("Merry Christmas", "From Zoé"))
        self.assertLess(same, 0.08)
        self.assertLess(same * 2, other)

    def test_card_without_picture_or_words_is_the_cards_own(self):
        h = self.start()
        status, _, answer = h.publish([])
        self.assertEqual(status, 201, answer)
        _, _, page = h.request("GET", "/c/" + answer["id"])
        self.assertIn(b"<title>Merry Christmas</title>", page)
        self.assertIn(b'content="From Velmontra Labs!"', page)
        self.assertIn(b"picture=%2Fxmas.ddr\"", page)
        _, _, picture = h.request("GET", "/c/%s/picture.ddr" % answer["id"])
        self.assertEqual(picture, PICTURE)
        # A greeting alone leaves the second line empty, as on the command line.
        status, _, answer = h.publish([("greeting", "Happy Holidays", None)])
        _, _, page = h.request("GET", "/c/" + answer["id"])
        self.assertIn(b"greeting=Happy%20Holidays\"", page)
        self.assertIn(b'<meta property="og:description" content="Happy Holidays">', page)

    def test_refused_uploads(self):
        h = self.start("--max-card-bytes", "200000")
        png = b"\x89PNG\r\n\x1a\n" + bytes(100)
        cases = [
            ("an image, not a picture", [("picture", png, "a.png")], 400, "picture_refused", "picture"),
            ("a cut picture", [("picture", PICTURE[:5000], "a.ddr")], 400, "picture_refused", "picture"),
            ("a letter the font lacks", [("greeting", "Merry 日本", None)], 400, "words_missing_letter", "greeting"),
            ("words too long", [("from", "W" * 80, None)], 400, "words_too_long", "from"),
            ("not UTF-8", [("greeting", b"caf\xe9", None)], 400, "bad_request", "greeting"),
            ("a field twice", [("greeting", "a", None), ("greeting", "b", None)], 400, "bad_request", "greeting"),
            ("a field it does not take", [("colour", "red", None)], 400, "bad_request", "colour"),
            ("a field past its limit", [("from", "a" * 5000, None)], 413, "too_large", "from"),
            ("a body past the limit", [("picture", PICTURE + b"\x1a" + bytes(300_000), "a.ddr")], 413, "too_large", None),
        ]
        for what, fields, status, code, field in cases:
            with self.subTest(what):
                got, _, answer = h.publish(fields)
                self.assertEqual((got, answer["error"]), (status, code), answer)
                self.assertEqual(answer.get("field"), field)
                self.assertTrue(answer["message"])
        _, _, answer = h.publish([("greeting", "Merry 日本", None)])
        self.assertEqual(answer["letter"], "日")
        _, _, answer = h.publish([("from", "W" * 80, None)])
        self.assertGreater(answer["fit"], 10)
        self.assertLess(answer["fit"], 80)
        _, _, answer = h.publish([("picture", png, "a.png")])
        self.assertIn("record", answer["report"])
        status, _, body = h.request("POST", "/api/cards", b"greeting=x", {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual((status, json.loads(body)["error"]), (415, "bad_type"))

    def test_cross_origin_writes_are_refused(self):
        h = self.start()
        cases = [
            ({"Origin": "https://evil.example"}, 403),
            ({"Origin": "null"}, 403),
            ({"Sec-Fetch-Site": "cross-site"}, 403),
            ({"Origin": h.origin, "Sec-Fetch-Site": "same-origin"}, 201),
            ({}, 201),  # curl sends no Origin
        ]
        for headers, status in cases:
            with self.subTest(headers):
                got, _, answer = h.publish([("greeting", "Hi", None)], headers)
                self.assertEqual(got, status, answer)
                if status == 403:
                    self.assertEqual(answer["error"], "cross_origin")
        _, _, answer = h.publish([])
        got, _, _ = h.request("POST", "/c/%s/delete" % answer["id"], b"key=" + b"A" * 22,
                              {"Origin": "https://evil.example",
                               "Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(got, 403)

    def test_rate_limit(self):
        h = self.start("--uploads-per-hour", "2")
        self.assertEqual(h.publish([])[0], 201)
        self.assertEqual(h.publish([])[0], 201)
        status, headers, answer = h.publish([])
        self.assertEqual((status, answer["error"]), (429, "rate_limited"))
        self.assertGreater(int(headers["retry-after"]), 3500)
        # A peer other than the trusted proxy cannot buy itself more by naming another address.
        status, _, _ = h.publish([], {"X-Forwarded-For": "203.0.113.9"})
        self.assertEqual(status, 429)

    def test_trusted_proxy_counts_the_forwarded_client(self):
        h = self.start("--uploads-per-hour", "1", "--trusted-proxy", "127.0.0.1")
        self.assertEqual(h.publish([], {"X-Forwarded-For": "203.0.113.9"})[0], 201)
        self.assertEqual(h.publish([], {"X-Forwarded-For": "203.0.113.9"})[0], 429)
        self.assertEqual(h.publish([], {"X-Forwarded-For": "198.51.100.1, 203.0.113.10"})[0], 201)
        # IPv6 clients count per /64.
        self.assertEqual(h.publish([], {"X-Forwarded-For": "2001:db8:1:2::1"})[0], 201)
        self.assertEqual(h.publish([], {"X-Forwarded-For": "2001:db8:1:2:ffff::9"})[0], 429)

    def test_unknown_cards_in_the_visitors_language(self):
        h = self.start()
        for path in ("/c/AAAAAAAAAAAAAAAA", "/c/short", "/c/AAAAAAAAAAAAAAAA/preview.jpg",
                     "/c/../../etc/passwd", "/c/AAAAAAAAAAAAAAAA/other"):
            with self.subTest(path):
                self.assertEqual(h.request("GET", path)[0], 404)
        status, headers, body = h.request("GET", "/c/AAAAAAAAAAAAAAAA",
                                          headers={"Accept-Language": "xx, de-AT;q=0.9, fr;q=0.8"})
        self.assertEqual((status, headers["content-language"]), (404, "de"))
        self.assertIn("Accept-Language", headers["vary"])
        self.assertIn("Karte".encode(), body)

    def test_site_files_types_compression_caching(self):
        h = self.start()
        cases = [("/", "text/html; charset=utf-8"), ("/xmascard.wasm", "application/wasm"),
                 ("/xmascard.js", "text/javascript; charset=utf-8"),
                 ("/manifest.webmanifest", "application/manifest+json"),
                 ("/xmas.ddr", "application/octet-stream")]
        for path, kind in cases:
            with self.subTest(path):
                status, headers, _ = h.request("GET", path)
                self.assertEqual((status, headers["content-type"]), (200, kind))
                self.assertEqual(headers["x-content-type-options"], "nosniff")
                self.assertEqual(headers["referrer-policy"], "no-referrer")
                self.assertNotIn("server", headers)
                self.assertEqual(headers["cache-control"], "no-cache")
        with open(os.path.join(self.site, "xmascard.js.gz"), "rb") as f:
            precompressed = f.read()
        _, headers, body = h.request("GET", "/xmascard.js", headers={"Accept-Encoding": "gzip, br"})
        self.assertEqual((headers["content-encoding"], body), ("gzip", precompressed))
        _, headers, body = h.request("GET", "/xmascard.wasm", headers={"Accept-Encoding": "gzip"})
        self.assertEqual(headers["content-encoding"], "gzip")
        import gzip
        with open(os.path.join(self.site, "xmascard.wasm"), "rb") as f:
            self.assertEqual(gzip.decompress(body), f.read())
        _, headers, _ = h.request("GET", "/xmas.ddr")
        status, _, body = h.request("GET", "/xmas.ddr", headers={"If-None-Match": headers["etag"]})
        self.assertEqual((status, body), (304, b""))
        _, headers, _ = h.request("GET", "/")
        policy = headers["content-security-policy"]
        for part in ("default-src 'self'", "script-src 'self' 'wasm-unsafe-eval' 'sha256-AAAA'",
                     "connect-src 'self'", "object-src 'none'", "base-uri 'none'",
                     "form-action 'self'", "frame-ancestors 'none'", "frame-src blob:"):
            self.assertIn(part, policy)

    def test_methods_and_head(self):
        h = self.start()
        for method, path, allow in [("PUT", "/", "GET, HEAD"), ("DELETE", "/api/cards", "POST"),
                                    ("GET", "/api/cards", "POST"), ("POST", "/api/health", "GET, HEAD"),
                                    ("PATCH", "/c/AAAAAAAAAAAAAAAA", "GET, HEAD")]:
            with self.subTest((method, path)):
                status, headers, _ = h.request(method, path)
                self.assertEqual((status, headers.get("allow")), (405, allow))
        _, _, answer = h.publish([])
        for path in ("/", "/xmas.ddr", "/api/health", "/c/" + answer["id"],
                     "/c/%s/preview.jpg" % answer["id"]):
            with self.subTest(path):
                _, got, body = h.request("GET", path)
                status, head, empty = h.request("HEAD", path)
                self.assertEqual((status, empty), (200, b""))
                self.assertEqual(head["content-length"], str(len(body)))
                self.assertEqual(head["content-type"], got["content-type"])
        status, _, body = h.request("GET", "/api/health")
        self.assertEqual(json.loads(body), {"service": "xmascard-host", "version": "1.0.0"})

    def test_hostile_paths(self):
        h = self.start()
        for path in ("/../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/%2E%2E%2Fetc%2Fpasswd",
                     "//etc/passwd", "/./index.html", "/.hidden", "/..%5c..%5cetc%5cpasswd",
                     "/index.html%00.png", "/%", "/c/%2e%2e/x"):
            with self.subTest(path):
                status, _, body = h.request("GET", path)
                self.assertIn(status, (400, 404))
                self.assertNotIn(b"root:", body)
        # Absolute-form targets and a target that is not a path.
        for target in ("http://127.0.0.1/etc/passwd", "*", "etc/passwd"):
            with self.subTest(target):
                self.assertEqual(h.request("GET", target)[0], 400)

    def test_header_and_body_limits(self):
        h = self.start("--max-card-bytes", "100000")
        status, _, _ = h.request("GET", "/", headers={"X-Big": "a" * 40_000})
        self.assertEqual(status, 431)
        # Refused from its Content-Length, before the body is read.
        s = socket.create_connection(("127.0.0.1", h.port), timeout=10)
        s.sendall(b"POST /api/cards HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                  b"boundary=b\r\nContent-Length: 50000000\r\n\r\n")
        answer = s.recv(4096)
        s.close()
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer)
        self.assertIn(b'"too_large"', answer)

    def test_slow_client_is_cut_off_and_holds_no_worker(self):
        h = self.start()
        slow = []
        for _ in range(64):  # more than the host has workers
            s = socket.create_connection(("127.0.0.1", h.port), timeout=60)
            s.sendall(b"POST /api/cards HTTP/1.1\r\nHost: x\r\n")
            slow.append(s)
        stop = threading.Event()

        def drip():
            while not stop.is_set():
                for s in slow:
                    try:
                        s.send(b"a")
                    except OSError:
                        pass
                stop.wait(1)

        dripper = threading.Thread(target=drip)
        dripper.start()
        try:
            started = time.time()
            status, _, _ = h.request("GET", "/api/health", timeout=5)
            self.assertEqual(status, 200)
            self.assertLess(time.time() - started, 1.0)
            # Each slow one is closed within the deadline (answered 408 where it can be).
            s = slow[0]
            s.settimeout(35)
            got = b""
            while True:
                part = s.recv(4096)
                if not part:
                    break
                got += part
            self.assertLess(time.time() - started, 30)
            self.assertTrue(got == b"" or got.startswith(b"HTTP/1.1 408"), got[:40])
        finally:
            stop.set()
            dripper.join()
            for s in slow:
                s.close()

    def test_remove_command_and_second_process(self):
        h = self.start()
        _, _, answer = h.publish([])
        # The folder is locked while a host uses it.
        second = subprocess.run([BINARY, "--site", self.site, "--listen", "127.0.0.1:0",
                                 *self.store_args()], capture_output=True, text=True, timeout=20)
        self.assertEqual(second.returncode, 1)
        self.assertIn("another xmascard-host", second.stderr)
        # The operator removes a card while the host runs.
        removed = subprocess.run([BINARY, *self.store_args(), "remove", answer["id"]],
                                 capture_output=True, text=True, timeout=20)
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.assertEqual(h.request("GET", "/c/" + answer["id"])[0], 410)
        self.assertEqual(h.stop(), 0)
        self.hosts.remove(h)
        again = subprocess.run([BINARY, *self.store_args(), "remove", answer["id"]],
                               capture_output=True, text=True, timeout=20)
        self.assertEqual(again.returncode, 1)
        h = self.start()
        self.assertEqual(h.request("GET", "/c/" + answer["id"])[0], 410)

    def test_deleted_photo_leaves_no_bytes_in_the_database(self):
        h = self.start()
        # A picture whose stored form holds a long run no other card has: its bytes are findable.
        status, _, answer = h.publish([("picture", PICTURE, "p.ddr"), ("greeting", "Qzxqzxqzx marker", None)])
        key = answer["delete_url"].split("#")[1]
        h.request("POST", "/c/%s/delete" % answer["id"], b"key=" + key.encode(),
                  {"Content-Type": "application/x-www-form-urlencoded"})
        data = os.path.join(self.tmp, "data")
        for name in os.listdir(data):
            with open(os.path.join(data, name), "rb") as f:
                self.assertNotIn(b"Qzxqzxqzx marker", f.read(), name)

    def test_sigterm_finishes_requests_in_flight(self):
        h = self.start()
        body, kind = multipart([("picture", PICTURE, "p.ddr")])
        s = socket.create_connection(("127.0.0.1", h.port), timeout=20)
        s.sendall(("POST /api/cards HTTP/1.1\r\nHost: x\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n"
                   % (kind, len(body))).encode() + body[:1000])
        time.sleep(0.3)
        h.process.send_signal(signal.SIGTERM)
        time.sleep(0.3)
        s.sendall(body[1000:])
        answer = s.recv(65536)
        self.assertTrue(answer.startswith(b"HTTP/1.1 201"), answer[:60])
        self.assertEqual(h.process.wait(10), 0)

    def test_nothing_of_the_client_is_logged(self):
        h = self.start()
        _, _, answer = h.publish([("greeting", "Hi", None)], {"X-Forwarded-For": "203.0.113.77"})
        h.request("GET", "/c/%s?from=secret-query" % answer["id"])
        h.request("GET", "/nothing-here?secret-query=1")
        h.request("GET", "/c/%s/delete#never-sent" % answer["id"])
        time.sleep(0.2)
        log = h.output()
        self.assertIn("serving", log)
        for secret in ("secret-query", "203.0.113.77", answer["id"]):
            self.assertNotIn(secret, log)

    @unittest.skipUnless(socket.has_ipv6, "no IPv6")
    def test_listens_on_ipv6(self):
        port = free_port()
        try:
            with socket.socket(socket.AF_INET6) as probe:
                probe.bind(("::1", port))
        except OSError:
            self.skipTest("no IPv6 loopback here")
        p = subprocess.Popen([BINARY, "--site", self.site, "--listen", "[::1]:%d" % port,
                              *self.store_args()], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                try:
                    c = http.client.HTTPConnection("::1", port, timeout=5)
                    c.request("GET", "/api/health")
                    self.assertEqual(c.getresponse().status, 200)
                    break
                except ConnectionRefusedError:
                    time.sleep(0.05)
            else:
                self.fail("no answer on [::1]")
        finally:
            p.send_signal(signal.SIGTERM)
            self.assertEqual(p.wait(10), 0)

    def test_usage_errors(self):
        cases = [
            (["--data", "x", "--database", "dbname=cards"], 2),
            (["--database", "postgresql://u:secret@/cards"], 2),
            (["--database", "dbname=cards password=secret"], 2),
            (["--listen", "0.0.0.0:8080"], 2),  # beyond loopback without --public-url
            (["--listen", "nowhere"], 2),
            (["--version"], 0),
        ]
        for args, status in cases:
            with self.subTest(args):
                r = subprocess.run([BINARY, *args], capture_output=True, text=True, timeout=20)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertNotIn("secret", r.stderr)
        self.assertEqual(subprocess.run([BINARY, "--version"], capture_output=True, text=True).stdout,
                         "xmascard-host 1.0.0\n")

    def test_sigkill_during_a_burst_loses_no_answered_card(self):
        h = self.start("--uploads-per-hour", "100000")
        answered, lock = [], threading.Lock()

        def publisher(n):
            for i in range(n):
                try:
                    status, _, answer = h.publish([("picture", PICTURE, "p.ddr"),
                                                   ("greeting", "Card %d" % i, None)])
                except Exception:
                    return
                if status == 201:
                    with lock:
                        answered.append(answer["id"])

        threads = [threading.Thread(target=publisher, args=(1000,)) for _ in range(8)]
        for t in threads:
            t.start()
        time.sleep(2.0)
        h.process.send_signal(signal.SIGKILL)
        for t in threads:
            t.join()
        h.process.wait()
        self.hosts.remove(h)
        self.assertGreater(len(answered), 5)
        h = self.start()
        for card in answered:
            self.assertEqual(h.request("GET", "/c/%s/preview.jpg" % card)[0], 200, card)

    @unittest.skipUnless(os.geteuid() == 0, "mounting a filesystem image needs root")
    def test_full_disk_answers_507_and_keeps_every_card(self):
        image = os.path.join(self.tmp, "small.img")
        mount = os.path.join(self.tmp, "small")
        os.mkdir(mount)
        subprocess.run(["truncate", "-s", "3M", image], check=True)
        subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True)
        subprocess.run(["mount", "-o", "loop", image, mount], check=True)
        try:
            data = os.path.join(mount, "data")
            h = self.start("--uploads-per-hour", "100000", store=["--data", data])
            kept = []
            for i in range(200):
                status, _, answer = h.publish([("picture", PICTURE, "p.ddr"), ("greeting", "Card %d" % i, None)])
                if status != 201:
                    break
                kept.append(answer["id"])
            self.assertEqual((status, answer["error"]), (507, "store_full"))
            self.assertGreater(len(kept), 3)
            for card in kept:
                self.assertEqual(h.request("GET", "/c/%s/preview.jpg" % card)[0], 200)
            self.assertEqual(h.stop(), 0)
            self.hosts.remove(h)
            h = self.start(store=["--data", data])
            for card in kept:
                self.assertEqual(h.request("GET", "/c/%s/picture.ddr" % card)[0], 200)
            h.stop()
            self.hosts.remove(h)
        finally:
            subprocess.run(["umount", mount], check=True)

    def test_old_cards_are_removed_after_keep_days(self):
        h = self.start()
        _, _, old = h.publish([("greeting", "Old", None)])
        _, _, new = h.publish([("greeting", "New", None)])
        self.assertEqual(h.stop(), 0)
        self.hosts.remove(h)
        import sqlite3
        db = sqlite3.connect(os.path.join(self.tmp, "data", "cards.sqlite"))
        db.execute("UPDATE cards SET created = created - 3 * 86400 WHERE id = ?", (old["id"],))
        db.commit()
        db.close()
        h = self.start("--keep-days", "2")
        self.assertEqual(h.request("GET", "/c/" + old["id"])[0], 410)
        self.assertEqual(h.request("GET", "/c/" + new["id"])[0], 200)

    def test_store_limit(self):
        h = self.start("--max-store-mb", "1")
        statuses = [h.publish([("picture", PICTURE, "p.ddr")])[0] for _ in range(8)]
        self.assertIn(507, statuses)
        self.assertEqual(statuses[0], 201)


@unittest.skipUnless(postgres_available(), "PostgreSQL's server is not installed or not root")
class CardsOnPostgres(CardsOnSqlite):
    """The same with PostgreSQL, and two hosts sharing one database."""

    @classmethod
    def setUpClass(cls):
        cls.postgres = Postgres()

    @classmethod
    def tearDownClass(cls):
        cls.postgres.close()

    def setUp(self):
        super().setUp()
        self.database = self.postgres.new_database()

    def store_args(self):
        return ["--database", self.database]

    def test_two_hosts_share_one_database(self):
        a, b = self.start(), self.start()
        _, _, answer = a.publish([("picture", PICTURE, "p.ddr"), ("greeting", "From A", None)])
        status, _, page = b.request("GET", "/c/" + answer["id"])
        self.assertEqual(status, 200)
        self.assertIn(b"<title>From A</title>", page)
        key = answer["delete_url"].split("#")[1]
        self.assertEqual(b.request("POST", "/c/%s/delete" % answer["id"], b"key=" + key.encode(),
                                   {"Content-Type": "application/x-www-form-urlencoded"})[0], 200)
        self.assertEqual(a.request("GET", "/c/" + answer["id"])[0], 410)

    def test_health_says_when_the_database_is_gone(self):
        own = Postgres()
        try:
            h = self.start(store=["--database", own.new_database()])
            self.assertEqual(h.request("GET", "/api/health")[0], 200)
        finally:
            own.close()
        self.assertEqual(h.request("GET", "/api/health")[0], 503)
        status, _, answer = h.publish([])
        self.assertEqual(status, 503, answer)

    def test_hosts_starting_together_make_the_schema_once(self):
        hosts = []
        threads = [threading.Thread(target=lambda: hosts.append(self.start())) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(len(hosts), 4)
        for h in hosts:
            self.assertEqual(h.request("GET", "/api/health")[0], 200)

    # Those belong to the SQLite store alone.
    test_remove_command_and_second_process = None
    test_deleted_photo_leaves_no_bytes_in_the_database = None
    test_full_disk_answers_507_and_keeps_every_card = None
    test_old_cards_are_removed_after_keep_days = None


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
