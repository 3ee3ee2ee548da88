#!/usr/bin/env bash
# Every program answers --help and --version in a shell without a display and
# refuses what it does not know; none of them starts a window for it.
#   check_program_options.sh PROGRAM_DIR TOOLS_DIR VERSION
set -uo pipefail
bin="$1"
tools="$2"
version="$3"
failed=0
# With no display a GUI start would fail, and a window could never be seen.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# program | arguments | exit code | text expected on stdout ("" = any, none = empty)
while IFS='|' read -r program args code expect; do
  [ -n "$program" ] || continue
  path="$bin/$program"
  [ -x "$path" ] || path="$tools/$program"
  # shellcheck disable=SC2086
  out="$(timeout 20 "$path" $args 2>/tmp/options-err.$$)"
  rc=$?
  err="$(cat /tmp/options-err.$$)"
  rm -f /tmp/options-err.$$
  case_name="$program $args"
  if [ "$rc" != "$code" ]; then
    echo "FAIL $case_name: exit $rc, expected $code; stderr: $err"
    failed=1
    continue
  fi
  if [ "$expect" = none ]; then
    [ -z "$out" ] || { echo "FAIL $case_name: printed to stdout: $out"; failed=1; }
    [ -n "$err" ] || { echo "FAIL $case_name: no message on stderr"; failed=1; }
  elif [ -n "$expect" ]; then
    printf '%s\n' "$out" | grep -qF -- "$expect" || { echo "FAIL $case_name: stdout lacks '$expect': $out"; failed=1; }
  fi
done <<CASES
Chemarin|--version|0|Chemarin $version
Chemarin|-v|0|Chemarin $version
Chemarin|--help|0|--version
Chemarin|-h|0|--help
Chemarin|--bogus|2|none
Chemarin|stray|2|none
chemarin-results|--version|0|chemarin-results $version
chemarin-results|--help|0|--csv
chemarin-results|--bogus|2|none
chemarin-elm|--version|0|chemarin-elm $version
chemarin-elm|--help|0|encode
chemarin-elm|--bogus|1|none
chemarin-elm|encode --shift|1|none
CASES

if [ "$failed" -eq 0 ]; then echo "program options: all cases passed"; fi
exit "$failed"
