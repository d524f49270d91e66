#!/usr/bin/env bash
# Builds the card as a static site in build-web/site/ (index.html, xmascard.js, xmascard.wasm,
# xmas.ddr, and the card maker make.html with its wasm and scripts) with Debian's emscripten,
# installing what is missing. The default picture is painted by the native painter, built first
# in build-web/painter/, unless XMAS_WEB_PICTURE names a picture file already painted
# (build/xmas.ddr, say).
# Usage: scripts/build-web.sh [extra cmake arguments for the site]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${WEB_BUILD_DIR:-build-web}"

source scripts/packages.sh
install_packages "${RUN_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

picture="${XMAS_WEB_PICTURE:-}"
if [ -z "$picture" ]; then
  cmake -S . -B "$out/painter" -G Ninja -DXMAS_TESTS=OFF -DXMAS_BENCH=OFF >/dev/null
  cmake --build "$out/painter" --target xmas_default_picture
  picture="$out/painter/xmas.ddr"
fi

# Debian's emscripten runs its JavaScript optimiser with Debian's acorn, which a node from
# elsewhere does not find by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain="$(dirname "$(readlink -f "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake"
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DXMAS_WEB_PICTURE="$(readlink -f "$picture")" "$@" >/dev/null
cmake --build "$out"

# The card maker's muxers and encoders: the npm packages pinned in its package-lock.json,
# bundled into one file of the site. npm comes with the node that is installed; where there is
# no node at all, Debian's node and npm go in together.
if ! command -v npm >/dev/null; then
  if command -v node >/dev/null; then
    echo "build-web.sh: $(command -v node) has no npm beside it; install the npm of that node" >&2
    exit 1
  fi
  install_packages "${NODE_PACKAGES[@]}"
fi
media="$out/maker-media"
mkdir -p "$media"
cp src/maker/page/package.json src/maker/page/package-lock.json src/maker/page/media.mjs "$media/"
(cd "$media" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
"$media/node_modules/.bin/esbuild" "$media/media.mjs" --bundle --minify --format=esm \
  --legal-comments=eof --log-level=warning --outfile="$out/site/maker-media.js"
echo "The site: $out/site/ ($(du -sh "$out/site" | cut -f1)); try it with"
echo "  python3 -m http.server -d $out/site 8000"
