#!/usr/bin/env bash
# The Debian package, built the way a school's technician builds it: a
# program-only build and `cpack -G DEB`. Checks its metadata and contents, that
# this Debian machine satisfies its dependencies, that the desktop files, man
# pages and metainfo validate, and (as root) installs it into a temporary root
# with dpkg, where the maintainer script must set up the pupils' folder and the
# installed program must answer --version.
#   check_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
# CHEMARIN_PACKAGE_BUILD_DIR may name a program-only build to reuse.
lean="${CHEMARIN_PACKAGE_BUILD_DIR:-$build/package-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Release flags, like the "program" preset; a second run only relinks what changed.
cmake -S "$src" -B "$lean" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCHEMARIN_PROGRAM_ONLY=ON -DCHEMARIN_INSTALL_SYSTEM_FILES=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$lean" >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
(cd "$lean" && rm -f ./*.deb && cpack -G DEB >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$lean"/chemarin_*.deb)"
# The lean build made no test or benchmark programs.
[ ! -e "$lean/tests" ] && [ ! -e "$lean/bench" ] || fail "the program-only build built tests or benchmarks"

# A plain install from the program-only build strips too.
# (DESTDIR, because the package build also installs under /usr/share.)
DESTDIR="$work/plain" cmake --install "$lean" --prefix /opt/chemarin >/dev/null
for f in Chemarin chemarin-results; do
  file "$work/plain/opt/chemarin/$f" | grep -q ', stripped' || fail "cmake --install left $f unstripped"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = chemarin ] || fail "package name: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture: $(field Architecture)"
[ -n "$(field Version)" ] || fail "no version"

# Every package of the run-time list is a dependency...
depends="$(field Depends)"
for p in $(grep -o '^[a-z0-9.+-]*' "$src/packaging/runtime-packages.txt"); do
  echo "$depends" | tr ',' '\n' | grep -qE "^ *$p( |$)" || fail "not a dependency: $p"
done
# ...and this Debian machine, which runs the program, satisfies every dependency.
while IFS= read -r dep; do
  ok=0
  for alt in $(echo "$dep" | tr '|' '\n' | tr -d ' ' | sed 's/(/ /; s/)//' | tr ' ' '#'); do
    name="${alt%%#*}"
    constraint="${alt#*#}"
    version="$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null || true)"
    [ -n "$version" ] || continue
    if [ "$constraint" = "$alt" ]; then ok=1; continue; fi
    op="$(echo "$constraint" | grep -oE '^[<>=]+')"
    want="${constraint#"$op"}"
    case "$op" in ">=") op=ge ;; "<=") op=le ;; "=") op=eq ;; ">>") op=gt ;; "<<") op=lt ;; esac
    dpkg --compare-versions "$version" "$op" "$want" && ok=1
  done
  [ "$ok" = 1 ] || fail "dependency not satisfied here: $dep"
done < <(echo "$depends" | tr ',' '\n' | sed 's/^ *//')

# Contents: the program folder and the desktop integration, nothing else.
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort >"$work/files"
cat >"$work/expected" <<LIST
opt/chemarin/Chemarin
opt/chemarin/Chemarin.chm
opt/chemarin/DATA.elm
opt/chemarin/chemarin-results
opt/chemarin/chemarin.desktop
opt/chemarin/chemarin.png
opt/chemarin/libexec/chemarin/chemarin-journal
opt/chemarin/puple.chm
usr/bin/Chemarin
usr/bin/chemarin-results
usr/share/applications/org.chemarin.Chemarin.desktop
usr/share/doc/chemarin/copyright
usr/share/icons/hicolor/128x128/apps/org.chemarin.Chemarin.png
usr/share/man/man1/Chemarin.1.gz
usr/share/man/man1/chemarin-results.1.gz
usr/share/metainfo/org.chemarin.Chemarin.metainfo.xml
LIST
sort -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/files" || fail "package contents differ from the list above"

dpkg-deb -x "$deb" "$work/x"
x="$work/x"
for f in Chemarin chemarin-results; do
  [ "$(readlink "$x/usr/bin/$f")" = "/opt/chemarin/$f" ] || fail "/usr/bin/$f does not lead to /opt/chemarin/$f"
done
for f in Chemarin chemarin-results; do
  file "$x/opt/chemarin/$f" | grep -q ', stripped' || fail "$f is not stripped"
done
for f in "$x/usr/share/applications/org.chemarin.Chemarin.desktop" "$x/opt/chemarin/chemarin.desktop"; do
  out="$(desktop-file-validate "$f" 2>&1)" || fail "desktop-file-validate failed: $f"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
done
grep -qx 'Exec="/opt/chemarin/Chemarin"' "$x/usr/share/applications/org.chemarin.Chemarin.desktop" ||
  fail "menu entry does not start /opt/chemarin/Chemarin"
metainfo="$x/usr/share/metainfo/org.chemarin.Chemarin.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/as.log" 2>&1 || { cat "$work/as.log"; fail "appstreamcli validate"; }
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "licence not in metainfo"
# The screenshots are the README's pictures.
for shot in $(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g'); do
  [ -f "$src/docs/$(basename "$shot")" ] || fail "screenshot is no picture in docs/: $shot"
  grep -q "(docs/$(basename "$shot"))" "$src/README.md" || fail "screenshot not in the README: $shot"
done
for page in Chemarin chemarin-results; do
  gunzip -c "$x/usr/share/man/man1/$page.1.gz" >"$work/$page.1"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$work/$page.1" 2>&1 >/dev/null)" ||
    fail "man -l $page failed"
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
done

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the install into a temporary root is left out"
  [ "$failed" -eq 0 ] && exit 77
  exit 1
fi

# An empty root with a dpkg database and the account files a Debian root has.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
echo 'root:x:0:0:root:/root:/bin/sh' >"$root/etc/passwd"
echo 'root:*:19000:0:99999:7:::' >"$root/etc/shadow"
echo 'root:x:0:' >"$root/etc/group"
echo 'root:*::' >"$root/etc/gshadow"
# The libraries come from this machine (checked above), not from the empty root;
# the maintainer script runs outside it, as DPKG_ROOT tells it.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg -i into a temporary root"; }
folder="$root/opt/chemarin"
[ "$(stat -c %a "$folder")" = 2775 ] || fail "program folder mode $(stat -c %a "$folder"), not 2775"
gid="$(grep '^chemarin:' "$root/etc/group" | cut -d: -f3)"
[ -n "$gid" ] || fail "no group chemarin in the root's /etc/group"
[ "$(stat -c %g "$folder")" = "$gid" ] || fail "program folder group $(stat -c %g "$folder"), not $gid"
for f in Chemarin chemarin-results DATA.elm; do
  perms="$(stat -c %a "$folder/$f")"
  case "$perms" in 755 | 644) ;; *) fail "$f has mode $perms: pupils must not change it" ;; esac
  [ "$(stat -c %u:%g "$folder/$f")" = 0:0 ] || fail "$f does not belong to root"
done
version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$folder/Chemarin" --version)" ||
  fail "Chemarin --version failed"
[ "$version" = "Chemarin $(field Version)" ] || fail "Chemarin --version said: $version"
"$folder/chemarin-results" --version | grep -qx "chemarin-results $(field Version)" ||
  fail "chemarin-results --version"
# An upgrade keeps the folder set up; removal leaves the pupils' results.
echo results >"$folder/Results.sum"
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >>"$work/dpkg.log" 2>&1 ||
  fail "reinstall"
[ "$(stat -c %a "$folder")" = 2775 ] || fail "reinstall changed the folder mode"
dpkg --root="$root" --force-depends --force-script-chrootless -r chemarin >>"$work/dpkg.log" 2>&1 ||
  fail "dpkg -r"
[ ! -e "$folder/Chemarin" ] || fail "removal left the program"
[ -f "$folder/Results.sum" ] || fail "removal deleted the results"

if [ "$failed" -eq 0 ]; then echo "package checks passed"; fi
exit "$failed"
