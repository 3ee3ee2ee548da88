#!/usr/bin/env bash
# Peak memory through a 115-task test in the test window beside a plain
# full-screen Qt window painting the same steps with the same texts (the
# floor), each a fresh process, on a private 1920x1080 Xvfb screen, in
# alternating rounds. Prints the medians in MiB and the ratio.
#   bench/testwindow/memory.sh [path/to/bench_testwindow_memory] [rounds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="${1:-$root/build/bench/bench_testwindow_memory}"
rounds="${2:-7}"
work="$(mktemp -d)"
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -noreset -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"

"$program" record "$work/steps.bin"
for _ in $(seq "$rounds"); do
  "$program" floor "$work/steps.bin" >>"$work/floor.txt"
  "$program" window >>"$work/window.txt"
done

median() { sort -n "$1" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
floor=$(median "$work/floor.txt")
window=$(median "$work/window.txt")
awk -v f="$floor" -v w="$window" -v r="$rounds" 'BEGIN {
  printf "peak memory, median of %d rounds: test window %.1f MiB, floor %.1f MiB, ratio %.2f\n",
         r, w / 1024, f / 1024, w / f }'
