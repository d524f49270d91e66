#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: ctest, the browser tests and the format
# check, each to its end, then one line that sums them up. The window tests need an X server:
# without DISPLAY, a private Xvfb is started for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
scripts/setup.sh "$@"
build="${BUILD_DIR:-build}"
export PACKAGES_LOG="${PACKAGES_LOG:-$build/test-packages.log}"

xvfb_pid=""
counts=$(mktemp -d)
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$counts"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb takes the first display number no other server holds (in a chroot, this root's /tmp
  # does not show the host's servers, whose abstract sockets still take their numbers).
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$counts/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$counts/display" ] && break; sleep 0.1; done
  [ -s "$counts/display" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$counts/display")"
fi

# Under the sanitizers leak checking stays on, with the system libraries' own leaks suppressed.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:fast_unwind_on_malloc=0}"
tty=0
[ -t 1 ] && tty=1
ctest_status=0
echo "Running ctest -j ${XMAS_TEST_JOBS:-$(nproc)} (a line for each test that fails) ..."
ctest --test-dir "$build" --output-on-failure -j "${XMAS_TEST_JOBS:-$(nproc)}" |
  awk -v tty="$tty" -v counts="$counts/ctest" -f scripts/ctest-lines.awk ||
  ctest_status=$?
[ "${PIPESTATUS[0]}" -eq 0 ] || ctest_status=1

# The static site in real headless Chromium, against this build's native card.
web_status=0
if [ "${XMAS_WEB_TESTS:-1}" != 0 ]; then
  BUILD_DIR="$build" XMAS_WEB_COUNTS="$counts/web" tests/web/run.sh || web_status=$?
fi

# The sources stay clang-format clean: the files git knows, or, in an unpacked archive of the
# sources, every C++ file outside the build folders.
format_status=0
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find . \( -path './build*' -o -name node_modules -o -name .git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run --Werror || format_status=1

read -r passed failed skipped <"$counts/ctest" 2>/dev/null || { passed=0; failed=1; skipped=0; }
[ "$ctest_status" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1  # ctest itself failed
if [ -f "$counts/web" ]; then
  read -r web_passed web_failed web_skipped <"$counts/web"
  passed=$((passed + web_passed))
  failed=$((failed + web_failed))
  skipped=$((skipped + web_skipped))
elif [ "$web_status" -ne 0 ]; then
  failed=$((failed + 1))  # the site's build or the browsers' set-up
fi
if [ "$format_status" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "test command: ctest, browser tests and format check in $((SECONDS - start)) s"
echo "suite: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$web_status" -eq 0 ] && [ "$ctest_status" -eq 0 ]
