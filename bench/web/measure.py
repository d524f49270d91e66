"""Measures the card's static site in headless Chromium, served from loopback: its size, the
first frame after the opening click, the page's CPU at 30 passes a second, and the card's
timings (the title's hold, a button's hold, the pause after the menu, the snow's pacing)
against the native headless card's trace. At 1920x1080 the card's CPU is measured side by side
with the floor page (floor.html: a 640x350 image changed by 800 pixels, put 30 times a second
onto a canvas the browser stretches), measured just before and just after the card, and again
after the card has ended.

Usage: measure.py [SITE_DIR NATIVE_XMASCARD]   (prints the figures; exit 1 if a target is missed)
         without them, the site of WEB_BUILD_DIR (default build-web/) and the card of BUILD_DIR
         (default build/), as scripts/build-web.sh and scripts/setup.sh make them
       measure.py --slow-link [--runs N] SITE_DIR [OTHER_SITE_DIR ...]
         only the load on a phone over 400 kbps with 400 ms for each request, served with gzip:
         a tap 0.3 s after the navigation (or as soon as the page is there, if later), and the
         time from the navigation to the card's title (data-state card); sites take turns
       measure.py --full-hd [--runs N] SITE_DIR[?QUERY] [OTHER_SITE_DIR[?QUERY] ...]
         only the 1920x1080 comparison, N times; several sites (or one with other options in
         its address) take turns with the floor page between each two, so that two builds of
         the card are measured in one run alike (exit 1 if a run misses 1.25x or 0.5 %)
"""

import functools
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import cdp  # noqa: E402

SITE = NATIVE = None
# The card's events by the numbers the page shares with the card's code.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "backends",
                       "web", "shared_constants.json"), encoding="utf-8") as f:
    EVENTS = json.load(f)["cardEvents"]
SNOW_PASS, MENU_OPENED, MENU_CHOICE = (EVENTS[k] for k in ("snowPass", "menuOpened", "menuChoice"))
misses = []


def check(name, value, limit, unit):
    ok = value <= limit
    print("%-44s %10.3f %-4s (target <= %g)%s" % (name, value, unit, limit,
                                                  "" if ok else "  MISSED"))
    if not ok:
        misses.append(name)


def native_trace(script):
    folder = tempfile.mkdtemp(prefix="xmas-native-")
    try:
        with open(os.path.join(folder, "input.txt"), "w") as f:
            f.write(script)
        subprocess.run([NATIVE, "--headless", "--picture", os.path.join(SITE, "xmas.ddr"),
                        "--until", "8", "--input", "input.txt", "--trace", "trace.txt"],
                       cwd=folder, check=True, timeout=120)
        events = []
        with open(os.path.join(folder, "trace.txt")) as f:
            for line in f:
                t, kind, *value = line.split()
                events.append((float(t), kind, int(value[0]) if value else 0))
        return events
    finally:
        shutil.rmtree(folder)


# What only the card maker's page loads; whoever opens a card's link never fetches these.
MAKER_FILES = {"make.html", "make.js", "maker.js", "maker.wasm", "maker-media.js", "card-file.js",
               "video.js"}


