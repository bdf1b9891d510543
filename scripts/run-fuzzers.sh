#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from its seed corpus; a finding
# (a crash, a sanitizer report, a leak) fails the run.
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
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
