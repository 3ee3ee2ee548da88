#!/usr/bin/env bash
# A portable install: the program folder is self-contained (program, data,
# help files, results companion, icon and a launcher that points into the
# folder), and nothing in it is writable by anyone but its owner.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)/Chemarin programs"   # a space in the path must not break the launcher
trap 'rm -rf "$(dirname "$prefix")"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
failed=0
for f in Chemarin DATA.elm Chemarin.chm puple.chm chemarin-results chemarin.png chemarin.desktop; do
  if [ ! -s "$prefix/$f" ]; then echo "missing or empty: $f"; failed=1; fi
done
[ -x "$prefix/Chemarin" ] || { echo "program not executable"; failed=1; }
# The class folder's writer, for a classroom installation.
[ -x "$prefix/libexec/chemarin/chemarin-journal" ] || { echo "chemarin-journal missing"; failed=1; }
grep -qx "Exec=\"$prefix/Chemarin\"" "$prefix/chemarin.desktop" || { echo "launcher Exec wrong"; failed=1; }
grep -qx "Icon=$prefix/chemarin.png" "$prefix/chemarin.desktop" || { echo "launcher Icon wrong"; failed=1; }
out="$(desktop-file-validate "$prefix/chemarin.desktop" 2>&1)" || { echo "launcher invalid: $out"; failed=1; }
[ -z "$out" ] || { echo "desktop-file-validate: $out"; failed=1; }
# The installed program answers in a shell without a display.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/Chemarin" --version)" || { echo "Chemarin --version failed"; failed=1; }
[[ "$version" =~ ^Chemarin\ [0-9] ]] || { echo "Chemarin --version said: $version"; failed=1; }
# The companion reads nothing that is not there, with a clear message and a failure code.
if "$prefix/chemarin-results" "$prefix/Results.sum" 2>/dev/null; then echo "missing file accepted"; failed=1; fi
# Neither the group nor others may change or replace anything; nothing is set-ID.
loose="$(find "$prefix" -mindepth 1 -perm /g+w,o+w,u+s,g+s -printf '%m %P\n')"
[ -z "$loose" ] || { echo "writable by others, or set-ID: $loose"; failed=1; }
# Only the package installs the writer and the class configuration.
[ ! -e "$prefix/chemarin-journal" ] && [ ! -e "$prefix/etc" ] || { echo "package files in a portable install"; failed=1; }
# Nothing but the program folder's own files.
extra=$(ls -A "$prefix" | grep -vxE 'Chemarin|DATA.elm|Chemarin.chm|puple.chm|chemarin-results|chemarin.png|chemarin.desktop|libexec' || true)
[ -z "$extra" ] || { echo "unexpected files: $extra"; failed=1; }
if [ "$failed" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit "$failed"