def site_size():
    sizes = {"card": [0, 0], "maker": [0, 0]}
    for name in sorted(os.listdir(SITE)):
        with open(os.path.join(SITE, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        page = "maker" if name in MAKER_FILES else "card"
        sizes[page][0] += len(data)
        sizes[page][1] += packed
        print("  %-20s %8d bytes, %8d gzipped  (%s)" % (name, len(data), packed, page))
    raw, packed = sizes["card"]
    check("card page size", raw / 1024, 1536, "KB")
    check("card page size gzipped", packed / 1024, 500, "KB")
    raw, packed = sizes["maker"]
    print("%-44s %10.3f KB   (%.3f KB gzipped; loaded by make.html alone)" %
          ("card maker's own files", raw / 1024, packed / 1024))


def page_run():
    site = cdp.Site(SITE)
    browser = cdp.Browser(1024, 768)
    try:
        browser.open(site.url + "?fps=30")
        # The page's changes, seen every 4 ms by a watcher inside the page.
        browser.click(512, 384)
        browser.evaluate("""(() => {
            const v = Module.xmas.viewCanvas, c = v.getContext('2d');
            window.changes = [];
            let last = -1;
            window.watcher = setInterval(() => {
                const d = new Uint32Array(c.getImageData(0, 0, v.width, v.height).data.buffer);
                let h = 0;
                for (let i = 0; i < d.length; i += 7) h = (h * 31 + d[i]) | 0;
                if (h !== last) {
                    last = h;
                    window.changes.push(performance.now() - Module.xmas.stats.opened);
                }
            }, 4);
        })()""")
        browser.wait_for("Module.xmas.stats.pass >= 1", timeout=10)
        browser.evaluate("clearInterval(window.watcher)")
        first_frame = browser.evaluate("Module.xmas.stats.firstFrame - Module.xmas.stats.opened")
        changes = browser.evaluate("window.changes")
        trace = browser.evaluate("Module.xmas.trace")
        pass1 = next(t for t, kind, value in trace if kind == SNOW_PASS and value == 1)
        title_done = max(t for t in changes if t < pass1)

        browser.wait_for("Module.xmas.stats.pass >= 20", timeout=10)
        time.sleep(10)
        trace = browser.evaluate("Module.xmas.trace")
        passes = [t for t, kind, value in trace if kind == SNOW_PASS and value >= 20]
        pace = (passes[-1] - passes[0]) / (len(passes) - 1)

        # A click on CANCEL: the button holds before the choice; then the pause before the snow.
        browser.mouse("mouseMoved", 100, 100)
        browser.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)
        time.sleep(0.5)
        x, y = browser.driver_point(319, 205)
        down = browser.evaluate("performance.now() - Module.xmas.stats.opened")
        browser.mouse("mousePressed", x, y, "left", 1)
        time.sleep(0.05)
        browser.mouse("mouseReleased", x, y, "left", 1)
        browser.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_CHOICE)
        time.sleep(1.5)
        trace = browser.evaluate("Module.xmas.trace")
        choice = next(t for t, kind, _ in trace if kind == MENU_CHOICE)
        after = next(t for t, kind, _ in trace if kind == SNOW_PASS and t > choice)
        return {"first frame": first_frame / 1000, "title hold": (pass1 - title_done) / 1000,
                "pace": pace / 1000, "button hold": (choice - down) / 1000,
                "pause": (after - choice) / 1000}
    finally:
        browser.close()
        site.close()


FLOOR_DIR = os.path.dirname(os.path.abspath(__file__))
CPU_SECONDS = 10


def cpu_share(browser, seconds=CPU_SECONDS):
    """The renderer's and all of Chromium's CPU over `seconds`, in % of a core."""
    (page0, all0), wall0 = browser.cpu_seconds(), time.monotonic()
    time.sleep(seconds)
    (page1, all1), wall = browser.cpu_seconds(), time.monotonic() - wall0
    return (page1 - page0) / wall * 100, (all1 - all0) / wall * 100


def floor_run(width, height):
    site = cdp.Site(FLOOR_DIR)
    browser = cdp.Browser(width, height)
    try:
        browser.send("Page.navigate", url=site.url + "floor.html")
        browser.wait_for("window.frames_put >= 30", timeout=10)
        return cpu_share(browser)
    finally:
        browser.close()
        site.close()


def card_run(width, height, folder=None, query=""):
    """The card with its music at 30 passes a second, then after EXIT PROGRAM."""
    site = cdp.Site(folder or SITE)
    browser = cdp.Browser(width, height)
    try:
        browser.open(site.url + "?fps=30" + query)
        browser.click(width // 2, height // 2)
        browser.wait_for("Module.xmas.stats.pass >= 20", timeout=20)
        running = cpu_share(browser)
        browser.mouse("mouseMoved", 100, 100)
        browser.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)
        browser.key("x")
        browser.wait_for("document.body.dataset.state === 'ended'")
        time.sleep(1)
        ended = cpu_share(browser)
        return running, ended
    finally:
        browser.close()
        site.close()


