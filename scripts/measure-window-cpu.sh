#!/usr/bin/env bash
# The windowed card's CPU use under X: user + system time over a run of SECONDS (default 30)
# of snow and music, shown, then minimised, as a share of one core; and the main thread's
# wake-ups per second (its voluntary context switches, which also count its waits for the X
# server's replies). Sound goes to SDL's disk driver at real time, into /dev/null, so that no
# file system's cost is counted as the card's. Needs DISPLAY (Xvfb is fine); minimising needs a
# window manager (openbox is started when there is none and it is installed; without one the
# window is unmapped). With SOUND=pulse the sound goes to a sound server instead, as on a desktop:
# a PulseAudio of the script's own with a null sink (the pulseaudio package), which costs the
# sound thread several times what the disk driver does.
# Usage: [SOUND=pulse] scripts/measure-window-cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
[ -n "${DISPLAY:-}" ] || { echo "needs DISPLAY" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
close_request="$here/../tests/e2e/x_close_request.py"
work=$(mktemp -d)
wm_pid=""
pulse_pid=""
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  rm -rf "$work"' EXIT
driver=disk
if [ "${SOUND:-disk}" = pulse ]; then
  source "$here/packages.sh"
  PACKAGES_LOG="$work/packages.log" install_packages "${MEASURE_PACKAGES[@]}"
  export XDG_RUNTIME_DIR="$work" PULSE_SERVER="unix:$work/pulse-socket"
  HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=measure" \
    -L "module-native-protocol-unix socket=$work/pulse-socket auth-anonymous=1" \
    >"$work/pulse.txt" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 50); do [ -S "$work/pulse-socket" ] && break; sleep 0.1; done
  [ -S "$work/pulse-socket" ] || { echo "PulseAudio did not start: $(cat "$work/pulse.txt")" >&2; exit 1; }
  driver=pulseaudio
fi

# The scheduler's own count of time on a core, in nanoseconds (user and system times come in
# clock ticks of 10 ms, 0.03 % of a core over 30 s), and the wake-ups: "main" for the card flow's
# thread, "sound" for SDL's audio thread, "other" for the rest.
nanoseconds() {
  local task kind
  for task in /proc/"$1"/task/*; do
    case "$(cat "$task/comm")" in
      SDLAudio*) kind=sound ;;
      *) [ "${task##*/}" = "$1" ] && kind=main || kind=other ;;
    esac
    echo "$kind $(cut -d' ' -f1 "$task/schedstat") $(awk '/^voluntary_ctxt_switches/ { print $2 }' \
      "$task/status")"
  done | awk '{ t[$1] += $2; w[$1] += $3 } END {
    printf "%.0f %.0f %.0f %.0f %.0f %.0f", t["main"], w["main"], t["sound"], w["sound"], t["other"], w["other"] }'
}

# One run: $1 is "shown" or "minimised". Prints the share of a core and the wake-ups.
measure() {
  local mode=$1 pid wid before after
  SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE=/dev/null \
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
  local t0 t1 m0 m1 n0 n1
  t0=$(date +%s.%N)
  read -r u0 s0 < <(awk '{ print $14, $15 }' "/proc/$card/stat")
  m0=$(awk '{ print $14 + $15 }' "/proc/$card/task/$card/stat")
  n0=$(nanoseconds "$card")
  sleep "$seconds"
  n1=$(nanoseconds "$card")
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
    -v whole="$(cat "$work/time.txt")" -v n0="$n0" -v n1="$n1" 'BEGIN {
      span = t1 - t0
      cpu = ((u1 - u0) + (s1 - s0)) / hz
      main = (m1 - m0) / hz
      printf "%-9s %5.2f %% of a core over %.1f s (user+sys %.2f s); main thread %.0f wake-ups/s\n",
        mode, 100 * cpu / span, span, cpu, (w1 - w0) / span
      printf "          main thread %.2f %%, the other threads (sound) %.2f %%\n",
        100 * main / span, 100 * (cpu - main) / span
      split(n0, a, " "); split(n1, b, " ")
      printf "          by the scheduler: main %.3f %% (%.0f wake-ups/s), sound %.3f %% (%.0f wake-ups/s), other %.3f %%\n",
        (b[1] - a[1]) / span / 1e7, (b[2] - a[2]) / span, (b[3] - a[3]) / span / 1e7,
        (b[4] - a[4]) / span, (b[5] - a[5]) / span / 1e7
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
  [ -n "$wm_pid" ] && echo "openbox, started for this" || echo "the one running, or none"); sound: $driver"
measure shown
measure minimised
