"""A small client of WebDriver BiDi, as Firefox ESR speaks it by itself
(`firefox-esr --headless --remote-debugging-port 0`), with no geckodriver: one page, scripts
evaluated in it, keys and clicks sent as input actions."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

import websocket  # Debian's python3-websocket

import browser_support

# What a test profile needs: sound without a gesture from the harness, nothing fetched from
# elsewhere, no first-run pages.
PREFERENCES = {
    "media.autoplay.default": 0,
    "media.autoplay.blocking_policy": 0,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "network.captive-portal-service.enabled": False,
    "extensions.update.enabled": False,
    "browser.region.network.url": "",
    "messaging-system.rsexperimentloader.enabled": False,
}


def find_firefox():
    for name in (os.environ.get("FIREFOX"), "firefox-esr", "firefox"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no Firefox found: install firefox-esr or set FIREFOX")


class Firefox:
    def __init__(self, width=1024, height=768, preferences=None):
        self.profile = tempfile.mkdtemp(prefix="xmas-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in {**PREFERENCES, **(preferences or {})}.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.process = subprocess.Popen(
            [find_firefox(), "--headless", "--remote-debugging-port", "0", "--no-remote",
             "--profile", self.profile, "--width", str(width), "--height", str(height),
             "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            start_new_session=True)
        address = self._listening_address()
        self.ws = websocket.create_connection(address + "/session", timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.send("session.new", capabilities={})
        tree = self.send("browsingContext.getTree")
        self.context = tree["contexts"][0]["context"]

    def _listening_address(self):
        found = []

        def read():
            for line in self.process.stderr:
                match = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
                if match and not found:
                    found.append(match.group(1))
        self.reader = threading.Thread(target=read, daemon=True)  # and keeps the pipe drained
        self.reader.start()
        deadline = time.monotonic() + 60
        while not found:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("Firefox did not start its WebDriver BiDi server")
            time.sleep(0.05)
        return found[0]

    def send(self, method, **params):
        self.next_id += 1
        message_id = self.next_id
        self.ws.send(json.dumps({"id": message_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") != message_id:
                continue  # an event
            if message.get("type") == "error":
                raise RuntimeError("%s: %s: %s" % (method, message.get("error"),
                                                   message.get("message")))
            return message.get("result", {})

    def open(self, url):
        self.send("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression):
        """The expression's value, carried as JSON."""
        result = self.send("script.evaluate", expression="JSON.stringify(%s)" % expression,
                           target={"context": self.context}, awaitPromise=True)
        if result.get("type") == "exception":
            raise RuntimeError("page: %s" % result["exceptionDetails"].get("text"))
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def wait_for(self, expression, timeout=20.0, interval=0.05):
        # A value JSON has no form for (undefined) is carried as false.
        return browser_support.wait_for(
            lambda e: self.evaluate("!!(%s) && (%s)" % (e, e)), expression, timeout, interval)

    def key(self, value):
        self.send("input.performActions", context=self.context, actions=[{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}])

    def move(self, x, y):
        self.send("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)}]}])

    def click(self, x, y):
        self.send("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}])

    def set_files(self, selector, paths):
        """Files chosen in the file input the selector finds, as a person's choice would."""
        node = self.send("script.evaluate", expression="document.querySelector(%s)" %
                         json.dumps(selector), target={"context": self.context},
                         awaitPromise=False)["result"]
        self.send("input.setFiles", context=self.context,
                  element={"sharedId": node["sharedId"]}, files=paths)

    def touch_drag(self, x, y, dx, dy, steps=4):
        """One finger down at (x, y), moved by (dx, dy) in steps, and lifted."""
        moves = [{"type": "pointerMove", "x": int(x + dx * k / steps), "y": int(y + dy * k / steps)}
                 for k in range(1, steps + 1)]
        self.send("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)},
                        {"type": "pointerDown", "button": 0}] + moves +
                       [{"type": "pointerUp", "button": 0}]}])

    def close(self):
        try:
            try:
                self.send("session.end")
            except (RuntimeError, OSError, websocket.WebSocketException):
                pass
            self.ws.close()
        finally:
            browser_support.stop(self.process)
            # The reader ends at the pipe's end, once every process that held it is gone.
            self.reader.join(5)
            self.process.stderr.close()
            for _ in range(20):
                shutil.rmtree(self.profile, ignore_errors=True)
                if not os.path.exists(self.profile):
                    break
                time.sleep(0.1)
