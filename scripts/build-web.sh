#!/usr/bin/env bash
# Builds the card as a static site in build-web/site/ (index.html, xmascard.js, xmascard.wasm,
# xmas.ddr, the link preview's picture, the icons and the web app manifest, and the card maker
# make.html with its wasm and scripts) with Debian's emscripten, installing what is missing. The
# native card and painter, built first in build-web/painter/, paint the default picture (unless
# XMAS_WEB_PICTURE names a picture file already painted, build/xmas.ddr say), the icons and the
# title the link preview shows.
# Usage: scripts/build-web.sh [--site-url https://host/path/] [extra cmake arguments for the site]
#   --site-url  the address the site is served from: link previews then get the preview
#               picture's absolute address (without it the address is relative)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${WEB_BUILD_DIR:-build-web}"

site_url=""
if [ "${1:-}" = "--site-url" ]; then
  [ $# -ge 2 ] || { echo "build-web.sh: --site-url wants an address" >&2; exit 2; }
  site_url="$2"
  shift 2
  case "$site_url" in
    http://* | https://*) ;;
    *) echo "build-web.sh: --site-url wants an http(s) address, not \"$site_url\"" >&2; exit 2 ;;
  esac
fi

source scripts/packages.sh
export PACKAGES_LOG="${PACKAGES_LOG:-$out/packages.log}"
install_packages "${RUN_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

# A site built from these sources, this picture and these arguments is not built again: the stamp
# holds what it was built with, and no source may be newer than it.
picture="${XMAS_WEB_PICTURE:-$out/painter/xmas.ddr}"
stamp="$out/site.stamp"
built_with() {
  printf '%s\n' "$site_url" "$@" "$(readlink -f "$picture" 2>/dev/null || echo "$picture")"
  [ -z "${XMAS_WEB_PICTURE:-}" ] || stat -c '%s %Y' "$XMAS_WEB_PICTURE"
  sha256sum src/maker/page/package-lock.json
}
if [ -f "$stamp" ] && [ -f "$out/site/index.html" ] && [ -f "$out/site/maker-media.js" ] &&
  [ "$(cat "$stamp")" = "$(built_with "$@")" ] &&
  [ -z "$(find CMakeLists.txt src data tools scripts/build-web.sh -newer "$stamp" -print -quit)" ]; then
  echo "The site: $out/site/ is up to date with its sources"
  exit 0
fi
rm -f "$stamp"
started=$(date +%s)  # a source saved during the build is newer than the stamp

cmake -S . -B "$out/painter" -G Ninja -DXMAS_TESTS=OFF -DXMAS_BENCH=OFF >/dev/null
cmake --build "$out/painter" --target xmas_default_picture xmascard xmascard-painter

# The link preview's picture (the title as the card draws it) and the icons.
assets="$out/assets"
mkdir -p "$assets"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
"$out/painter/xmascard" --headless --picture "$(readlink -f "$picture")" --until 0.4 \
  --shot "0.3=$shots/title.png" >/dev/null
python3 src/backends/web/preview_image.py "$shots/title.png" "$assets/preview.png"
for icon in favicon.png:32 apple-touch-icon.png:180 icon-192.png:192 icon-512.png:512; do
  "$out/painter/tools/xmascard-painter" --icon "${icon#*:}" "$assets/${icon%:*}"
done

# Debian's emscripten runs its JavaScript optimiser with Debian's acorn, which a node from
# elsewhere does not find by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain="$(dirname "$(readlink -f "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake"
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DXMAS_WEB_PICTURE="$(readlink -f "$picture")" -DXMAS_WEB_ASSETS="$(readlink -f "$assets")" \
  -DXMAS_WEB_SITE_URL="$site_url" "$@" >/dev/null
cmake --build "$out"

# The card maker's muxers and encoders: the npm packages pinned in its package-lock.json,
# bundled into one file of the site. npm trusts the system's certificate store, as apt does, so
# that the registry is reached behind a proxy whose authority only that store knows.
node_packages=$(npm_packages)
# shellcheck disable=SC2086  # a list of package names
[ -z "$node_packages" ] || install_packages $node_packages
system_store=/etc/ssl/certs/ca-certificates.crt
[ -n "${NODE_EXTRA_CA_CERTS:-}" ] || [ ! -f "$system_store" ] ||
  export NODE_EXTRA_CA_CERTS="$system_store"
media="$out/maker-media"
mkdir -p "$media"
# npm ci starts from nothing each time: only a lock that changed asks for it.
if ! cmp -s src/maker/page/package-lock.json "$media/package-lock.json" ||
  [ ! -x "$media/node_modules/.bin/esbuild" ]; then
  cp src/maker/page/package.json src/maker/page/package-lock.json "$media/"
  (cd "$media" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    { rm -f "$media/package-lock.json"; exit 1; }
fi
cp src/maker/page/media.mjs "$media/"
"$media/node_modules/.bin/esbuild" "$media/media.mjs" --bundle --minify --format=esm \
  --legal-comments=eof --log-level=warning --outfile="$out/site/maker-media.js"
built_with "$@" >"$stamp"
touch -d "@$started" "$stamp"
echo "The site: $out/site/ ($(du -sh "$out/site" | cut -f1)); try it with"
echo "  python3 -m http.server -d $out/site 8000"
