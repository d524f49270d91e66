#!/usr/bin/env bash
# The card's window as a desktop user meets it, under X driven with xdotool:
#   quick-click     a click whose press and release come together chooses EXIT PROGRAM
#   geometry        with the pointer resting over the window, full screen on and off and
#                   resizes (to 1500 x 600 and 700 x 1000, twice, which leaves the pointer
#                   outside and inside again) are no pointer moves: the snow goes on and no
#                   menu opens; a real move then opens it
#   pointer-outside the menu opened by a key while the pointer is outside the window leaves
#                   the system pointer where it is
#   destroyed       the window destroyed under the card (xdotool windowclose) ends it as a
#                   close request does: status 0 and its trace written
#   lost-display    the X server going away ends the card with status 0 and its trace written
#   no-sound        with a sound device that cannot be opened, the card's one line says so and
#                   nothing of ALSA's own reports reaches the terminal
#   minimum-size    the window never becomes smaller than 640 x 480 (add "wm" to run it under
#                   a window manager, openbox)
#   stalled-load    a close request while the picture's read is stalled ends the card at once
#   slow-load       the same while the picture comes slowly through a pipe: resized, the window
#                   draws the title again; closed, the card ends at once
#   stop-signal     SIGINT and SIGTERM end the windowed card promptly with 128 + the signal,
#                   its trace complete
#   minimised       minimised (with "wm") or unmapped, the card lets its passes gather and runs
#                   them back to back: the snow keeps about 30 passes a second over the run, the
#                   music's notes start where the headless card's do (the queue never ran dry),
#                   and shown again, closed or sent SIGTERM while hidden, it answers at once
#   no-window       with no window system to reach, one line says why and the card shows its
#                   own no-pointing-device screen on the terminal (needs no display)
# Usage: window_desktop_test.sh BUILD_DIR WORK_DIR CASE [wm]. Exits 77 (skipped) without an X
# display or the tools.
set -uo pipefail
build=$1
work=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)

if [ "$case_name" = no-window ]; then
  rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
  for display in none :97; do
    if [ "$display" = none ]; then
      env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 20 \
        "$build/xmascard" --picture "$build/xmas.ddr" >stdout.txt 2>stderr.txt
    else
      env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$display SDL_AUDIODRIVER=dummy timeout 20 \
        "$build/xmascard" --picture "$build/xmas.ddr" >stdout.txt 2>stderr.txt
    fi
    status=$?
    echo "DISPLAY $display: status $status; stderr: $(cat stderr.txt)"
    [ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
    [ "$(grep -c '^xmascard: no window system: ..*' stderr.txt)" -eq 1 ] ||
      { echo "FAIL: no single line saying why"; exit 1; }
    grep -q 'No pointing device found!' stdout.txt || { echo "FAIL: no screen"; exit 1; }
  done
  echo "PASS"
  exit 0
fi

[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
for tool in xdotool import compare convert python3; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# Every process the test starts is ended with it, whatever way it ends: a helper left alive
# would hold ctest's output pipe open and turn a failure into a hang.
pid=""
wm_pid=""
helpers=()
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  local h
  for h in "${helpers[@]}"; do kill "$h" 2>/dev/null; done
  return 0
}
trap cleanup EXIT
# ctest's timeout ends the test through its cleanup too, and says so.
trap 'echo "FAIL: stopped by a signal, after $SECONDS s"; exit 143' TERM INT HUP
fail() { echo "FAIL: $*"; [ -f stderr.txt ] && grep -v CRITICAL stderr.txt; exit 1; }

if [ "${4:-}" = wm ]; then
  command -v openbox >/dev/null || { echo "openbox missing: skipped"; exit 77; }
  openbox >openbox.txt 2>&1 &
  wm_pid=$!
  sleep 1
fi

source "$here/window_looks.sh"

start_card() {
  SDL_AUDIODRIVER=${audio_driver:-disk} SDL_DISKAUDIOFILE=speaker.raw ASAN_OPTIONS=detect_leaks=0 \
    "$build/xmascard" --picture "${picture:-$build/xmas.ddr}" --trace trace.txt "$@" \
    >stdout.txt 2>stderr.txt &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --name "Merry Christmas" | head -n 1)
  [ -n "$wid" ] || fail "no window"
  wait_drawn 20  # a loaded machine and the sanitizers make a slow start
}

