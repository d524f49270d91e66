#!/usr/bin/env bash
# The card in a real window under X, as a user meets it: the pointer opens the menu, "S" stops
# the music (silence once the phrase has played out), "X" ends the card with status 0. A screenshot of the snow, scaled back to 640 x 350,
# must match the picture closely (the flakes aside), and the sound device must have played.
# Usage: window_test.sh BUILD_DIR WORK_DIR. Exits 77 (skipped) without an X display.
set -uo pipefail
build=$1
work=$2
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
for tool in xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=speaker.raw ASAN_OPTIONS=detect_leaks=0 \
  "$build/xmascard" --picture "$build/xmas.ddr" >stdout.txt 2>stderr.txt &
pid=$!
wid=$(timeout 20 xdotool search --sync --name "Merry Christmas" | head -n 1)
[ -n "$wid" ] || fail "no window"
sleep 4  # the title, half a second of "Ready ...", then snow
import -window "$wid" snow.png || fail "no screenshot"
xdotool mousemove --window "$wid" 200 200
sleep 1
import -window "$wid" menu.png
xdotool windowfocus "$wid" 2>/dev/null
xdotool key --window "$wid" s
# The first phrase plays out (it ends about 7.2 s after the start) and the medley holds.
sleep 4.5
xdotool mousemove --window "$wid" 400 300
sleep 1
xdotool key --window "$wid" x
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the card did not end on X"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat stderr.txt)"

"$build/xmascard-picture" decode "$build/xmas.ddr" picture.png || fail "decode"
convert snow.png -resize '640x350!' snow-640.png
# Mean absolute error over the page, 0..1; the flakes and the scaling filter stay well below 0.05.
mae=$(compare -metric MAE snow-640.png picture.png null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
echo "snow screenshot against the picture: MAE $mae"
awk -v m="$mae" 'BEGIN { exit !(m != "" && m < 0.05) }' || fail "screenshot differs: MAE $mae"
# The menu's panel is light grey where the snow had the picture.
convert menu.png -resize '640x350!' menu-640.png
menu_mae=$(compare -metric MAE menu-640.png picture.png null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
echo "menu screenshot against the picture: MAE $menu_mae"
awk -v a="$menu_mae" -v b="$mae" 'BEGIN { exit !(a > b) }' || fail "no menu on screen"

bytes=$(stat -c %s speaker.raw 2>/dev/null || echo 0)
[ "$bytes" -gt 96000 ] || fail "no sound written ($bytes bytes)"
peak=$(sox -t raw -r 48000 -e signed-integer -b 16 -c 1 -L speaker.raw -n stat 2>&1 |
  awk '/Maximum amplitude/ { print $3 }')
echo "sound peak amplitude $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the speaker was silent"
# After "STOP MUSIC" the speaker falls silent once the phrase has played out.
tail_peak=$(sox -t raw -r 48000 -e signed-integer -b 16 -c 1 -L speaker.raw -n trim -1.2 stat 2>&1 |
  awk '/Maximum amplitude/ { print $3 }')
echo "sound peak amplitude in the last 1.2 s: $tail_peak"
awk -v p="$tail_peak" 'BEGIN { exit !(p < 0.01) }' || fail "the music did not stop"
echo "PASS"