def full_hd():
    """The floor page just before and just after the card, so that a machine whose load drifts
    during the run weighs on both sides alike: the card is set against the two floors' mean."""
    width, height = 1920, 1080
    before = floor_run(width, height)
    (card, card_all), (ended, _) = card_run(width, height)
    after = floor_run(width, height)
    floor = ((before[0] + after[0]) / 2, (before[1] + after[1]) / 2)
    print("At %dx%d, 30 passes a second (load average %.1f):" % (width, height,
                                                                os.getloadavg()[0]))
    print("%-44s %10.3f %%    (all of Chromium %.3f %%; before the card %.3f %%, after %.3f %%)"
          % ("  floor page renderer", floor[0], floor[1], before[0], after[0]))
    print("%-44s %10.3f %%    (all of Chromium %.3f %%)" % ("  card renderer", card, card_all))
    check("  card renderer / floor renderer", card / floor[0], 1.25, "x")
    check("  card all / floor all", card_all / floor[1], 1.25, "x")
    check("  renderer after the end (% of a core)", ended, 0.5, "%")


def full_hd_turns(sites, runs):
    """The floor page, then each site followed by the floor again, `runs` times: each card is set
    against the mean of the floors just before and just after it."""
    width, height = 1920, 1080
    for run in range(runs):
        floor = floor_run(width, height)
        for site in sites:
            folder, _, query = site.partition("?")
            (card, card_all), (ended, _) = card_run(width, height, os.path.abspath(folder),
                                                    "&" + query if query else "")
            after = floor_run(width, height)
            mean = ((floor[0] + after[0]) / 2, (floor[1] + after[1]) / 2)
            print("run %d %-40s renderer %6.3f %% / floor %6.3f %% = %.3fx, all %6.3f %% / %6.3f"
                  " %% = %.3fx, after the end %.3f %%, load %.1f" %
                  (run + 1, site[-40:], card, mean[0], card / mean[0], card_all, mean[1],
                   card_all / mean[1], ended, os.getloadavg()[0]), flush=True)
            if max(card / mean[0], card_all / mean[1]) > 1.25 or ended > 0.5:
                misses.append(site)
            floor = after


class GzipSite(cdp.Site):
    """The folder served as a static host with compression serves it: gzip where the browser
    takes it, with the compressed length announced."""

    def __init__(self, folder):
        super().__init__(folder)
        self.server.RequestHandlerClass = functools.partial(_GzipHandler, directory=folder)


class _GzipHandler(cdp._QuietHandler):
    def do_GET(self):
        path = self.translate_path(self.path.split("?")[0])
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().do_GET()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), 6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


# When the page's body first says each state, in ms from the navigation (performance.now()).
STATE_WATCH = """new MutationObserver(() => {
    const state = document.body && document.body.dataset.state;
    window.xmasStates = window.xmasStates || {};
    if (state && !(state in window.xmasStates)) window.xmasStates[state] = performance.now();
}).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-state']});"""