# Waits up to $1 seconds for the card to end; sets status, and elapsed in seconds.
wait_end() {
  local start now
  start=$(date +%s%N)
  for _ in $(seq $(($1 * 100))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  now=$(date +%s%N)
  elapsed=$(awk -v a="$start" -v b="$now" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  kill -0 "$pid" 2>/dev/null && fail "the card did not end within $1 s"
  wait "$pid"
  status=$?
  pid=""
}

close_window() { "$here/x_close_request.py" "$wid" || fail "no close request sent"; }

geometry() { xdotool getwindowgeometry --shell "$wid" | tr '\n' ' '; }

# Resized while the picture loads, the window shows the title again at its new size (the
# green and grey of the stripes and the panel, not a black window) within WAIT seconds.
title_redrawn_after_resize() {
  xdotool windowsize "$wid" 900 700
  local spread
  for _ in $(seq 20); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    if [ "$WIDTH" = 900 ]; then
      spread=$(spread_of title.png)
      awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' && break
    fi
    sleep "$(awk -v w="$1" 'BEGIN { print w / 20 }')"
  done
  echo "title screenshot while loading: grey level spread $spread"
  awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the title was not drawn again"
}

case "$case_name" in
  quick-click)
    start_card
    wait_snow 10
    xdotool mousemove --window "$wid" 200 200  # opens the menu; the pointer goes to CANCEL
    sleep 1
    # EXIT PROGRAM's middle, driver (320, 175), in the 1280 x 960 picture; press and release
    # back to back, before the card looks.
    xdotool mousemove --window "$wid" 641 481 click 1
    wait_end 5
    [ "$status" -eq 0 ] || fail "exit status $status"
    grep -q ' menu$' trace.txt || fail "the menu never opened"
    grep -q ' choice 0$' trace.txt || fail "EXIT PROGRAM was not chosen: $(tail -3 trace.txt)"
    echo "the card ended with status 0 on a quick click"
    ;;

  geometry)
    xdotool mousemove 640 512  # where the window opens: resting over it from the start
    start_card
    wait_snow 10
    xdotool windowfocus "$wid" 2>/dev/null
    xdotool key --window "$wid" F11
    sleep 0.8
    echo "full screen: $(geometry)"
    xdotool key --window "$wid" F11
    sleep 0.8
    echo "windowed again: $(geometry)"
    xdotool windowsize "$wid" 900 700
    sleep 0.8
    echo "resized: $(geometry)"
    # Wider, then narrower than where the pointer rests (it leaves the window and comes back).
    for size in "1500 600" "700 1000" "1500 600" "700 1000"; do
      xdotool windowsize "$wid" $size
      sleep 0.8
      echo "resized to $size: $(geometry) pointer $(xdotool getmouselocation)"
    done
    xdotool windowsize "$wid" 1280 960
    sleep 1.5
    echo "resized back: $(geometry)"
    import -window "$wid" snow.png || fail "no screenshot"
    # A real move still counts.
    xdotool mousemove --window "$wid" 200 200
    wait_shown 5 menu
    close_window
    wait_end 5
    [ "$status" -eq 0 ] || fail "exit status $status"
    mae=$(against_picture snow.png)
    echo "screenshot against the picture: MAE $mae"
    awk -v m="$mae" 'BEGIN { exit !(m != "" && m < 0.05) }' || fail "a menu or no snow: MAE $mae"
    [ "$(grep -c ' menu$' trace.txt)" -eq 1 ] || fail "not one menu, on the real move: $(grep ' menu$' trace.txt)"
    last_pass_before_menu=$(awk '/ menu$/ { print t; exit } / pass / { t = $1 }' trace.txt)
    # The snow ran through it all, at about 30 passes a second until the end: more than 5 s
    # of it, where stopping at the last resize would leave about 4.5 s (a slow start, as under
    # the sanitizers, takes some of the 6.9 s the steps above last).
    first=$(awk '/ pass /{ print $1; exit }' trace.txt)
    last=$last_pass_before_menu
    passes=$(awk '/ menu$/ { exit } / pass / { n++ } END { print n }' trace.txt)
    echo "passes: $passes from $first s to $last s"
    awk -v f="$first" -v l="$last" -v n="$passes" 'BEGIN { exit !(l - f > 5 && n > 25 * (l - f)) }' ||
      fail "the snow did not keep running"
    ;;

  minimum-size)
    start_card
    for size in "200 150" "639 700" "1000 300"; do
      xdotool windowsize "$wid" $size
      sleep 0.8
      eval "$(xdotool getwindowgeometry --shell "$wid")"
      echo "asked for $size: $WIDTH x $HEIGHT"
      [ "$WIDTH" -ge 640 ] && [ "$HEIGHT" -ge 480 ] || fail "the window shrank to $WIDTH x $HEIGHT"
    done
    close_window
    wait_end 5
    [ "$status" -eq 0 ] || fail "exit status $status"
    ;;

  stalled-load)
    mkfifo stalled.ddr || fail "mkfifo"
    exec 3<>stalled.ddr  # a writer that never writes: every read waits
    picture=stalled.ddr start_card
    title_redrawn_after_resize 0.8
    close_window
    wait_end 5
    exec 3>&-
    echo "ended $elapsed s after the close request"
    [ "$status" -eq 0 ] || fail "exit status $status"
    awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "it took $elapsed s"
    ;;

  slow-load)
    mkfifo slow.ddr || fail "mkfifo"
    # About 7 kB (some 950 records) every 0.1 s: the load takes some 2 s.
    for i in $(seq 0 20); do
      dd if="$build/xmas.ddr" bs=7380 skip="$i" count=1 status=none
      sleep 0.1
    done >slow.ddr 2>/dev/null &
    helpers+=($!)
    picture=slow.ddr start_card
    title_redrawn_after_resize 0.8
    close_window
    wait_end 5
    echo "ended $elapsed s after the close request"
    [ "$status" -eq 0 ] || fail "exit status $status"
    awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "it took $elapsed s"
    grep -q ' pass ' trace.txt && fail "the close came after the load"
    ;;

  stop-signal)
    for signal in INT TERM; do
      start_card
      wait_snow 10
      kill -s "$signal" "$pid"
      wait_end 3
      expected=$((128 + $(kill -l "$signal")))
      echo "SIG$signal: status $status after $elapsed s"
      [ "$status" -eq "$expected" ] || fail "exit status $status, not $expected"
      awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "it took $elapsed s"
      grep -q ' pass ' trace.txt 2>/dev/null || fail "no trace written"
      rm -f trace.txt
    done
    # At the very start too, once the card has its handlers, before any window: the trace is
    # there, empty.
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=speaker.raw ASAN_OPTIONS=detect_leaks=0 \
      "$build/xmascard" --picture "$build/xmas.ddr" --trace trace.txt >stdout.txt 2>stderr.txt &
    pid=$!
    # Until the exec, $pid is this shell's fork, which holds this script's own TERM trap.
    card_exe=$(readlink -f "$build/xmascard")
    for _ in $(seq 1000); do
      if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$card_exe" ]; then
        mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
        [ -n "$mask" ] && (( (16#$mask >> 14) & 1 )) && break  # SIGTERM is 15
      fi
      sleep 0.001
    done
    kill -s TERM "$pid"
    wait_end 3
    echo "SIGTERM at the start: status $status after $elapsed s"
    [ "$status" -eq 143 ] || fail "exit status $status, not 143"
    [ -f trace.txt ] || fail "no trace written"
    ;;

  pointer-outside)
    start_card
    xdotool windowsize "$wid" 960 720
    xdotool windowmove "$wid" 0 0
    wait_snow 10
    sleep 0.5
    xdotool mousemove 1200 900  # outside the window
    sleep 0.5
    before=$(xdotool getmouselocation)
    xdotool windowfocus "$wid" 2>/dev/null
    xdotool key --window "$wid" a  # a key opens the menu, which puts the pointer on CANCEL
    wait_shown 5 menu
    sleep 0.3
    after=$(xdotool getmouselocation)
    echo "pointer before the menu: $before; after: $after"
    close_window
    wait_end 5
    grep -q ' menu$' trace.txt || fail "the key opened no menu"
    [ "$before" = "$after" ] || fail "the pointer outside the window was moved"
    ;;

  destroyed)
    start_card
    wait_snow 10
    xdotool windowclose "$wid"
    wait_end 5
    echo "destroyed: status $status after $elapsed s; stderr: $(cat stderr.txt)"
    [ "$status" -eq 0 ] || fail "exit status $status"
    grep -q ' pass ' trace.txt || fail "no trace written"
    grep -q 'X Error' stderr.txt && fail "an X error report"
    ;;

  lost-display)
    # A display of the test's own, to take away.
    for n in $(seq 130 160); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >xvfb.txt 2>&1 &
    xvfb=$!
    helpers+=("$xvfb")
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
    start_card
    wait_snow 10
    kill "$xvfb"
    wait_end 5
    echo "display lost: status $status after $elapsed s; stderr: $(cat stderr.txt)"
    [ "$status" -eq 0 ] || fail "exit status $status"
    grep -q ' pass ' trace.txt || fail "no trace written"
    ;;

  minimised)
    start_card
    wait_snow 10
    hide() {
      if [ -n "$wm_pid" ]; then xdotool windowminimize "$wid"; else xdotool windowunmap "$wid"; fi
    }
    hide
    sleep 11  # over the ends of the first two phrases, 6.6 s and 13.2 s after the start
    xdotool windowmap "$wid"
    wait_snow 5
    sleep 1
    hide
    sleep 1
    close_window
    wait_end 5
    echo "closed while hidden: status $status after $elapsed s"
    [ "$status" -eq 0 ] || fail "exit status $status"
    awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "it took $elapsed s"
    # Pass n comes about (n - 1) / 30 s after the first, hidden or not: a card that dropped the
    # passes it slept through would be some 14 behind after every sleep, 300 after 11 s; a
    # loaded machine may put it a little behind now and then.
    awk '/ pass / { if (!n++) first = $1; behind = 30 * ($1 - first) - ($3 - 1)
                    if (behind > worst) worst = behind; last = $1 }
         END { printf "%d passes over %.1f s, at worst %.0f behind\n", n, last - first, worst
               exit !(n > 25 * (last - first) && worst <= 60) }' trace.txt ||
      fail "the snow fell behind"
    "$build/xmascard" --headless --picture "$build/xmas.ddr" --until 30 --wav headless.wav \
      >/dev/null 2>&1 || fail "no headless sound"
    "$here/same_music_timing.py" speaker.raw headless.wav || fail "the music's timing changed"
    # A stop signal, whichever thread it interrupts, ends a hidden card's long sleep too.
    start_card
    wait_snow 10
    hide
    sleep 1.5
    kill -s TERM "$pid"
    wait_end 3
    echo "SIGTERM while hidden: status $status after $elapsed s"
    [ "$status" -eq 143 ] || fail "exit status $status, not 143"
    awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "it took $elapsed s"
    ;;

  no-sound)
    # ALSA's device name that names nothing: ALSA reports on it as on a missing sound card.
    AUDIODEV=xmascard-no-such-device audio_driver=alsa start_card
    wait_snow 20  # the music, and with it the sound device, starts with the snow
    close_window
    wait_end 5
    echo "stderr: $(cat stderr.txt)"
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ "$(cat stderr.txt)" = "xmascard: no sound device; the music plays silently" ] ||
      fail "not the one line"
    ;;

  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS"
