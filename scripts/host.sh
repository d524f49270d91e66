#!/usr/bin/env bash
# Serves the card's site and keeps published cards: installs what is missing, builds the site
# (scripts/build-web.sh) and the host (a Release build in build/, as scripts/run.sh makes), and runs xmascard-host on
# http://127.0.0.1:8080/ with its SQLite database in build/host-data/. Its arguments go to the
# host (--listen, --public-url, ...; see build/xmascard-host --help).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
PACKAGES_LOG=build/packages.log install_packages "${RUN_PACKAGES[@]}" "${HOST_PACKAGES[@]}"

[ -f build-web/site/index.html ] && [ -f build-web/site/csp-hashes.txt ] || scripts/build-web.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DXMAS_TESTS=OFF -DXMAS_BENCH=OFF \
  -DXMAS_HOST=ON >/dev/null
cmake --build build --target xmascard-host
exec build/xmascard-host --site build-web/site --data build/host-data "$@"
