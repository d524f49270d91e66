"""A small client of classic W3C WebDriver over HTTP, as WebKitGTK's WebKitWebDriver speaks it,
driving WebKitGTK's MiniBrowser on an X server of its own (Xvfb): one page, scripts evaluated in
it, taps, clicks and keys sent as input actions, the window's size set."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import browser_support

MINIBROWSER_PLACES = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                      "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                      "/usr/libexec/webkit2gtk-4.1/MiniBrowser"]


def find_driver():
    """WebKitWebDriver and the MiniBrowser beside its library, or None where either is missing."""
    driver = shutil.which(os.environ.get("WEBKIT_WEBDRIVER", "WebKitWebDriver"))
    browser = os.environ.get("WEBKIT_BROWSER") or next(
        (path for path in MINIBROWSER_PLACES if os.access(path, os.X_OK)), None)
    return (driver, browser) if driver and browser else None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Xvfb:
    """A private X server: it takes the first display number no other server holds."""

    def __init__(self, width=1280, height=1024):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        browser_support.stop(self.process)


class WebKit:
    """MiniBrowser under WebKitWebDriver, its page width x height CSS pixels on a screen of that
    size: full screen, without the toolbar that keeps its window 447 px wide at least, wider than
    a phone."""

    def __init__(self, width=1024, height=768, browser_args=()):
        driver, browser = find_driver()
        self.xvfb = Xvfb(width, height)
        self.home = tempfile.mkdtemp(prefix="xmas-webkit-")
        environment = dict(os.environ, DISPLAY=self.xvfb.display, HOME=self.home,
                           XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                           XDG_DATA_HOME=os.path.join(self.home, "data"),
                           XDG_RUNTIME_DIR=self.home)
        # MiniBrowser keeps its web processes out of WebKit's bubblewrap sandbox unless told
        # --enable-sandbox, so it starts as root in a container or a bare root as it is; it is
        # only ever pointed at loopback here.
        # No accessibility bus to look for (a bare root has no D-Bus session).
        environment["NO_AT_BRIDGE"] = "1"
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([driver, "--port=%d" % self.port], env=environment,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self.base = "http://127.0.0.1:%d" % self.port
        self.session = None
        try:
            self._wait_ready()
            answer = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {
                    "binary": browser,
                    "args": ["--automation", "--full-screen"] + list(browser_args)}}}})
            self.session = answer["sessionId"]
            self.capabilities = answer["capabilities"]
            # Full screen (with no window manager to place it) the window has no toolbar, so
            # it takes the size asked for, as the screen's.
            self.command("POST", "/window/rect", {"x": 0, "y": 0, "width": width,
                                                  "height": height})
            self.wait_for("innerWidth === %d && innerHeight === %d" % (width, height), 10)
        except Exception:
            self.close()
            raise

    def _wait_ready(self):
        deadline = time.monotonic() + 30
        while True:
            try:
                if self.request("GET", "/status").get("ready"):
                    return
            except (OSError, RuntimeError):
                pass
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("WebKitWebDriver did not start: " + self.driver_log())
            time.sleep(0.05)

    def driver_log(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")[-2000:]

    def request(self, method, path, body=None):
        """One command: its value, or RuntimeError with WebDriver's error."""
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as failed:
            value = json.load(failed).get("value", {})
            raise RuntimeError("%s %s: %s: %s" % (method, path, value.get("error"),
                                                  value.get("message")))

    def command(self, method, path, body=None):
        return self.request(method, "/session/%s%s" % (self.session, path), body)

    def open(self, url):
        self.command("POST", "/url", {"url": url})

    def evaluate(self, expression):
        """The expression's value (a promise's, awaited), carried as JSON."""
        value = self.command("POST", "/execute/async", {
            "script": "const done = arguments[arguments.length - 1];"
                      " Promise.resolve().then(() => (%s)).then("
                      "v => done({ok: JSON.stringify(v)}), e => done({error: String(e)}));"
                      % expression, "args": []})
        if "error" in value:
            raise RuntimeError("page: " + value["error"])
        return json.loads(value["ok"]) if value.get("ok") is not None else None

    def wait_for(self, expression, timeout=20.0, interval=0.05):
        # A value JSON has no form for (undefined) is carried as false.
        return browser_support.wait_for(
            lambda e: self.evaluate("!!(%s) && (%s)" % (e, e)), expression, timeout, interval)

    def pointer(self, kind, x, y):
        """A press and release at (x, y) CSS px of the viewport, by a finger ("touch") or the
        mouse."""
        self.command("POST", "/actions", {"actions": [{
            "type": "pointer", "id": kind, "parameters": {"pointerType": kind},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}]})
        self.command("DELETE", "/actions")

    def move(self, x, y):
        self.command("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y),
                         "origin": "viewport"}]}]})

    def key(self, value):
        self.command("POST", "/actions", {"actions": [{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}]})
        self.command("DELETE", "/actions")

    def close(self):
        try:
            if self.session:
                try:
                    self.command("DELETE", "")
                except (OSError, RuntimeError):
                    pass
        finally:
            browser_support.stop(self.process)
            self.log.close()
            self.xvfb.close()
            shutil.rmtree(self.home, ignore_errors=True)
