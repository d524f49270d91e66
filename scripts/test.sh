#!/usr/bin/env bash
# Sets everything up and runs the whole test suite. The window tests need an X server: without
# DISPLAY, a private Xvfb is started for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
build="${BUILD_DIR:-build}"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi

# Under the sanitizers leak checking stays on, with the system libraries' own leaks suppressed.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:fast_unwind_on_malloc=0}"
ctest --test-dir "$build" --output-on-failure -j "${XMAS_TEST_JOBS:-$(nproc)}"

# The static site in real headless Chromium, against this build's native card.
if [ "${XMAS_WEB_TESTS:-1}" != 0 ]; then BUILD_DIR="$build" tests/web/run.sh; fi

# The sources stay clang-format clean: the files git knows, or, in an unpacked archive of the
# sources, every C++ file outside the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find . \( -path './build*' -o -name node_modules -o -name .git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run --Werror
