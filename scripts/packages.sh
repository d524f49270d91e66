# Debian packages, sourced by the other scripts. Add a package to the list of the command that
# needs it: RUN_PACKAGES build and run the card; WEB_PACKAGES add the static site
# (scripts/build-web.sh); TEST_PACKAGES are what the tests, benchmarks, fuzzers, browser tests
# and release checks add to them.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libx11-dev libxext-dev libpng-dev libsndfile1-dev libcli11-dev
  libavformat-dev libavcodec-dev libavutil-dev
  libjpeg62-turbo-dev libgif-dev libwebp-dev libheif-dev liblcms2-dev zlib1g-dev
)
WEB_PACKAGES=(emscripten python3)
# Only where no node is installed at all: the card maker's npm packages need npm with its node.
NODE_PACKAGES=(nodejs npm)
TEST_PACKAGES=(
  "${WEB_PACKAGES[@]}" chromium firefox-esr python3 python3-websocket
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  xvfb xdotool imagemagick x11-utils openbox aubio-tools sox
  desktop-file-utils appstream lintian man-db groff-base
  ffmpeg git
  libheif-examples libavif-bin mate-backgrounds
)
# The card host (xmascard-host, scripts/host.sh): its server library, its two stores and
# libcrypto; the test command adds PostgreSQL's server (each test runs one of its own), the
# filesystem tools of the full-disk test, systemd-analyze for the unit, and for the benchmarks
# wrk, nginx to measure against and cpp-httplib, the library not chosen.
HOST_PACKAGES=(libboost-dev libsqlite3-dev libpq-dev libssl-dev)
HOST_TEST_PACKAGES=(postgresql-15 e2fsprogs systemd wrk nginx libcpp-httplib-dev)
TEST_PACKAGES+=("${HOST_PACKAGES[@]}" "${HOST_TEST_PACKAGES[@]}")
# A sound server for scripts/measure-window-cpu.sh's SOUND=pulse, installed when asked for.
MEASURE_PACKAGES=(pulseaudio)

# Installs whichever of the named packages are missing, through sudo when not root. apt's own
# output goes to a log file ($PACKAGES_LOG, default build/packages.log); the terminal gets a
# line before and a line after, and the log's last lines when the install fails.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages and no sudo: as root, run  apt-get install ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  local log=${PACKAGES_LOG:-build/packages.log}
  mkdir -p "$(dirname "$log")"
  echo "Installing ${#missing[@]} packages and what they need (apt's output in $log) ..."
  local apt=(apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0)
  local start=$SECONDS
  if ! { "${sudo[@]}" "${apt[@]}" update &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y "${missing[@]}"; } \
    >"$log" 2>&1; then
    tail -n 15 "$log" >&2
    echo "Installing packages failed; the whole of apt's output is in $log" >&2
    return 1
  fi
  local summary
  summary=$(grep -m1 'newly installed' "$log" || true)
  echo "Installed in $((SECONDS - start)) s: ${summary:-done}"
}

