#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs
# each for the given seconds (default 60) on its corpus in fuzz/corpus/<name>/, or only the
# targets named after the seconds (e.g. `scripts/fuzz.sh 1800 picture music`). New inputs go
# to a scratch folder, not into the repo. The targets run side by side, XMAS_FUZZ_JOBS at a time
# (default: as many as there are cores), each report printed whole when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DXMAS_FUZZ=ON -DXMAS_HOST=ON >/dev/null
cmake --build build-fuzz
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for target in build-fuzz/fuzz/*_fuzz; do names+=("$(basename "$target" _fuzz)"); done
fi
# Leaks inside system libraries are theirs (tests/lsan.supp names them); the card's own code has
# none.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:fast_unwind_on_malloc=0}"
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
fuzz_one() {
  local name=$1 scratch status=0
  scratch=$(mktemp -d)
  "build-fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$scratch" "fuzz/corpus/$name" >"$reports/$name" 2>&1 || status=$?
  rm -rf "$scratch"
  { echo "== $name for ${seconds}s"; tail -n 12 "$reports/$name"; } >"$reports/$name.shown"
  echo "$status" >"$reports/$name.status"
}
jobs=${XMAS_FUZZ_JOBS:-$(nproc)}
failed=()
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait
for name in "${names[@]}"; do
  cat "$reports/$name.shown"
  [ "$(cat "$reports/$name.status")" = 0 ] || failed+=("$name")
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzzing found faults in: ${failed[*]}" >&2; exit 1; }
