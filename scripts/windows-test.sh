#!/usr/bin/env bash
# windows-test.sh BUILD [JOBS]: the test binaries of a Windows build
# (windows-build.sh BUILD tests) under Wine, headless: each binary runs once
# whole, all its cases in one process in their declared order, JOBS at a
# time, the costliest first by the last run's times (BUILD/case-times.txt).
# Linux runs each case alone; this run, of the same test code, is where
# state one case leaves behind breaks a later one.
# Everything runs under one wine server, started here and ended at the end
# whatever happens: a server or a service that Wine starts for a test would
# otherwise keep the pipe to that test open after it has ended.
# The Wine prefix lives in the cache (TESSARIN_WINDOWS_CACHE), made once.
# Wine keeps its server's socket under TMPDIR, where every Wine program
# looks for it: the run has one temporary folder for all, which the tests
# must leave empty, and which goes at the end. A second run with another
# TMPDIR would start a second server on the same prefix: runs on one cache
# wait for each other.
set -uo pipefail
# Absolute: the whole runs write their logs from inside the build's tests.
build=$(cd "$1" && pwd) || exit 1
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${TESSARIN_WINDOWS_CACHE:-$HOME/.cache/tessarin-windows}
seconds=${WHOLE_BINARY_TIMEOUT:-1200}
export WINEPREFIX="$cache/wine"
export WINEDEBUG=-all
# Wine turns names beyond ASCII into the Unix ones by the locale: UTF-8,
# whatever the caller's (C, or none at all on a fresh machine).
export LC_ALL=C.UTF-8
# Neither Mono nor Gecko: no test needs them, and Wine would ask for them.
# No debugger on a crash: under winedbg a crashed test sometimes ends with
# status 0, a pass. No menu entries written under HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export TESSARIN_SOURCE_DIR="$root"
unset DISPLAY WAYLAND_DISPLAY

# The lock is held on descriptor 9, which no Wine program is given: the
# server and its services outlive the programs that start them.
mkdir -p "$cache"
exec 9>"$cache/wine.lock"
if ! flock -n 9; then
  echo "windows-test: waiting for another run on $WINEPREFIX"
  flock 9
fi

results=$(mktemp -d)
temporary=$(mktemp -d)
export TMPDIR="$temporary"
finish() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$temporary" "$results"
}
trap finish EXIT

# Windows' own temporary folder in the prefix, where a test that asks
# Windows for one writes: it must be left as it was found.
windows_temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
if [ ! -f "$WINEPREFIX/.tessarin-made" ]; then
  echo "windows-test: making the Wine prefix $WINEPREFIX (once)"
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  if ! wineboot -i </dev/null >/dev/null 2>&1 9>&- || ! wineserver -w; then
    echo "windows-test: wineboot could not make the prefix" >&2
    exit 1
  fi
  touch "$WINEPREFIX/.tessarin-made"
fi
wineserver -p </dev/null >/dev/null 2>&1 9>&-
wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
# A test binary's "desktop" role holds the desktop to the end: its own
# process (explorer.exe /desktop) starts for the first program that asks,
# and keeps that program's output and error files open while it lives, so
# that a case's files could not be removed; and it ends a second after the
# last program lets go, to start again for the next one.
holder=$(find "$build/tests" -maxdepth 1 -name '*_tests.exe' | sed -n 1,1p)
# Not a job of this shell, whose waits are for the binaries; the server's
# end ends it.
if [ -n "$holder" ]; then
  (wine "$holder" --tessarin-test-child 0 desktop </dev/null >"$results/desktop" 2>&1 9>&- &)
  for _ in $(seq 300); do
    grep -q desktop "$results/desktop" 2>/dev/null && break
    sleep 0.1
  done
  grep -q desktop "$results/desktop" 2>/dev/null || echo "windows-test: the desktop's holder did not start"
fi
windows_temp_before=$(ls -A "$windows_temp" 2>/dev/null)

. "$root/scripts/whole-binaries.sh"

# The count of cases comes from GoogleTest's report, not from the log: the
# log takes the output of the binary's children too, which may split a line.
# Its totals come first; a disabled case is counted there but does not run.
counted() {
  local tests disabled
  tests=$(grep -m 1 -Eo '"tests": [0-9]+' "$1" 2>/dev/null | grep -Eo '[0-9]+') || return
  disabled=$(grep -m 1 -Eo '"disabled": [0-9]+' "$1" | grep -Eo '[0-9]+')
  echo $((tests - ${disabled:-0}))
}

