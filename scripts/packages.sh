# Debian packages, sourced by the other scripts. Add a package to the list of the command that
# needs it: RUN_PACKAGES build and run the card; WEB_PACKAGES add the static site
# (scripts/build-web.sh); TEST_PACKAGES are what the tests, benchmarks, fuzzers, browser tests
# and release checks add to them.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libsndfile1-dev libcli11-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libjpeg62-turbo-dev libgif-dev libwebp-dev libheif-dev liblcms2-dev zlib1g-dev
)
WEB_PACKAGES=(emscripten python3)
TEST_PACKAGES=(
  "${WEB_PACKAGES[@]}" chromium firefox-esr python3 python3-websocket
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  xvfb xdotool imagemagick x11-utils openbox aubio-tools sox
  desktop-file-utils appstream lintian man-db groff-base
  ffmpeg
  libheif-examples libavif-bin mate-backgrounds
)

# Installs whichever of the named packages are missing, through sudo when not root.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local apt=(apt-get -o DPkg::Lock::Timeout=600)
  $sudo "${apt[@]}" update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq "${missing[@]}"
}
