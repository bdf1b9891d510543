#!/usr/bin/env bash
# phase.sh NAME CMD...: runs CMD and prints its wall time, so that CI's log
# shows where the run's time goes. CMD's exit status is kept.
name=$1
shift
start=$(date +%s)
"$@"
status=$?
echo "phase $name: $(($(date +%s) - start)) s"
exit $status
