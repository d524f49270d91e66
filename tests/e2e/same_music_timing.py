#!/usr/bin/env python3
"""Whether the window's sound (raw 48 kHz mono 16-bit, as SDL's disk driver writes it) starts
its notes where the headless card's WAV does. Each note that follows a silence starts on a
tick; measured from the first one, every start in the window must fall within a few frames
of one in the WAV. A queue that ran dry while the card flow slept stops the player and
starts it again late, which puts every later note a tick (82 frames) or more behind.
Usage: same_music_timing.py WINDOW.raw HEADLESS.wav"""
import array
import sys
import wave

RATE = 48000
LOUD = 1000  # the tone's level is 8192
QUIET = 100
SILENCE_FRAMES = 200  # a gap or a rest, not the crossing of a square wave's edge
TOLERANCE_FRAMES = 4  # a tick's frame is rounded from a different start in the two


def onsets(samples):
    found, quiet = [], SILENCE_FRAMES
    for i, s in enumerate(samples):
        if abs(s) >= LOUD:
            if quiet >= SILENCE_FRAMES:
                found.append(i)
            quiet = 0
        elif abs(s) <= QUIET:
            quiet += 1
    return found


def main():
    window = array.array("h")
    with open(sys.argv[1], "rb") as f:
        window.frombytes(f.read())
    if sys.byteorder != "little":
        window.byteswap()
    with wave.open(sys.argv[2]) as w:
        assert w.getframerate() == RATE and w.getnchannels() == 1 and w.getsampwidth() == 2
        headless = array.array("h", w.readframes(w.getnframes()))
    a, b = onsets(window), onsets(headless)
    if len(a) < 10 or not b:
        print(f"too few notes: {len(a)} in the window, {len(b)} headless")
        return 1
    # The window's last second may be cut off by the end of the run.
    span = len(window) - RATE - a[0]
    a = [x - a[0] for x in a if x - a[0] <= span]
    b = [x - b[0] for x in b if x - b[0] <= span]
    j = 0
    for x in a:
        while j < len(b) and b[j] < x - TOLERANCE_FRAMES:
            j += 1
        if j == len(b) or abs(b[j] - x) > TOLERANCE_FRAMES:
            near = min(b, key=lambda y: abs(y - x))
            print(f"a note starts at {x / RATE:.3f} s in the window, the nearest headless one at "
                  f"{near / RATE:.3f} s")
            return 1
    if len(a) != len(b):
        print(f"{len(a)} notes in the window, {len(b)} headless, over {span / RATE:.1f} s")
        return 1
    print(f"{len(a)} notes over {span / RATE:.1f} s start where the headless card's do")
    return 0


sys.exit(main())
