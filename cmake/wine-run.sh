#!/usr/bin/env bash
# Runs a Windows program under wine for the build and for CTest. Its output
# goes through files: the wine processes it may start (the desktop, the
# services) inherit its output and live on after it, so a pipe of the caller
# would stay open and the caller would wait for them until its timeout.
set -u
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine "$@" > "$out" 2> "$err"
status=$?
cat "$out"
cat "$err" >&2
exit $status
