#!/usr/bin/env bash
# Runs every fuzz target from its seed corpus within one total time budget,
# split evenly over the targets (at least FUZZ_FLOOR_SECONDS each), so that
# a new target does not grow the run; a finding (a crash, a sanitizer
# report, a leak, a hang) fails the run, and so does a target that leaves
# anything in its temporary folder (its own TMPDIR, empty when it starts).
# The targets run side by side, up to JOBS at a time (the cores by default);
# each keeps its own seconds.
set -euo pipefail
build=$1
total=${2:-300}
jobs=${3:-$(nproc)}
floor=${FUZZ_FLOOR_SECONDS:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz"
  exit 1
fi
seconds=$((total / ${#targets[@]}))
[ "$seconds" -lt "$floor" ] && seconds=$floor
echo "fuzzing ${#targets[@]} targets for ${seconds}s each (total budget ${total}s), $jobs at a time"

# One target; its report is printed in one piece when it ends.
one() {
  local target=$1 name seeds scratch work temporary report left
  name=$(basename "$target")
  seeds="$root/fuzz/corpus/$name"
  scratch=$(mktemp -d)
  work="$scratch/corpus"
  temporary="$scratch/tmp"
  mkdir "$work" "$temporary"
  report="$build/$name.report"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  {
    echo "fuzzed $name for ${seconds}s"
    if ! TMPDIR="$temporary" "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
         -artifact_prefix="$build/$name-" "$work" 2>"$build/$name.log"; then
      echo "fuzz: $name found a fault:"
      tail -n 60 "$build/$name.log"
      touch "$build/$name.found"
    fi
    left=$(ls -A "$temporary" | sed -n 1,5p | tr '\n' ' ' || true)
    if [ -n "$left" ]; then
      echo "fuzz: $name left in its temporary folder: ${left% }"
      touch "$build/$name.found"
    fi
    grep -E '^Done [0-9]+ runs' "$build/$name.log" || tail -n 2 "$build/$name.log"
  } >"$report"
  cat "$report"
  rm -rf "$scratch"
}

rm -f "$build"/fuzz_*.found
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  one "$target" &
done
wait
found=$(find "$build" -maxdepth 1 -name 'fuzz_*.found' | wc -l)
[ "$found" -eq 0 ] || echo "fuzz: $found targets found a fault"
[ "$found" -eq 0 ]
