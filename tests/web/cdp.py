"""A small client of Chromium's DevTools protocol, the site served from loopback, and what the
web tests and measurements share (PNG reading, page pixels, the native card's outputs)."""

import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request
import zlib

import websocket  # Debian's python3-websocket

import browser_support

# The shown canvas read at the page's own size (a pixel of each whole-factor cell), as 640 x 350
# RGBA bytes in base64, and the pass it shows. Any browser's script runner takes it.
PAGE_READ = """(() => {
    const v = Module.xmas.viewCanvas;
    const [fx, fy] = Module.xmas.stats.factors;
    const all = new Uint32Array(v.getContext('2d').getImageData(0, 0, v.width, v.height)
                                .data.buffer);
    const page = new Uint32Array(640 * 350);
    for (let y = 0; y < 350; ++y)
        for (let x = 0; x < 640; ++x) page[y * 640 + x] = all[y * fy * v.width + x * fx];
    const d = new Uint8Array(page.buffer);
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000)
        s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return [btoa(s), Module.xmas.stats.shownPass];
})()"""


def find_chromium():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no Chromium found: install chromium or set CHROMIUM")


class Site:
    """A folder served over HTTP on 127.0.0.1 from a thread. `endless` names a file that is never
    done: its body (of no announced length) goes on until the client stops reading; `sent` counts
    what went out of it."""

    def __init__(self, folder, endless=None):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.server.endless = "/" + endless if endless else None
        self.server.sent = 0
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.split("?")[0] != self.server.endless:
            return super().do_GET()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        line = b"1/0\r\n" * 8192
        try:
            while self.server.sent < 1 << 30:
                self.wfile.write(line)
                self.server.sent += len(line)
        except OSError:
            pass  # the reader has stopped


