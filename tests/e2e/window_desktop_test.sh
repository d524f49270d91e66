#!/usr/bin/env bash
# The card's window as a desktop user meets it, under X driven with xdotool:
#   quick-click     a click whose press and release come together chooses EXIT PROGRAM
#   geometry        with the pointer resting over the window, full screen on and off and two
#                   resizes are no pointer moves: the snow goes on and no menu opens
#   minimum-size    the window never becomes smaller than 640 x 480 (add "wm" to run it under
#                   a window manager, openbox)
#   stalled-load    a close request while the picture's read is stalled ends the card at once
#   slow-load       the same while the picture comes slowly through a pipe: resized, the window
#                   draws the title again; closed, the card ends at once
#   stop-signal     SIGINT and SIGTERM end the windowed card promptly with 128 + the signal,
#                   its trace complete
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

pid=""
wm_pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f stderr.txt ] && grep -v CRITICAL stderr.txt; exit 1; }

if [ "${4:-}" = wm ]; then
  command -v openbox >/dev/null || { echo "openbox missing: skipped"; exit 77; }
  openbox >openbox.txt 2>&1 &
  wm_pid=$!
  sleep 1
fi

start_card() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=speaker.raw ASAN_OPTIONS=detect_leaks=0 \
    "$build/xmascard" --picture "${picture:-$build/xmas.ddr}" --trace trace.txt "$@" \
    >stdout.txt 2>stderr.txt &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --name "Merry Christmas" | head -n 1)
  [ -n "$wid" ] || fail "no window"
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

# The mean absolute error (0..1) of a window screenshot against the picture, both 640 x 350.
against_picture() {
  [ -f picture.png ] || "$build/xmascard-picture" decode "$build/xmas.ddr" picture.png
  convert "$1" -resize '640x350!' small.png
  compare -metric MAE small.png picture.png null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

geometry() { xdotool getwindowgeometry --shell "$wid" | tr '\n' ' '; }

# Resized while the picture loads, the window shows the title again at its new size (the
# green and grey of the stripes and the panel, not a black window) WAIT seconds later.
title_redrawn_after_resize() {
  xdotool windowsize "$wid" 900 700
  sleep "$1"
  import -window "$wid" title.png || fail "no screenshot"
  local spread
  spread=$(convert title.png -colorspace gray -format '%[fx:standard_deviation]' info:)
  echo "title screenshot while loading: grey level spread $spread"
  awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the title was not drawn again"
}

case "$case_name" in
  quick-click)
    start_card
    sleep 3                                    # the title, then snow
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
    start_card
    xdotool mousemove --window "$wid" 300 300  # resting over the window before the snow
    sleep 3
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
    xdotool windowsize "$wid" 1280 960
    sleep 1.5
    echo "resized back: $(geometry)"
    import -window "$wid" snow.png || fail "no screenshot"
    close_window
    wait_end 5
    [ "$status" -eq 0 ] || fail "exit status $status"
    mae=$(against_picture snow.png)
    echo "screenshot against the picture: MAE $mae"
    awk -v m="$mae" 'BEGIN { exit !(m != "" && m < 0.05) }' || fail "a menu or no snow: MAE $mae"
    grep -q ' menu$' trace.txt && fail "the menu opened: $(grep -m1 ' menu$' trace.txt)"
    # The snow ran through it all, at about 30 passes a second until the end: more than 5 s
    # of it, where stopping at the last resize would leave about 4.5 s (a slow start, as under
    # the sanitizers, takes some of the 6.9 s the steps above last).
    first=$(awk '/ pass /{ print $1; exit }' trace.txt)
    last=$(awk '/ pass /{ t = $1 } END { print t }' trace.txt)
    passes=$(grep -c ' pass ' trace.txt)
    echo "passes: $passes from $first s to $last s"
    awk -v f="$first" -v l="$last" -v n="$passes" 'BEGIN { exit !(l - f > 5 && n > 25 * (l - f)) }' ||
      fail "the snow did not keep running"
    ;;

  minimum-size)
    start_card
    sleep 1.5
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
    sleep 1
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
    writer=$!
    picture=slow.ddr start_card
    sleep 0.3
    title_redrawn_after_resize 0.4
    close_window
    wait_end 5
    kill "$writer" 2>/dev/null
    echo "ended $elapsed s after the close request"
    [ "$status" -eq 0 ] || fail "exit status $status"
    awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "it took $elapsed s"
    grep -q ' pass ' trace.txt && fail "the close came after the load"
    ;;

  stop-signal)
    for signal in INT TERM; do
      start_card
      sleep 2.5
      kill -s "$signal" "$pid"
      wait_end 3
      expected=$((128 + $(kill -l "$signal")))
      echo "SIG$signal: status $status after $elapsed s"
      [ "$status" -eq "$expected" ] || fail "exit status $status, not $expected"
      awk -v e="$elapsed" 'BEGIN { exit !(e <= 0.5) }' || fail "it took $elapsed s"
      grep -q ' pass ' trace.txt 2>/dev/null || fail "no trace written"
      rm -f trace.txt
    done
    ;;

  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS"
