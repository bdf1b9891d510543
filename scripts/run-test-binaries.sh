#!/usr/bin/env bash
# run-test-binaries.sh BUILD [JOBS [NAME...]]: runs every test binary (or
# those named) once whole, all its cases in one process, under the
# build's sanitizers: state one case leaves behind must not break the next.
# A run of each case alone (run-cases.py) cannot see that.
# The binaries run side by side, up to JOBS at a time (the cores by default),
# the longest first when ctest's times of their cases are known. Each has a
# temporary folder of its own, which it must leave empty.
set -uo pipefail
build=$1
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${WHOLE_BINARY_TIMEOUT:-1200}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
# Open to the users some host tests run their child as.
chmod 755 "$results"

. "$root/scripts/whole-binaries.sh"

one() {
  local binary=$1 name log status temporary left
  name=$(basename "$binary")
  log="$build/$name.whole.log"
  temporary="$results/$name.tmp"
  mkdir -m 755 "$temporary"
  TMPDIR="$temporary" TESSARIN_SOURCE_DIR="$root" timeout "$seconds" "$binary" --gtest_brief=1 >"$log" 2>&1
  status=$?
  left=$(ls -A "$temporary" | sed -n 1,5p | tr '\n' ' ')
  [ "$status" -eq 0 ] && [ -n "$left" ] && status=1
  # Its cases passed and failed, by GoogleTest's closing lines; a run
  # that ended without them fails one.
  local passed skipped failed
  passed=$(grep -Eo '^\[  PASSED  \] [0-9]+ test' "$log" | grep -Eo '[0-9]+' | tail -n 1)
  skipped=$(grep -Eo '^\[  SKIPPED \] [0-9]+ test' "$log" | grep -Eo '[0-9]+' | tail -n 1)
  failed=$(grep -Eo '^\[  FAILED  \] [0-9]+ tests?, listed below' "$log" | grep -Eo '[0-9]+' | tail -n 1)
  if [ -z "$passed" ]; then
    echo "0 1" >"$results/$name.count"
  else
    echo "$((passed + ${skipped:-0})) $((${failed:-0} + 0))" >"$results/$name.count"
  fi
  if [ "$status" -eq 0 ]; then
    echo "whole-binary: $name passed ($(grep -Eo '^\[==========\] [0-9]+ tests?' "$log" | grep -Eo '[0-9]+' || echo 0) cases)" \
      >"$results/$name.passed"
    cat "$results/$name.passed"
  else
    {
      [ "$status" -eq 124 ] && echo "whole-binary: $name did not end within ${seconds}s"
      [ -n "$left" ] && echo "whole-binary: $name left in the temporary folder: ${left% }"
      echo "whole-binary: $name failed (exit $status); the end of $log:"
      grep -E '^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:|^SUMMARY:' "$log" | sed -n 1,40p
      tail -n 5 "$log"
    } >"$results/$name.failed"
    cat "$results/$name.failed"
  fi
}

binaries=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    binaries+=("$build/tests/$name")
  done
else
  for binary in "$build"/tests/*_tests; do
    [ -x "$binary" ] && binaries+=("$binary")
  done
fi
run_costliest_first "$jobs" "${binaries[@]}"
whole_summary "whole-binary runs"
