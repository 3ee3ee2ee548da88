#!/usr/bin/env bash
# Peak memory of opening a full results file (3,072,000 bytes) in the results
# viewer beside a plain text box showing the same text (the floor), each a
# fresh process, in alternating rounds. Prints the medians in MiB and the ratio.
#   bench/viewer/memory.sh [path/to/bench_viewer_memory] [rounds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="${1:-$root/build/bench/bench_viewer_memory}"
rounds="${2:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"

"$program" make "$work"
for _ in $(seq "$rounds"); do
  "$program" floor "$work" >>"$work/floor.txt"
  "$program" viewer "$work" >>"$work/viewer.txt"
done

median() { sort -n "$1" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
floor=$(median "$work/floor.txt")
viewer=$(median "$work/viewer.txt")
awk -v f="$floor" -v v="$viewer" -v r="$rounds" 'BEGIN {
  printf "peak memory, median of %d rounds: viewer %.1f MiB, floor %.1f MiB, ratio %.2f\n",
         r, v / 1024, f / 1024, v / f }'
