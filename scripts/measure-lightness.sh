#!/usr/bin/env bash
# How bright a dithered photo card looks at 960x720 against its 640x350 page: the page, the
# window (Xvfb, the CPU scaler), the MP4 and WebM videos and the web card in headless Chromium.
# Each picture is stretched to 960x720 by whole pixels, blurred by 3 px in linear light (as an
# eye sees the dots merge from a little way off) and turned into L*; the line gives its mean and
# the difference from the page's.
# Usage: scripts/measure-lightness.sh [BUILD_DIR] [PHOTO]   (default build, and a photo of
# Debian's mate-backgrounds); KEEP=FOLDER keeps the pictures measured there. Needs ImageMagick, ffmpeg, xvfb-run and xdotool; the web card
# also needs the site (scripts/build-web.sh) and Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$(realpath "${1:-build}")"
photo="${2:-/usr/share/backgrounds/mate/nature/GreenMeadow.jpg}"
work=$(mktemp -d)
finish() {
  [ -z "${KEEP:-}" ] || { mkdir -p "$KEEP" && cp "$work"/*.png "$KEEP"/; }
  rm -rf "$work"
}
trap finish EXIT
cd "$work"

# IMAGE: the mean L* as said above.
lightness() {
  convert "$1" -filter point -resize '960x720!' -colorspace RGB -gaussian-blur 0x3 \
    -colorspace Lab -channel R -separate +channel -format '%[fx:100*mean]' info:
}
page_l=
line() {
  local l
  l=$(lightness "$2")
  [ -n "$page_l" ] || page_l=$l
  printf '%-28s L* %6.2f  %+6.2f\n' "$1" "$l" "$(echo "$l - $page_l" | bc -l)"
}

"$build/xmascard-picture" encode "$photo" card.ddr >/dev/null
"$build/xmascard" --headless --picture card.ddr --until 31 --shot 30=page.png \
  --video card.mp4 >/dev/null 2>&1
"$build/xmascard" --headless --picture card.ddr --until 31 --video card.webm >/dev/null 2>&1
line "page 640x350" page.png
for video in card.mp4 card.webm; do
  ffmpeg -v error -y -i "$video" -vf 'select=eq(n\,900)' -vsync 0 -frames:v 1 "$video.png"
  line "video ${video#card.} 960x720" "$video.png"
done

if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  cat >window.sh <<EOF
"$build/xmascard" --picture card.ddr --mute >/dev/null 2>&1 &
card=\$!
id=\$(timeout 10 xdotool search --sync --name 'Merry Christmas' | head -1)
xdotool windowsize --sync "\$id" 960 720
sleep 8
import -window "\$id" window.png
kill \$card
EOF
  xvfb-run -a -s "-screen 0 1280x1024x24" bash window.sh
  line "window 960x720" window.png
fi

if [ -d "$root/build-web/site" ] && [ -x /usr/bin/python3 ]; then
  /usr/bin/python3 - "$root" "$work" <<'PY'
import base64, os, shutil, sys, time
root, work = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(root, "tests", "web"))
import cdp
site_dir = os.path.join(work, "site")
shutil.copytree(os.path.join(root, "build-web", "site"), site_dir)
shutil.copy(os.path.join(work, "card.ddr"), site_dir)
site = cdp.Site(site_dir)
browser = cdp.Browser(960, 720)
try:
    browser.send("Emulation.setDeviceMetricsOverride", width=960, height=720,
                 deviceScaleFactor=1, mobile=False)
    browser.open(site.url + "?picture=card.ddr")
    browser.click(480, 360)
    browser.wait_for("Module.xmas.stats.shownPass >= 60", timeout=60)
    left, top, right, bottom = browser.element_box("view")[:4]
    shot = browser.send("Page.captureScreenshot", format="png",
                        clip={"x": left, "y": top, "width": right - left,
                              "height": bottom - top, "scale": 1})
    with open(os.path.join(work, "web.png"), "wb") as f:
        f.write(base64.b64decode(shot["data"]))
finally:
    browser.close()
    site.close()
PY
  line "web card (Chromium)" web.png
fi
