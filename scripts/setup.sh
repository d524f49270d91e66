#!/usr/bin/env bash
# Installs everything the card needs to build and test on Debian (only what is missing), then
# configures and builds all of it (card, tool, card host, tests, benchmarks) in build/, warnings as
# errors, hardened as the distribution's packages are. Usage: scripts/setup.sh [extra cmake
# arguments]; BUILD_DIR picks another folder. apt's output goes to BUILD_DIR/test-packages.log,
# apart from the run command's build/packages.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
build="${BUILD_DIR:-build}"
export PACKAGES_LOG="${PACKAGES_LOG:-$build/test-packages.log}"
# The site's npm comes in the same install, or the command stops here, before the build, when
# the node that is there has none.
node_packages=$(npm_packages)
# shellcheck disable=SC2086  # a list of package names
install_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" $node_packages

cmake -S . -B "$build" -G Ninja -DXMAS_WERROR=ON -DXMAS_TESTS=ON -DXMAS_BENCH=ON -DXMAS_HOST=ON \
  "$@" >/dev/null
cmake --build "$build"
