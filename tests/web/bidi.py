"""A small client of WebDriver BiDi, as Firefox ESR answers it by itself (no geckodriver):
one headless Firefox with one page, for the browser tests' second browser."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

import websocket  # Debian's python3-websocket


def find_firefox():
    for name in (os.environ.get("FIREFOX"), "firefox-esr", "firefox"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Firefox:
    def __init__(self, width=1024, height=768):
        self.profile = tempfile.mkdtemp(prefix="xmas-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            # Sound may start without a gesture, as the Chromium tests allow it.
            f.write('user_pref("media.autoplay.default", 0);\n'
                    'user_pref("browser.shell.checkDefaultBrowser", false);\n')
        port = _free_port()
        self.process = subprocess.Popen(
            [find_firefox(), "--headless", "--remote-debugging-port", str(port), "--profile",
             self.profile, "--no-remote", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.ws = None
        for _ in range(200):
            try:
                self.ws = websocket.create_connection("ws://127.0.0.1:%d/session" % port,
                                                      timeout=60, suppress_origin=True)
                break
            except (OSError, websocket.WebSocketException):
                time.sleep(0.1)
        if self.ws is None:
            self.close()
            raise RuntimeError("Firefox did not start its WebDriver BiDi server")
        self.next_id = 0
        self.send("session.new", capabilities={})
        tree = self.send("browsingContext.getTree")
        self.context = tree["contexts"][0]["context"]
        self.send("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height})

    def send(self, method, **params):
        self.next_id += 1
        message_id = self.next_id
        self.ws.send(json.dumps({"id": message_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == message_id:
                if message.get("type") == "error":
                    raise RuntimeError("%s: %s %s" % (method, message.get("error"),
                                                      message.get("message")))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.send("script.evaluate", expression=expression, awaitPromise=True,
                           target={"context": self.context})
        if result.get("type") == "exception":
            raise RuntimeError("page: %s" % result["exceptionDetails"].get("text"))
        return _plain(result["result"])

    def wait_for(self, expression, timeout=10.0, interval=0.05):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for: " + expression)
            time.sleep(interval)

    def open(self, url):
        self.send("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def click(self, x, y):
        self.send("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}])

    def close(self):
        try:
            if self.ws:
                try:
                    self.send("browser.close")
                except (RuntimeError, OSError, websocket.WebSocketException):
                    pass
                self.ws.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
            shutil.rmtree(self.profile, ignore_errors=True)


def _plain(remote):
    """A BiDi remote value as a Python value (primitives, arrays and objects)."""
    kind, value = remote.get("type"), remote.get("value")
    if kind == "array":
        return [_plain(v) for v in value]
    if kind == "object":
        return {k if isinstance(k, str) else _plain(k): _plain(v) for k, v in value}
    if kind in ("undefined", "null"):
        return None
    return value
