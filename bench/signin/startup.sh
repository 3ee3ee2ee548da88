#!/usr/bin/env bash
# Start-up benchmark: time from process start until the sign-in dialog is mapped
# on a private Xvfb screen, and peak memory, for the program and for a minimal
# Qt dialog (the floor), in alternating rounds. Prints medians and the ratios.
#   bench/signin/startup.sh [path/to/chemarin] [rounds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="${1:-$root/build/bin/Chemarin}"
rounds="${2:-10}"
work="$(mktemp -d)"
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

cc -O2 -o "$work/mapwait" "$here/mapwait.c" -lX11
# shellcheck disable=SC2046
g++ -O2 -std=c++17 -fPIC -o "$work/floordialog" "$here/floordialog.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets)

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"
unset QT_QPA_PLATFORM

# One start with its own settings folder: "fresh" = empty (first start), "kept" = reused.
measure() {  # name binary settings-mode
  local config="$work/config-$1-$3"
  [ "$3" = fresh ] && rm -rf "$config"
  mkdir -p "$config"
  XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$work" "$work/mapwait" "$work/mem" "$2" >>"$work/$1-$3.txt" 2>/dev/null
}

for mode in fresh kept; do
  measure floor "$work/floordialog" "$mode"   # warm the caches once, not counted
  measure chemarin "$program" "$mode"
  : >"$work/floor-$mode.txt"
  : >"$work/chemarin-$mode.txt"
  for _ in $(seq "$rounds"); do
    measure floor "$work/floordialog" "$mode"
    measure chemarin "$program" "$mode"
  done
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
for mode in fresh kept; do
  ft=$(cut -d' ' -f1 "$work/floor-$mode.txt" | median)
  fm=$(cut -d' ' -f2 "$work/floor-$mode.txt" | median)
  ct=$(cut -d' ' -f1 "$work/chemarin-$mode.txt" | median)
  cm=$(cut -d' ' -f2 "$work/chemarin-$mode.txt" | median)
  awk -v m="$mode" -v ft="$ft" -v fm="$fm" -v ct="$ct" -v cm="$cm" -v r="$rounds" 'BEGIN {
    printf "%s settings, median of %d: floor %.1f ms %d KiB; chemarin %.1f ms %d KiB; ratio time %.2f, memory %.2f\n",
      m, r, ft, fm, ct, cm, ct / ft, cm / fm }'
done
