"""What the browser clients (cdp.py, bidi.py, webdriver.py) share: waiting for the page, and
stopping a process they started."""

import subprocess
import time


def wait_for(evaluate, expression, timeout, interval):
    """Polls the page until the expression is truthy, and returns its value."""
    deadline = time.monotonic() + timeout
    while True:
        value = evaluate(expression)
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for: " + expression)
        time.sleep(interval)


def stop(process, grace=10):
    """Asks the process to end, and kills it if it has not ended within `grace` seconds."""
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
