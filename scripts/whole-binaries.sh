# Sourced by the scripts that run each test binary once whole. They set
# $build (the build folder) and $results (where each run leaves NAME.passed
# or NAME.failed, and NAME.count: its cases passed and failed), and define
# one(), which runs a binary and writes them.

# A binary's expected time: the sum of its times in the build's last run
# (case-times.txt: a line "BINARY<tab>CASE<tab>SECONDS" for each case, or
# for each whole run under Wine).
cost_of() {
  local times=$build/case-times.txt
  if [ ! -f "$times" ]; then
    echo 0
    return
  fi
  awk -F '\t' -v binary="$1" '$1 == binary { sum += $3 } END { printf "%d\n", sum }' "$times"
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

# whole_summary LABEL: the runs' count line, then the cases' alone on a
# line (CI's check that cases ran reads it); fails when any run failed or
# no case passed.
whole_summary() {
  local passed failed names cases
  passed=$(find "$results" -name '*.passed' | wc -l)
  failed=$(find "$results" -name '*.failed' | wc -l)
  names=$(find "$results" -name '*.failed' -printf '%f\n' | sed 's/\.failed$//' | sort | tr '\n' ' ')
  echo "$1: $passed passed, $failed failed${names:+ (${names% })}"
  cases=$(cat "$results"/*.count 2>/dev/null | awk '{ p += $1; f += $2 } END { print p + 0, f + 0 }')
  echo "${cases% *} passed, ${cases#* } failed"
  [ "$failed" -eq 0 ] && [ "${cases% *}" -gt 0 ]
}
