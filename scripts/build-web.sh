#!/usr/bin/env bash
# Builds the card as a static site in build-web/site/ (index.html, xmascard.js, xmascard.wasm,
# xmas.ddr) with Debian's emscripten, installing what is missing. The default picture is
# painted by the native painter, built first in build-web/painter/, unless XMAS_WEB_PICTURE
# names a picture file already painted (build/xmas.ddr, say).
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
echo "The site: $out/site/ ($(du -sh "$out/site" | cut -f1)); try it with"
echo "  python3 -m http.server -d $out/site 8000"
