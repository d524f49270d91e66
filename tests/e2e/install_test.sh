#!/usr/bin/env bash
# Installs the build into a staging folder with prefix /usr, as a packager does, and checks
# that everything lands under it, that the desktop files and manual pages validate, and that
# the installed card started from an unrelated folder finds its picture.
# Usage: install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/elsewhere"
stage="$work/stage"

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
outside=$(find "$stage" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

usr="$stage/usr"
for f in bin/xmascard bin/xmascard-picture games/xmascard share/xmascard/xmas.ddr \
  share/applications/xmascard.desktop share/metainfo/io.github.xmascard.xmascard.metainfo.xml \
  share/man/man6/xmascard.6.gz share/man/man1/xmascard-picture.1.gz \
  share/doc/xmascard/copyright share/doc/xmascard/changelog.gz; do
  [ -f "$usr/$f" ] || fail "missing $f"
done
for size in 16 32 48 64 128 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/xmascard.png"
  [ "$(identify -format '%wx%h %A' "$icon")" = "${size}x${size} True" ] ||
    fail "$icon is not a ${size}x${size} image with transparency"
done

desktop-file-validate "$usr/share/applications/xmascard.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/io.github.xmascard.xmascard.metainfo.xml" \
  >/dev/null || fail "the metainfo does not validate"
for page in man6/xmascard.6.gz man1/xmascard-picture.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# The manual page tells of every option the program's help lists.
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man6/xmascard.6.gz" 2>/dev/null)
for option in $("$build/xmascard" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$page" || fail "the manual page does not tell of $option"
done

# From a folder with no picture in it, the card finds the installed one: the snow starts over
# the same picture as the build's own.
cd "$work/elsewhere"
"$usr/games/xmascard" --headless --until 8 --shot pass:1=installed.png ||
  fail "the installed card ended with status $?"
"$build/xmascard" --headless --until 8 --picture "$build/xmas.ddr" --shot pass:1=built.png
cmp installed.png built.png || fail "the installed card showed another picture"
[ "$("$usr/bin/xmascard" --version)" = "xmascard 1.0.0" ] || fail "installed --version"
echo "install: ok"
