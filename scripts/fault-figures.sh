#!/usr/bin/env bash
# Measures how the card holds up against endless, huge and stalled inputs and long runs:
# elapsed time, exit status and peak memory (GNU time's maximum resident set) of each case.
# Usage: scripts/fault-figures.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
card="$build/xmascard"
tool="$build/xmascard-picture"
picture="$build/xmas.ddr"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# NAME COMMAND...: one line of elapsed seconds, status and peak memory.
measure() {
  local name=$1
  shift
  local status=0
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null 2>err.txt || status=$?
  read -r seconds kilobytes < <(tail -n 1 time.txt)
  printf '%-34s %7.2f s  status %3d  peak %7.1f MB\n' "$name" "$seconds" "$status" \
    "$(echo "$kilobytes / 1024" | bc -l)"
}

measure "/dev/zero as the picture" "$card" --headless --picture /dev/zero --until 30
head -c 50000000 /dev/zero | tr '\0' 7 >record.ddr
measure "50 MB record without a line end" "$card" --headless --picture record.ddr --until 3
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
header = struct.pack('>IIBBBBB', 30000, 30000, 8, 2, 0, 0, 0)
open('huge.png', 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                              chunk(b'IDAT', zlib.compress(b'')) + chunk(b'IEND', b''))
PY
measure "30000x30000 PNG ($(stat -c %s huge.png) bytes) encode" "$tool" encode huge.png out.ddr
for until in 10 600; do
  measure "--until $until --wav" "$card" --headless --picture "$picture" --until "$until" \
    --wav card.wav --tone-log tones.csv --trace trace.txt
done

# A FIFO nobody writes: the card waits in its load until SIGTERM.
mkfifo stalled.ddr
"$card" --headless --picture stalled.ddr --until 30 2>/dev/null &
pid=$!
sleep 1
start=$(date +%s.%N)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
printf '%-34s %7.3f s  status %3d\n' "FIFO picture, SIGTERM to exit" \
  "$(echo "$(date +%s.%N) - $start" | bc -l)" "$status"
