#!/usr/bin/env bash
# The card's own words in a real window under X: the title with "Joyeux Noël" stays past the
# card's own half second, a key at about 1.5 s ends the hold there, and that key opens no menu.
# Every step waits for what the window shows, not for a time a loaded machine may not keep.
# Usage: window_title_hold_test.sh BUILD_DIR WORK_DIR. Exits 77 (skipped) without an X display.
set -uo pipefail
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
for tool in xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# The card is ended with the test, whatever way it ends: left alive it would hold ctest's
# output pipe open and turn a failure into a hang.
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  return 0
}
trap cleanup EXIT
trap 'echo "FAIL: stopped by a signal, after $SECONDS s"; exit 143' TERM INT HUP
fail() { echo "FAIL: $*"; [ -f stderr.txt ] && cat stderr.txt; exit 1; }
source "$here/window_looks.sh"

# The window shows the title (drawn, and not the picture under the snow), now.
title_shown() {
  timeout 10 import -window "$wid" title.png 2>/dev/null || return 1
  local spread mae
  spread=$(convert title.png -colorspace gray -format '%[fx:standard_deviation]' info:)
  mae=$(against_picture title.png)
  awk -v s="$spread" -v m="$mae" 'BEGIN { exit !(s > 0.05 && m != "" && m > 0.05) }'
}

start=$(date +%s%N)
SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$build/xmascard" --picture "$build/xmas.ddr" \
  --greeting "Joyeux Noël" --trace trace.txt >stdout.txt 2>stderr.txt &
pid=$!
wid=$(timeout 20 xdotool search --sync --name "Merry Christmas" | head -n 1)
[ -n "$wid" ] || fail "no window"
wait_drawn 20
# The key comes at about 1.5 s, past the card's own half second, while the title is still up.
while [ $(($(date +%s%N) - start)) -lt 1500000000 ]; do sleep 0.05; done
title_shown || fail "the title was not on screen when the key came"
xdotool windowfocus "$wid" 2>/dev/null
xdotool key --window "$wid" a
wait_shown 20  # the hold ended: the snow over the picture
# A menu opened by the hold's key would show within a pass or two of the snow; none does.
seen=$(date +%s%N)
looks=0
while [ "$looks" -lt 3 ] || [ $(($(date +%s%N) - seen)) -lt 800000000 ]; do
  timeout 10 import -window "$wid" after.png 2>/dev/null || fail "no screenshot"
  mae=$(against_picture after.png)
  awk -v m="$mae" 'BEGIN { exit !(m != "" && m < 0.05) }' ||
    fail "the key that ended the hold opened the menu (MAE $mae)"
  looks=$((looks + 1))
done
echo "the snow stayed without a menu through $looks looks"
xdotool key --window "$wid" x  # now the menu opens...
wait_shown 10 menu
xdotool key --window "$wid" x  # ...and X ends the card
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the card did not end on X"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"

first_pass=$(awk '$2 == "pass" { print $1; exit }' trace.txt)
first_menu=$(awk '$2 == "menu" { print $1; exit }' trace.txt)
[ -n "$first_pass" ] || fail "no snow pass: $(cat trace.txt)"
[ -n "$first_menu" ] || fail "no menu: $(cat trace.txt)"
# The window takes its time to come up; the key came well before the 5 s hold was over, and
# the hold ended with it rather than at its end.
awk -v p="$first_pass" 'BEGIN { exit !(p > 0.9 && p < 4.5) }' || fail "first pass at $first_pass"
# The menu came with the next key, which came after 0.8 s of looks at the snow.
awk -v p="$first_pass" -v m="$first_menu" 'BEGIN { exit !(m - p > 0.5) }' ||
  fail "the key that ended the hold opened the menu (pass $first_pass, menu $first_menu)"
echo "ok: hold ended at $first_pass s, the menu opened at $first_menu s"
