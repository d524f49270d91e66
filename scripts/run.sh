#!/usr/bin/env bash
# Installs only what building and running the card needs (only what is missing), builds the
# card and its picture tool in build/ (a Release build, hardened; no tests, no benchmarks) and
# starts the card. Extra arguments go to the card (see README or `build/xmascard --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${RUN_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DXMAS_TESTS=OFF -DXMAS_BENCH=OFF >/dev/null
cmake --build build
exec build/xmascard "$@"
