#!/usr/bin/env bash
# Paints a 3000x2000 "photograph" (a cabin in the snow under a dusk sky) for trying the picture
# tool without a photo of your own: docs/make-sample-photo.sh winter.jpg
# Needs python3 and ImageMagick's convert.
set -euo pipefail
out=${1:-winter.jpg}
scene=$(mktemp --suffix=.mvg)
trap 'rm -f "$scene"' EXIT
python3 - >"$scene" <<'PY'
import random
random.seed(7)
W, H = 3000, 2000
out = ["viewbox 0 0 3000 2000", "fill '#fff6d8' circle 2300,420 2300,560"]
def ridge(low, high, step, bottom, colour):
    pts, x = [(0, low)], 0
    while x < W:
        x += random.randint(*step)
        pts.append((x, random.randint(high, low)))
    pts += [(W, bottom), (0, bottom)]
    out.append(f"fill '{colour}' polygon " + " ".join(f"{a},{b}" for a, b in pts))
ridge(1050, 700, (120, 260), 1300, "#8fa6cf")
ridge(1200, 1050, (200, 400), 1400, "#c9d6ef")
out.append("fill '#eef3fb' rectangle 0,1300 3000,2000")
out.append("fill '#d5e0f2' ellipse 700,2050 1400,330 0,360")
def tree(cx, base, h, w):
    for k in range(4):
        t = base - h * k / 4.0
        ww = w * (1 - k * 0.2)
        out.append(f"fill '#1f4d2b' polygon {cx-ww/2},{t} {cx+ww/2},{t} {cx},{t-h*0.45}")
        out.append(f"fill '#f4f8ff' polygon {cx-ww/2},{t} {cx+ww/2},{t} {cx+ww/3},{t-25} {cx-ww/3},{t-25}")
    out.append(f"fill '#4a2f1d' rectangle {cx-w*0.06},{base} {cx+w*0.06},{base+60}")
for t in [(350, 1650, 700, 420), (620, 1500, 500, 300), (2650, 1600, 650, 400),
          (2420, 1450, 420, 260), (1150, 1420, 300, 180), (1900, 1400, 260, 160)]:
    tree(*t)
out += ["fill '#9c2b22' rectangle 1300,1250 1800,1550",
        "fill '#ffffff' polygon 1250,1260 1850,1260 1550,1020",
        "fill '#ffd36b' rectangle 1370,1320 1480,1430",
        "fill '#ffd36b' rectangle 1620,1320 1730,1430",
        "fill '#5a3420' rectangle 1505,1400 1595,1550",
        "fill '#6b6b6b' rectangle 1680,1030 1740,1150"]
for _ in range(900):
    x, y, r = random.randint(0, W), random.randint(0, H), random.choice([3, 4, 5, 6, 8])
    out.append(f"fill '#ffffff' circle {x},{y} {x+r},{y}")
print("\n".join(out))
PY
convert -size 3000x2000 gradient:'#0a1640-#d9825a' \( -size 3000x2000 -background none \
  "mvg:$scene" \) -composite -blur 0x2 -attenuate 0.4 +noise Gaussian -quality 90 "$out"
echo "$out: 3000x2000"
