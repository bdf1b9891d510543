#!/usr/bin/env bash
# Prints the ten slowest test cases and whole runs from the case-time files
# the Linux and the Windows runs leave (name, case, seconds; tab-separated).
# A missing file is skipped: a run that stopped early still lists what it did.
set -euo pipefail
# The times' decimal point is a point in every locale.
export LC_ALL=C
linux=${1:-build/test/case-times.txt}
windows=${2:-build/windows/case-times.txt}
echo "the ten slowest test cases and whole runs:"
{
  if [ -f "$linux" ]; then awk -F '\t' '{ printf "%s\t%s %s\n", $3, $1, $2 }' "$linux"; fi
  if [ -f "$windows" ]; then awk -F '\t' '{ printf "%s\t%s.exe %s under Wine\n", $3, $1, $2 }' "$windows"; fi
} | sort -t "$(printf '\t')" -k1,1nr |
  # awk, not head: head would leave sort writing into a closed pipe, and
  # pipefail would fail the run on its SIGPIPE once the list is long.
  awk -F '\t' 'NR <= 10 { printf "  %8.1f s  %s\n", $1, $2 }'
