#!/usr/bin/env bash
# Installs everything the card needs to build and test on Debian (only what is missing), then
# configures and builds all of it (card, tool, card host, tests, benchmarks) in build/, warnings as
# errors, hardened as the distribution's packages are. Usage: scripts/setup.sh [extra cmake
# arguments]; BUILD_DIR picks another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
PACKAGES_LOG="${BUILD_DIR:-build}/packages.log" install_packages "${RUN_PACKAGES[@]}" \
  "${TEST_PACKAGES[@]}"

cmake -S . -B "${BUILD_DIR:-build}" -G Ninja -DXMAS_WERROR=ON -DXMAS_TESTS=ON -DXMAS_BENCH=ON \
  -DXMAS_HOST=ON \
  "$@" >/dev/null
cmake --build "${BUILD_DIR:-build}"
