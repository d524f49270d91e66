#!/usr/bin/env bash
# Runs a command on an X display of its own that lacks the MIT-SHM extension: there the window
# cannot share its picture with the server and presents through SDL's surface instead.
# Usage: without_shared_memory.sh COMMAND [ARG...]. Exits 77 (skipped) without Xvfb.
set -uo pipefail
command -v Xvfb >/dev/null || { echo "Xvfb missing: skipped"; exit 77; }
for n in $(seq 170 200); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -extension MIT-SHM >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb :$n did not start"; exit 1; }
DISPLAY=":$n" "$@"
