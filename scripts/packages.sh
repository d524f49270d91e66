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
TEST_PACKAGES=(
  "${WEB_PACKAGES[@]}" chromium firefox-esr webkit2gtk-driver python3-websocket ca-certificates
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

# What the card maker's npm packages need beside the lists above, printed as package names:
# nothing when an npm is on PATH, Debian's node and npm where there is no node at all, and
# Debian's npm beside Debian's own node. A node from elsewhere (nodesource's, say) carries its own
# npm and conflicts with Debian's, which apt would put in its place: then this names what to
# install and fails.
npm_packages() {
  command -v npm >/dev/null && return 0
  local node
  node=$(command -v node || command -v nodejs || true)
  if [ -z "$node" ]; then
    echo nodejs npm
    return 0
  fi
  local owner
  owner=$(dpkg-query -S "$(readlink -f "$node")" 2>/dev/null | cut -d: -f1 || true)
  if [ "$owner" = nodejs ] &&
    ! dpkg-query -W -f='${Provides} ${Conflicts}' nodejs 2>/dev/null | grep -qw npm; then
    echo npm
    return 0
  fi
  echo "$node ($("$node" --version 2>/dev/null || echo "version unknown")${owner:+, package $owner}) has no npm beside it: install the npm that comes with that node, or remove it so that Debian's nodejs and npm can go in" >&2
  return 1
}

# Installs whichever of the named packages are missing (each once), through sudo when not
# root. apt's output is added to a log file ($PACKAGES_LOG, default build/packages.log, the run
# command's; the test command keeps its own); the terminal gets a line before and a line after,
# and the log's last lines when the install fails.
install_packages() {
  local missing=() p
  for p in "$@"; do
    case " ${missing[*]} " in *" $p "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      # The lists first: a root fresh from debootstrap has only the ones it was made with.
      echo "Missing packages and no sudo: as root, run" >&2
      echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  local log=${PACKAGES_LOG:-build/packages.log}
  mkdir -p "$(dirname "$log")"
  echo "Installing ${#missing[@]} packages and what they need (apt's output in $log) ..."
  local apt=(apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0)
  local start=$SECONDS part
  part=$(mktemp)
  echo "== $(date -u '+%F %T') apt-get install ${missing[*]}" >>"$log"
  if ! { "${sudo[@]}" "${apt[@]}" update &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y "${missing[@]}"; } \
    >"$part" 2>&1; then
    cat "$part" >>"$log"
    tail -n 15 "$part" >&2
    rm -f "$part"
    echo "Installing packages failed; the whole of apt's output is in $log" >&2
    return 1
  fi
  local summary
  summary=$(grep -m1 'newly installed' "$part" || true)
  cat "$part" >>"$log"
  rm -f "$part"
  echo "Installed in $((SECONDS - start)) s: ${summary:-done}"
}
