"""Runs the browser tests of the named modules side by side: every test opens a browser of its
own, so tests run in worker processes, JOBS at a time, the longest first as the last run timed
them. Failures are printed in full as they come; the last line sums the run up.

Usage: parallel.py SITE_DIR NATIVE_XMASCARD MODULE... [--jobs N] [--times FILE] [--counts FILE]
  --times   where each test's seconds are kept for the next run's order
  --counts  a file that gets "PASSED FAILED SKIPPED" for a caller that sums several suites
"""

import argparse
import importlib
import io
import json
import multiprocessing
import os
import sys
import time
import traceback
import unittest


def test_ids(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from test_ids(item)
        else:
            yield item.id()


def run_one(test_id):
    """One test (with its class's set-up) in this worker: its id, outcome, seconds and report."""
    stream = io.StringIO()
    start = time.monotonic()
    try:
        suite = unittest.defaultTestLoader.loadTestsFromName(test_id)
        result = unittest.TextTestRunner(stream=stream, verbosity=0).run(suite)
        if result.failures or result.errors or result.unexpectedSuccesses:
            outcome = "failed"
        elif result.skipped and not result.testsRun - len(result.skipped):
            outcome = "skipped"
        else:
            outcome = "passed"
        report = "".join(text for _, text in result.failures + result.errors)
    except Exception:  # a test that cannot even be loaded fails, and the run goes on
        outcome, report = "failed", traceback.format_exc()
    return test_id, outcome, time.monotonic() - start, report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("native")
    parser.add_argument("modules", nargs="+")
    parser.add_argument("--jobs", type=int, default=max(1, min(8, (os.cpu_count() or 2) // 2)))
    parser.add_argument("--times")
    parser.add_argument("--counts")
    options = parser.parse_args()

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    modules = [importlib.import_module(name) for name in options.modules]
    # The modules read the site and the card from these, as they do when run alone (the Firefox
    # tests from web_test's).
    for module in modules + [importlib.import_module("web_test")]:
        module.SITE, module.NATIVE = os.path.abspath(options.site), os.path.abspath(options.native)
    ids = [test_id for module in modules
           for test_id in test_ids(unittest.defaultTestLoader.loadTestsFromModule(module))]

    times = {}
    if options.times and os.path.exists(options.times):
        with open(options.times) as f:
            times = json.load(f)
    ids.sort(key=lambda test_id: -times.get(test_id, 1e9))  # new tests first, then the longest

    counts = {"passed": 0, "failed": 0, "skipped": 0}
    failed = []
    start = time.monotonic()
    tty = sys.stdout.isatty()
    # Forked workers inherit the modules as set up above; each test still starts its own browser.
    with multiprocessing.get_context("fork").Pool(options.jobs, maxtasksperchild=1) as pool:
        for done, (test_id, outcome, seconds, report) in enumerate(
                pool.imap_unordered(run_one, ids), 1):
            counts[outcome] += 1
            times[test_id] = round(seconds, 2)
            if tty:
                print("\r  web tests: %d/%d" % (done, len(ids)), end="", flush=True)
            if outcome == "failed":
                failed.append(test_id)
                print(("\n" if tty else "") + "FAIL %s (%.1f s)\n%s" % (test_id, seconds, report),
                      flush=True)
    if tty:
        print("\r", end="")

    if options.times:
        with open(options.times, "w") as f:
            json.dump(times, f, indent=0, sort_keys=True)
    if options.counts:
        with open(options.counts, "w") as f:
            f.write("%d %d %d\n" % (counts["passed"], counts["failed"], counts["skipped"]))
    for test_id in failed:
        print("failed: " + test_id)
    print("web tests: %d passed, %d failed, %d skipped in %.0f s (%d at a time)" % (
        counts["passed"], counts["failed"], counts["skipped"], time.monotonic() - start,
        options.jobs))
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
