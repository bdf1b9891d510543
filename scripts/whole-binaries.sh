# Sourced by the scripts that run each test binary once whole. They set
# $build (the build folder) and $results (where each run leaves NAME.passed
# or NAME.failed), and define one(), which runs a binary and writes either.

# A binary's expected time: the sum of its cases' times in ctest's cost data.
cost_of() {
  local list costs=$build/Testing/Temporary/CTestCostData.txt
  list=$(ls "$build"/tests/"$1"\[*\]_tests.cmake 2>/dev/null | head -n 1)
  if [ ! -f "$costs" ] || [ -z "$list" ]; then
    echo 0
    return
  fi
  # With or without a blank after the parenthesis: CMake 3.25 writes none.
  grep -Eo '^add_test\( ?\[=\[[^]]*\]=\]' "$list" | sed -E 's/^add_test\( ?\[=\[(.*)\]=\]$/\1/' |
    awk 'NR == FNR { want[$0] = 1; next } ($1 in want) { sum += $3 } END { printf "%d\n", sum }' - "$costs"
}

# run_costliest_first JOBS BINARY...: one() on each, JOBS at a time, the
# costliest first, so that the longest does not start last.
run_costliest_first() {
  local jobs=$1 binary entry entries=()
  shift
  for binary in "$@"; do
    entries+=("$(cost_of "$(basename "$binary" .exe)") $binary")
  done
  while read -r entry; do
    [ -n "$entry" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
      wait -n
    done
    one "$entry" &
  done < <(printf '%s\n' "${entries[@]}" | sort -k1,1nr | cut -d' ' -f2-)
  wait
}

# whole_summary LABEL: the runs' count line; fails when any run failed.
whole_summary() {
  local passed failed names
  passed=$(find "$results" -name '*.passed' | wc -l)
  failed=$(find "$results" -name '*.failed' | wc -l)
  names=$(find "$results" -name '*.failed' -printf '%f\n' | sed 's/\.failed$//' | sort | tr '\n' ' ')
  echo "$1: $passed passed, $failed failed${names:+ (${names% })}"
  [ "$failed" -eq 0 ]
}