# A report's count of failed cases.
failures() {
  grep -m 1 -Eo '"failures": [0-9]+' "$1" 2>/dev/null | grep -Eo '[0-9]+'
}

one() {
  local binary=$1 name log report status cases try uncounted= began
  name=$(basename "$binary" .exe)
  began=$(date +%s)
  log="$build/$name.whole.log"
  report="$name.whole.json"
  # A run that ends with 0 but without a count of its cases shows no case
  # ran: it runs once more, and fails if it again shows none.
  for try in 1 2; do
    rm -f "$build/tests/$report"
    (cd "$build/tests" && timeout "$seconds" wine "$binary" --gtest_brief=1 --gtest_output="json:$report" \
      </dev/null >"$log" 2>&1 9>&-)
    status=$?
    cases=$(counted "$build/tests/$report")
    [ "$status" -ne 0 ] || [ -n "$cases" ] && break
    echo "whole-binary: $name ended with 0 but counted no case (run $try)"
  done
  if [ "$status" -eq 0 ] && [ -z "$cases" ]; then
    status=1 uncounted=yes
  fi
  printf '%s\twhole\t%s\n' "$name" "$(($(date +%s) - began))" >"$results/$name.time"
  # Cases passed and failed; a run without a report fails one.
  if [ "$status" -eq 0 ]; then
    echo "$cases 0" >"$results/$name.count"
  elif [ -n "$cases" ] && [ "$(failures "$build/tests/$report")" -gt 0 ]; then
    local failed
    failed=$(failures "$build/tests/$report")
    echo "$((cases - failed)) $failed" >"$results/$name.count"
  else
    echo "0 1" >"$results/$name.count"
  fi
  if [ "$status" -eq 0 ]; then
    echo "whole-binary: $name passed ($cases cases)" >"$results/$name.passed"
    cat "$results/$name.passed"
  else
    {
      [ "$status" -eq 124 ] && echo "whole-binary: $name did not end within ${seconds}s"
      [ -n "$uncounted" ] && echo "whole-binary: $name counted no case"
      echo "whole-binary: $name failed (exit $status); the end of $log:"
      grep -E '^\[  FAILED  \]' "$log" | sed -n 1,40p
      tail -n 5 "$log"
    } >"$results/$name.failed"
    cat "$results/$name.failed"
  fi
}

binaries=()
for binary in "$build"/tests/*_tests.exe; do
  [ -f "$binary" ] && binaries+=("$binary")
done
run_costliest_first "$jobs" "${binaries[@]}"
cat "$results"/*.time >"$build/case-times.txt" 2>/dev/null
echo "windows-test: the slowest runs"
sort -t "$(printf '\t')" -k3,3nr "$build/case-times.txt" | sed -n 1,10p | awk -F '\t' '{ printf "  %8d s  %s.exe whole\n", $3, $1 }'
whole_summary "whole-binary runs under Wine"
whole_status=$?

status=0
[ "$whole_status" -eq 0 ] || status=1
# Wine's server folder aside, the tests leave nothing in their temporary
# folder: no file, and no folder (on Windows a folder whose files were
# still open when it went stays behind empty).
left=$(find "$temporary" -mindepth 1 ! -path "$temporary/wine-*" ! -type d -printf '%P\n' | sed -n 1,5p | tr '\n' ' ')
if [ -n "$left" ]; then
  echo "windows-test: the tests left in the temporary folder: ${left% }"
  status=1
fi
empty=$(find "$temporary" -mindepth 1 -maxdepth 1 ! -name 'wine-*' -type d -printf '%P\n')
if [ -n "$empty" ]; then
  echo "windows-test: $(echo "$empty" | wc -l) folders left in the temporary folder (their files were open" \
    "when they went): $(echo "$empty" | sed -n 1,5p | tr '\n' ' ')"
  status=1
fi
left=$(comm -13 <(echo "$windows_temp_before" | sort) <(ls -A "$windows_temp" 2>/dev/null | sort) | sed -n 1,5p | tr '\n' ' ')
if [ -n "$left" ]; then
  echo "windows-test: the tests left in Windows' temporary folder $windows_temp: ${left% }"
  status=1
fi
exit $status