class Browser:
    """Headless Chromium with one page, driven over the protocol."""

    def __init__(self, width=1024, height=768, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="xmas-chromium-")
        args = [find_chromium(), "--headless", "--disable-gpu", "--remote-debugging-port=0",
                "--user-data-dir=" + self.profile, "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-quic", "--mute-audio",
                "--window-size=%d,%d" % (width, height)] + list(extra_args) + ["about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root without it
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        port = None
        for _ in range(300):
            if os.path.exists(port_file):
                with open(port_file) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2:
                    port = int(lines[0])
                    break
            time.sleep(0.05)
        if port is None:
            raise RuntimeError("Chromium did not start its DevTools server")
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as answer:
            targets = json.load(answer)
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Runtime.enable")
        self.send("Page.enable")

    def send(self, method, **params):
        self.next_id += 1
        message_id = self.next_id
        self.ws.send(json.dumps({"id": message_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == message_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("page: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, timeout=10.0, interval=0.02):
        return browser_support.wait_for(self.evaluate, expression, timeout, interval)

    def wait_for_event(self, method, match=lambda params: True, timeout=20.0):
        """The parameters of the first event of that method whose parameters match, since the
        browser started; waits for it to come."""
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            for e in self.events[seen:]:
                if e.get("method") == method and match(e.get("params", {})):
                    return e.get("params", {})
            seen = len(self.events)
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting for the event " + method)
            self.ws.settimeout(left)
            try:
                self.events.append(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
            finally:
                self.ws.settimeout(60)

    def next_frames(self, count=2):
        """Until the page has rendered that many frames: what a resize or a layout change sets
        off has run by then."""
        self.evaluate("new Promise(done => { let n = %d; const next = () => --n ? "
                      "requestAnimationFrame(next) : done(); requestAnimationFrame(next); })"
                      % count)

    def open(self, url):
        self.send("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete' && !!window.Module && "
                      "!!Module.calledRun")

    def phone(self, width, height, scale=3):
        """A touch screen of width x height CSS pixels, as a phone's browser has it."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=True)
        self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def throttle(self, bytes_per_second, latency_ms=40):
        self.send("Network.enable")
        self.send("Network.emulateNetworkConditions", offline=False, latency=latency_ms,
                  downloadThroughput=bytes_per_second, uploadThroughput=bytes_per_second)

    def tap(self, x, y):
        point = [{"x": x, "y": y, "id": 1}]
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def element_box(self, element_id):
        """An element's box and the viewport: [left, top, right, bottom, width, height]."""
        return self.evaluate("(() => { const r = document.getElementById('%s')"
                             ".getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom,"
                             " innerWidth, innerHeight]; })()" % element_id)

    def mouse(self, kind, x, y, button="none", clicks=0):
        self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                  clickCount=clicks)

    def click(self, x, y):
        self.mouse("mousePressed", x, y, "left", 1)
        self.mouse("mouseReleased", x, y, "left", 1)

    def key(self, name, code=0):
        """A key by its DOM name: one character types itself; others ("Escape") need their
        Windows key code."""
        typed = {"text": name} if len(name) == 1 else {}
        code = code or (ord(name.upper()) if len(name) == 1 else 0)
        self.send("Input.dispatchKeyEvent", type="keyDown", key=name,
                  windowsVirtualKeyCode=code, **typed)
        self.send("Input.dispatchKeyEvent", type="keyUp", key=name, windowsVirtualKeyCode=code)

    def element_centre(self, element_id):
        return self.evaluate("(() => { const r = document.getElementById('%s')"
                             ".getBoundingClientRect(); return [r.left + r.width / 2,"
                             " r.top + r.height / 2]; })()" % element_id)

    def driver_point(self, x, y):
        """Where driver position (x, y) is on the page, through the letterbox."""
        left, top, width, height = self.evaluate(
            "(() => { const r = Module.xmas.viewCanvas.getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        return left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 350

    def page_rgba(self):
        """The card's page as the shown canvas holds it, read at the page's own size (a pixel of
        each whole-factor cell): 640 x 350 RGBA bytes, and the pass it belongs to."""
        value = self.evaluate(PAGE_READ)
        return base64.b64decode(value[0]), value[1]

    def prescale_mismatches(self):
        """How many pixels of the shown canvas differ from the top-left pixel of their cell of
        the whole factors the page reports: none where the page is prescaled exactly."""
        return self.evaluate("""(() => {
            const v = Module.xmas.viewCanvas;
            const [fx, fy] = Module.xmas.stats.factors;
            if (v.width !== 640 * fx || v.height !== 350 * fy) return -1;
            const shown = new Uint32Array(v.getContext('2d').getImageData(0, 0, v.width, v.height)
                                          .data.buffer);
            let wrong = 0;
            for (let y = 0; y < v.height; ++y)
                for (let x = 0; x < v.width; ++x)
                    if (shown[y * v.width + x] !== shown[(y - y % fy) * v.width + x - x % fx])
                        ++wrong;
            return wrong;
        })()""")

    def cpu_seconds(self):
        """CPU time (user and system) so far of the page's renderer processes, and of Chromium
        with all its processes."""
        page = total = 0
        for pid in _descendants(self.process.pid) + [self.process.pid]:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    renderer = b"--type=renderer" in f.read()
            except OSError:
                continue
            ticks = int(fields[11]) + int(fields[12])
            total += ticks
            page += ticks if renderer else 0
        hz = os.sysconf("SC_CLK_TCK")
        return page / hz, total / hz

    def close(self):
        try:
            self.ws.close()
        finally:
            browser_support.stop(self.process)
            # Its helper processes may still be writing into the profile for a moment.
            for _ in range(20):
                shutil.rmtree(self.profile, ignore_errors=True)
                if not os.path.exists(self.profile):
                    break
                time.sleep(0.1)


def _descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def read_png_rgba(path):
    """An 8-bit RGB or RGBA PNG as (width, height, RGBA bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unsupported PNG " + path
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if channels == 4:
        return width, height, pixels
    rgba = bytearray(width * height * 4)
    rgba[0::4], rgba[1::4], rgba[2::4] = pixels[0::3], pixels[1::3], pixels[2::3]
    rgba[3::4] = b"\xff" * (width * height)
    return width, height, bytes(rgba)


def write_png_rgb(path, width, height, rgb):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                                    8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 4) if a[i:i + 3] != b[i:i + 3])
