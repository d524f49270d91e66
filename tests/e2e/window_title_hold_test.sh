#!/usr/bin/env bash
# The card's own words in a real window under X: the title with "Joyeux Noël" stays past the
# card's own half second, a key at about 1.5 s ends the hold there, and that key opens no menu.
# Usage: window_title_hold_test.sh BUILD_DIR WORK_DIR. Exits 77 (skipped) without an X display.
set -uo pipefail
build=$1
work=$2
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool missing: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$build/xmascard" --picture "$build/xmas.ddr" \
  --greeting "Joyeux Noël" --trace trace.txt >stdout.txt 2>stderr.txt &
pid=$!
wid=$(timeout 20 xdotool search --sync --name "Merry Christmas" | head -n 1)
[ -n "$wid" ] || fail "no window"
xdotool windowfocus "$wid" 2>/dev/null
sleep 1.5
xdotool key --window "$wid" a
# On a loaded machine the first pass can come more than a second after the key: leave room.
sleep 3
xdotool key --window "$wid" x  # now the menu opens, and X ends the card
sleep 0.5
xdotool key --window "$wid" x
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the card did not end on X"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat stderr.txt)"

first_pass=$(awk '$2 == "pass" { print $1; exit }' trace.txt)
first_menu=$(awk '$2 == "menu" { print $1; exit }' trace.txt)
[ -n "$first_pass" ] || fail "no snow pass: $(cat trace.txt)"
# The window takes its time to come up; the key came well before the 5 s hold was over.
# A menu opened by the hold's key would come within a pass or two of the first pass; the next
# key came 3 s after it.
awk -v p="$first_pass" 'BEGIN { exit !(p > 0.9 && p < 4.5) }' || fail "first pass at $first_pass"
awk -v p="$first_pass" -v m="$first_menu" 'BEGIN { exit !(m - p > 0.5) }' ||
  fail "the key that ended the hold opened the menu (pass $first_pass, menu $first_menu)"
echo "ok: hold ended at $first_pass s, the menu opened at $first_menu s"
