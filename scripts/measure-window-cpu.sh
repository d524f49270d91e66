#!/usr/bin/env bash
# The windowed card's CPU use under X: user + system time over a run of SECONDS (default 30)
# of snow and music, shown, then minimised, as a share of one core; and the main thread's
# wake-ups per second (its voluntary context switches, which also count its waits for the X
# server's replies). Sound goes to SDL's disk driver at real time, into /dev/null, so that no
# file system's cost is counted as the card's. Needs DISPLAY (Xvfb is fine); minimising needs a
# window manager (openbox is started when there is none and it is installed; without one the
# window is unmapped).
# Usage: scripts/measure-window-cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
[ -n "${DISPLAY:-}" ] || { echo "needs DISPLAY" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
close_request="$here/../tests/e2e/x_close_request.py"
work=$(mktemp -d)
wm_pid=""
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; rm -rf "$work"' EXIT

# One run: $1 is "shown" or "minimised". Prints the share of a core and the wake-ups.
measure() {
  local mode=$1 pid wid before after
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    /usr/bin/time -f "%U %S %e" -o "$work/time.txt" \
    "$build/xmascard" --picture "$build/xmas.ddr" >/dev/null 2>"$work/stderr.txt" &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --name "Merry Christmas" | head -n 1)
  local card
  card=$(pgrep -P "$pid" xmascard)
  sleep 2  # past the title and the load
  if [ "$mode" = minimised ]; then
    if [ -n "$wm_pid" ]; then xdotool windowminimize "$wid"; else xdotool windowunmap "$wid"; fi
    sleep 1
  fi
  before=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$card/task/$card/status")
  local t0 t1 m0 m1
  t0=$(date +%s.%N)
  read -r u0 s0 < <(awk '{ print $14, $15 }' "/proc/$card/stat")
  m0=$(awk '{ print $14 + $15 }' "/proc/$card/task/$card/stat")
  sleep "$seconds"
  read -r u1 s1 < <(awk '{ print $14, $15 }' "/proc/$card/stat")
  m1=$(awk '{ print $14 + $15 }' "/proc/$card/task/$card/stat")
  t1=$(date +%s.%N)
  after=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$card/task/$card/status")
  if [ "$mode" = minimised ] && [ -z "$wm_pid" ]; then xdotool windowmap "$wid"; fi
  "$close_request" "$wid"
  wait "$pid" || true
  local hz
  hz=$(getconf CLK_TCK)
  awk -v u0="$u0" -v s0="$s0" -v u1="$u1" -v s1="$s1" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    -v w0="$before" -v w1="$after" -v m0="$m0" -v m1="$m1" -v mode="$mode" \
    -v whole="$(cat "$work/time.txt")" 'BEGIN {
      span = t1 - t0
      cpu = ((u1 - u0) + (s1 - s0)) / hz
      main = (m1 - m0) / hz
      printf "%-9s %5.2f %% of a core over %.1f s (user+sys %.2f s); main thread %.0f wake-ups/s\n",
        mode, 100 * cpu / span, span, cpu, (w1 - w0) / span
      printf "          main thread %.2f %%, the other threads (sound) %.2f %%\n",
        100 * main / span, 100 * (cpu - main) / span
      split(whole, w, " ")
      printf "          whole run incl. start-up: user %.2f s, sys %.2f s, %.1f s\n", w[1], w[2], w[3]
    }'
}

if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
  command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
fi
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); window manager: $( \
  [ -n "$wm_pid" ] && echo "openbox, started for this" || echo "the one running, or none")"
measure shown
measure minimised
