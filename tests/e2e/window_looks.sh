# Looking at the card's window instead of sleeping for a time a loaded machine may not keep:
# sourced by the window tests. They set build (the build folder) and wid (the window), run in
# their work folder and define fail.

# The grey level spread (0..1) of a window screenshot: near 0 while nothing is drawn.
spread_of() {
  timeout 10 import -window "$wid" "$1" 2>/dev/null || { echo 0; return; }
  convert "$1" -colorspace gray -format '%[fx:standard_deviation]' info:
}

# Waits up to $1 seconds until the window shows a picture (the title's stripes and panel),
# looking at it rather than sleeping for a time that a loaded machine may not keep.
wait_drawn() {
  local spread deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    spread=$(spread_of drawn.png)
    awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' && return 0
    sleep 0.1
  done
  fail "nothing drawn in the window within $1 s (grey level spread $spread)"
}

# Waits up to $1 seconds until the window shows the snow over the picture (mean absolute
# error against it below 0.05), or with $2 = menu, until it shows more than that: the menu.
wait_shown() {
  local mae="" deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if timeout 10 import -window "$wid" look.png 2>/dev/null; then
      mae=$(against_picture look.png)
      if [ "${2:-snow}" = menu ]; then
        awk -v m="$mae" 'BEGIN { exit !(m != "" && m > 0.05) }' && return 0
      else
        awk -v m="$mae" 'BEGIN { exit !(m != "" && m < 0.05) }' && return 0
      fi
    fi
    sleep 0.1
  done
  fail "no ${2:-snow} shown within $1 s (MAE $mae)"
}
wait_snow() { wait_shown "$1"; }

# The mean absolute error (0..1) of a window screenshot against the picture, both 640 x 350.
against_picture() {
  [ -f picture.png ] || "$build/xmascard-picture" decode "$build/xmas.ddr" picture.png
  convert "$1" -resize '640x350!' small.png
  compare -metric MAE small.png picture.png null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

