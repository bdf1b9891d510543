#!/bin/sh
# wine-case.sh PROGRAM [ARGS...]: ctest's emulator for the Windows tests.
# Runs PROGRAM under Wine with its output in a file, then passes the file
# on and the exit code: a Wine service that a case starts (the desktop's
# explorer, a console host) outlives the case, and would keep ctest's pipe
# to it open, so that ctest waited for the case's end until its time-out.
# Names beyond ASCII reach Unix in UTF-8 only under a UTF-8 locale.
export LC_ALL=C.UTF-8
out=$(mktemp "${TMPDIR:-/tmp}/tessarin-case-XXXXXX") || exit 1
wine "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
# Wine itself failing (a start under load) says nothing of its own.
[ "$status" -ne 0 ] && [ ! -s "$out" ] && echo "wine-case: wine ended with $status and no output"
rm -f "$out"
exit "$status"
