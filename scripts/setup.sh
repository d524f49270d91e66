#!/usr/bin/env bash
# Installs what the card needs to build and test on Debian (only what is missing), then
# configures and builds it in build/. Usage: scripts/setup.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libsndfile1-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libstb-dev libwebp-dev ffmpeg
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev
  xvfb xdotool imagemagick x11-utils aubio-tools sox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B "${BUILD_DIR:-build}" -G Ninja "$@" >/dev/null
cmake --build "${BUILD_DIR:-build}"
