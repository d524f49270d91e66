#!/usr/bin/env bash
# The card's static site in real headless Chromium, in Firefox ESR and in WebKit (WebKitGTK's
# MiniBrowser under WebKitWebDriver, each on an Xvfb of its own): installs what is missing,
# builds the site (scripts/build-web.sh, into WEB_BUILD_DIR, default build-web/) and runs the
# browser tests against the native card of BUILD_DIR (default build/, built by
# scripts/setup.sh). Each test has a browser of its own, so they run XMAS_WEB_JOBS at a time
# (default half the cores, at most 8); the last line sums them up.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build}"
web="${WEB_BUILD_DIR:-build-web}"

source scripts/packages.sh
export PACKAGES_LOG="${PACKAGES_LOG:-$build/test-packages.log}"
# The card maker's tests need ffmpeg and avifenc beside the browsers.
install_packages chromium firefox-esr webkit2gtk-driver xvfb python3 python3-websocket ffmpeg \
  libavif-bin

# The site serves the picture the native build painted, when there is one.
[ -f "$build/xmas.ddr" ] && export XMAS_WEB_PICTURE="$build/xmas.ddr"
WEB_BUILD_DIR="$web" scripts/build-web.sh >/dev/null
# Debian's python, which has Debian's websocket client.
jobs=()
[ -z "${XMAS_WEB_JOBS:-}" ] || jobs=(--jobs "$XMAS_WEB_JOBS")
# The maker's sending tests look for a real xmascard-host beside the card.
/usr/bin/python3 tests/web/parallel.py "$web/site" "$build/xmascard" \
  web_test firefox_test webkit_test maker_test maker_send_test maker_video_test "${jobs[@]}" \
  --times "$build/web-test-times.json" \
  ${XMAS_WEB_COUNTS:+--counts "$XMAS_WEB_COUNTS"}
# The site as xmascard-host serves it: a kept card, the maker's publishing, no policy violation.
if [ -x "$build/xmascard-host" ]; then
  /usr/bin/python3 tests/web/host_page_test.py "$web/site" "$build"
fi
