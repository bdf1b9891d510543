#!/usr/bin/env bash
# Runs every fuzz target from its seed corpus within one total time budget,
# split evenly over the targets (at least FUZZ_FLOOR_SECONDS each), so that
# a new target does not grow the run; a finding (a crash, a sanitizer
# report, a leak, a hang) fails the run.
set -euo pipefail
build=$1
total=${2:-300}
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
echo "fuzzing ${#targets[@]} targets for ${seconds}s each (total budget ${total}s)"
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  seeds="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
       -artifact_prefix="$build/$name-" "$work" 2>"$build/$name.log"; then
    echo "fuzz: $name found a fault:"
    tail -n 60 "$build/$name.log"
    status=1
  fi
  grep -E '^Done [0-9]+ runs' "$build/$name.log" || tail -n 2 "$build/$name.log"
  rm -rf "$work"
done
exit $status
