#!/usr/bin/env bash
# Runs every test binary once whole, all its cases in one process, under the
# build's sanitizers: state one case leaves behind must not break the next.
# ctest runs each case in a process of its own and cannot see that.
set -uo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${WHOLE_BINARY_TIMEOUT:-1200}
passed=0
failed=0
names=()
for binary in "$build"/tests/*_tests; do
  [ -x "$binary" ] || continue
  name=$(basename "$binary")
  log="$build/$name.whole.log"
  if TESSARIN_SOURCE_DIR="$root" timeout "$seconds" "$binary" --gtest_brief=1 >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "whole-binary: $name passed ($(grep -Eo '^\[==========\] [0-9]+ tests?' "$log" | grep -Eo '[0-9]+' || echo 0) cases)"
  else
    status=$?
    failed=$((failed + 1))
    names+=("$name")
    [ "$status" -eq 124 ] && echo "whole-binary: $name did not end within ${seconds}s"
    echo "whole-binary: $name failed (exit $status); the end of $log:"
    grep -E '^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:|^SUMMARY:' "$log" | head -n 40
    tail -n 5 "$log"
  fi
done
echo "whole-binary runs: $passed passed, $failed failed${names:+ (${names[*]})}"
[ "$failed" -eq 0 ]
