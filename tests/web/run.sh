#!/usr/bin/env bash
# The card's static site in real headless Chromium and in Firefox ESR: installs what is missing,
# builds the site (scripts/build-web.sh) and runs the browser tests against the native card of
# BUILD_DIR (default build/, built by scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build}"

source scripts/packages.sh
install_packages chromium firefox-esr python3 python3-websocket

# The site serves the picture the native build painted, when there is one.
[ -f "$build/xmas.ddr" ] && export XMAS_WEB_PICTURE="$build/xmas.ddr"
scripts/build-web.sh >/dev/null
# Debian's python, which has Debian's websocket client.
/usr/bin/python3 tests/web/web_test.py build-web/site "$build/xmascard"
/usr/bin/python3 tests/web/firefox_test.py build-web/site "$build/xmascard"
# The site as xmascard-host serves it: a kept card, the maker, no policy violation.
[ -x "$build/xmascard-host" ] && /usr/bin/python3 tests/web/host_page_test.py build-web/site "$build"
# The card maker, and the card file it saves also in Firefox ESR.
install_packages ffmpeg libavif-bin
/usr/bin/python3 tests/web/maker_test.py build-web/site "$build/xmascard"
# Sending it: a phone by touch, Share it, plain http, a card host's answers (a real
# xmascard-host where the build has one), and each browser's video as phones take it.
/usr/bin/python3 tests/web/maker_send_test.py build-web/site "$build"
/usr/bin/python3 tests/web/maker_video_test.py build-web/site