def slow_load(folder):
    site = GzipSite(folder)
    browser = cdp.Browser(390, 844)
    try:
        browser.phone(390, 844)
        browser.throttle(50 * 1000, latency_ms=400)
        browser.send("Network.setCacheDisabled", cacheDisabled=True)
        browser.send("Page.addScriptToEvaluateOnNewDocument", source=STATE_WATCH)
        started = time.monotonic()
        browser.send("Page.navigate", url=site.url)
        time.sleep(0.3)
        browser.wait_for("location.href !== 'about:blank' && performance.now() > 300",
                         interval=0.005)
        tapped = browser.evaluate("performance.now()")
        browser.tap(195, 422)
        # A page that lost that tap (its scripts had not run) is tapped again, as a person
        # would, every 0.25 s until it counts.
        while browser.evaluate("document.body && document.body.dataset.state || 'start'") == \
                "start" and time.monotonic() - started < 60:
            time.sleep(0.25)
            browser.tap(195, 422)
        browser.wait_for("window.xmasStates && 'card' in window.xmasStates", timeout=60)
        card = browser.evaluate("window.xmasStates.card")
        opening = browser.evaluate("window.xmasStates.opening")
        sizes = browser.evaluate("performance.getEntriesByType('resource').map(e => "
                                 "[e.name.split('/').pop(), e.encodedBodySize, "
                                 "Math.round(e.startTime), Math.round(e.responseEnd)])")
        nav = browser.evaluate("(() => { const n = performance.getEntriesByType('navigation')[0];"
                               " return [n.encodedBodySize, Math.round(n.responseEnd)]; })()")
        return tapped, opening, card, nav, sizes
    finally:
        browser.close()
        site.close()


def slow_link(sites, runs):
    for run in range(runs):
        for folder in sites:
            tapped, opening, card, nav, sizes = slow_load(os.path.abspath(folder))
            print("run %d %-40s tap at %.2f s, counted at %.2f s, title (data-state card) at "
                  "%.2f s" % (run + 1, folder[-40:], tapped / 1000, opening / 1000, card / 1000),
                  flush=True)
            print("    index.html %6d bytes, done %5d ms" % tuple(nav))
            for name, size, start, end in sizes:
                print("    %-18s %6d bytes, %5d to %5d ms" % (name, size, start, end))


def runs_and_sites(args):
    """[--runs N] SITE_DIR ...: how many turns, and the sites that take them."""
    if args and args[0] == "--runs":
        return int(args[1]), args[2:]
    return 1, args


def main():
    global SITE, NATIVE
    if len(sys.argv) > 1 and sys.argv[1] == "--slow-link":
        runs, sites = runs_and_sites(sys.argv[2:])
        slow_link(sites, runs)
        return 0
    if len(sys.argv) > 1 and sys.argv[1] == "--full-hd":
        runs, sites = runs_and_sites(sys.argv[2:])
        full_hd_turns(sites, runs)
        return 1 if misses else 0
    if len(sys.argv) > 2:
        SITE, NATIVE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    else:
        SITE = os.path.abspath(os.path.join(os.environ.get("WEB_BUILD_DIR", "build-web"), "site"))
        NATIVE = os.path.abspath(os.path.join(os.environ.get("BUILD_DIR", "build"), "xmascard"))
    print("The site, %s:" % SITE)
    site_size()
    web = page_run()
    native = native_trace("2.0 move 100 100\n2.5 click 319 205\n")
    native_pass = [t for t, kind, v in native if kind == "pass"]
    native_choice = next(t for t, kind, _ in native if kind == "choice")
    native_after = next(t for t in native_pass if t > native_choice)
    nat = {"title hold": next(t for t, kind, v in native if kind == "pass" and v == 1),
           "pace": (native_pass[40] - native_pass[10]) / 30,
           "button hold": native_choice - 2.5, "pause": native_after - native_choice}
    check("first frame after the click", web["first frame"], 1.0, "s")
    # In a browser of its own: the watcher's reading back of the canvas makes Chromium keep that
    # canvas where the CPU draws it, which doubles the page's CPU for the rest of its run.
    (cpu, cpu_all), _ = card_run(1024, 768)
    check("page CPU at 30 passes/s (% of a core)", cpu, 10, "%")
    print("%-44s %10.3f %%    (the renderer, compositor, audio and browser)" %
          ("  all of Chromium", cpu_all))
    for name in ("title hold", "button hold", "pause", "pace"):
        print("%-44s web %.3f s, native %.3f s" % (name, web[name], nat[name]))
        check("  difference", abs(web[name] - nat[name]) * 1000, 40 if name != "pace" else 2,
              "ms")
    full_hd()
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
