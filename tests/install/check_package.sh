#!/usr/bin/env bash
# The Debian package, built the way a school's technician builds it: a
# program-only build and `cpack -G DEB`. Checks its metadata, its contents and
# their owners and modes, that this Debian machine satisfies its dependencies,
# that lintian finds no error, that the desktop files, man pages and metainfo
# validate, and what its maintainer scripts do: once with stand-ins for the
# account and override commands (the paths of a running system), and (as root)
# through dpkg installs, upgrades, removal and purges into a temporary root.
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
cmake -S "$src" -B "$lean" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCHEMARIN_PROGRAM_ONLY=ON -DCHEMARIN_INSTALL_SYSTEM_FILES=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$lean" >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
(cd "$lean" && rm -f ./*.deb && cpack -G DEB >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$lean"/chemarin_*.deb)"
# The lean build made no test or benchmark programs.
[ ! -e "$lean/tests" ] && [ ! -e "$lean/bench" ] || fail "the program-only build built tests or benchmarks"
# The results writer ships when the build has it.
has_writer=0
# Listed whole before searching: grep -q stopping early would make the listing
# fail with SIGPIPE, and pipefail would then hide the match.
targets=$(cmake --build "$lean" --target help 2>/dev/null || true)
grep -q '^chemarin-journal:' <<<"$targets" && has_writer=1

# A plain install from the program-only build strips too.
DESTDIR="$work/plain" cmake --install "$lean" >/dev/null
for f in Chemarin chemarin-results; do
  file "$work/plain/usr/bin/$f" | grep -q ', stripped' || fail "cmake --install left $f unstripped"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = chemarin ] || fail "package name: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture: $(field Architecture)"
version="$(field Version)"
# Not a native package: a Debian revision, and so changelog.Debian.gz.
[[ "$version" =~ ^[0-9][0-9.]*-[0-9]+$ ]] || fail "version without a Debian revision: $version"
upstream="${version%-*}"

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
    installed="$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null || true)"
    [ -n "$installed" ] || continue
    if [ "$constraint" = "$alt" ]; then ok=1; continue; fi
    op="$(echo "$constraint" | grep -oE '^[<>=]+')"
    want="${constraint#"$op"}"
    case "$op" in ">=") op=ge ;; "<=") op=le ;; "=") op=eq ;; ">>") op=gt ;; "<<") op=lt ;; esac
    dpkg --compare-versions "$installed" "$op" "$want" && ok=1
  done
  [ "$ok" = 1 ] || fail "dependency not satisfied here: $dep"
done < <(echo "$depends" | tr ',' '\n' | sed 's/^ *//')

# Contents: programs, read-only data, configuration and desktop integration.
dpkg-deb -c "$deb" >"$work/listing"
awk '{print $6}' "$work/listing" | grep -v '/$' | sed 's|^\./||' | sort >"$work/files"
{
  cat <<LIST
etc/chemarin/chemarin.conf
usr/bin/Chemarin
usr/bin/chemarin-results
usr/share/applications/org.chemarin.Chemarin.desktop
usr/share/chemarin/Chemarin.chm
usr/share/chemarin/DATA.elm
usr/share/chemarin/puple.chm
usr/share/doc/chemarin/changelog.Debian.gz
usr/share/doc/chemarin/copyright
usr/share/icons/hicolor/128x128/apps/org.chemarin.Chemarin.png
usr/share/man/man1/Chemarin.1.gz
usr/share/man/man1/chemarin-results.1.gz
usr/share/metainfo/org.chemarin.Chemarin.metainfo.xml
LIST
  [ "$has_writer" = 0 ] || echo usr/libexec/chemarin/chemarin-journal
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "package contents differ from the list above"
# Everything root's; nothing writable by others, nothing set-ID in the archive
# itself (the writer gets its modes from dpkg-statoverride).
awk '$2 != "root/root" {print "not root/root: " $0}' "$work/listing" >"$work/owners"
[ ! -s "$work/owners" ] || fail "$(cat "$work/owners")"
awk '{print $1, $6}' "$work/listing" | while read -r mode path; do
  case "$mode" in
    d[r-][w-]x[r-]-x[r-]-x | -rwxr-xr-x | -rw-r--r--) ;;
    *) echo "$mode $path" ;;
  esac
done >"$work/modes"
[ ! -s "$work/modes" ] || fail "unexpected modes (a user could write, or set-ID): $(cat "$work/modes")"
# Nothing under /opt, /var or a home: what the package creates there is postinst's.
! grep -qE '^(opt|var|home|srv)/' "$work/files" || fail "files outside /usr and /etc"

dpkg-deb -I "$deb" conffiles >"$work/conffiles" 2>/dev/null || true
[ "$(cat "$work/conffiles")" = /etc/chemarin/chemarin.conf ] ||
  fail "conffiles: $(cat "$work/conffiles")"

dpkg-deb -x "$deb" "$work/x"
x="$work/x"
printf '[Class]\nFolder=/var/lib/chemarin/class\n' | cmp -s - "$x/etc/chemarin/chemarin.conf" ||
  fail "chemarin.conf: $(cat "$x/etc/chemarin/chemarin.conf")"
for f in Chemarin chemarin-results; do
  file "$x/usr/bin/$f" | grep -q ', stripped' || fail "$f is not stripped"
done
zcat "$x/usr/share/doc/chemarin/changelog.Debian.gz" | sed -n 1p | grep -q "^chemarin ($version) " ||
  fail "changelog.Debian.gz does not start with this version"
desktop="$x/usr/share/applications/org.chemarin.Chemarin.desktop"
out="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate failed: $desktop"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec="/usr/bin/Chemarin"' "$desktop" || fail "menu entry does not start /usr/bin/Chemarin"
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

# lintian: no errors. Warnings are printed for the reader.
if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
  grep -E '^[EW]: ' "$work/lintian.log" || true
  ! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi

# ---- The maintainer scripts with stand-ins -----------------------------------
# Run as on a live system (no DPKG_ROOT), with the class folder and the writer
# moved into a scratch folder and every account and override command replaced
# by a stand-in that logs its call. STUB_* variables say what already exists.
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  [ -x "$work/control/$script" ] || fail "$script missing or not executable"
done
stubs="$work/stubs"
mkdir -p "$stubs"
stub() {  # name, body
  printf '#!/bin/sh\necho "%s $*" >>"$STUB_LOG"\n%s\n' "$1" "$2" >"$stubs/$1"
  chmod +x "$stubs/$1"
}
# An account exists when STUB_GROUP / STUB_USER say so or a stand-in made it.
stub getent 'case "$1" in
  group) [ -n "${STUB_GROUP:-}" ] || [ -e "$STUB_STATE/group" ] && echo "$2:x:990:" ;;
  passwd) [ -n "${STUB_USER:-}" ] || [ -e "$STUB_STATE/passwd" ] &&
    echo "$2:x:990:990::/var/lib/chemarin:/usr/sbin/nologin" ;;
esac
exit 0'
stub addgroup 'touch "$STUB_STATE/group"'
stub adduser 'touch "$STUB_STATE/passwd"'
stub deluser 'exit 0'
stub delgroup 'exit 0'
stub groupadd 'exit 1'
stub useradd 'exit 1'
stub chown 'exit 0'
stub dpkg-statoverride 'case "$1" in --list) [ -n "${STUB_OVERRIDE:-}" ] ;; *) exit 0 ;; esac'
scratch="$work/live"
relocate() {  # script -> a copy whose class folder and writer are in $scratch
  sed -e "s|^class_folder=\"/var/lib/chemarin/class\"|class_folder=\"$scratch/var/lib/chemarin/class\"|" \
    -e "s|^home=\"/var/lib/chemarin\"|home=\"$scratch/var/lib/chemarin\"|" \
    -e "s|^writer=\"/usr/libexec/chemarin/chemarin-journal\"|writer=\"$scratch/writer\"|" \
    -e "s|^config=\"/etc/chemarin/chemarin.conf\"|config=\"$scratch/etc/chemarin/chemarin.conf\"|" \
    "$work/control/$1" >"$work/$1.live"
  chmod +x "$work/$1.live"
  [ "$(grep -c "$scratch" "$work/$1.live")" -ge 3 ] || fail "$1: paths not found to move"
}
relocate postinst
relocate postrm
live() {  # label, script, arguments...; environment STUB_*
  local label="$1" script="$2"
  shift 2
  : >"$work/stub.log"
  rm -rf "$work/state" && mkdir "$work/state"
  env -u DPKG_ROOT PATH="$stubs:$PATH" STUB_LOG="$work/stub.log" STUB_STATE="$work/state" \
    "$work/$script.live" "$@" \
    >"$work/live.out" 2>&1 || fail "$label: $script $* failed: $(cat "$work/live.out")"
}
logged() { grep -qE "$1" "$work/stub.log"; }

mkdir -p "$scratch/etc/chemarin"
touch "$scratch/writer"
live "first install" postinst configure
logged '^addgroup --system( --quiet)? chemarin$' || fail "first install: no addgroup --system chemarin"
logged "^adduser --system .*--ingroup chemarin .*--no-create-home .*--home $scratch/var/lib/chemarin .*chemarin\$" ||
  fail "first install: no adduser --system for the class account"
logged '^dpkg-statoverride --update --add chemarin chemarin 6755 '"$scratch/writer"'$' ||
  fail "first install: the writer is not made 6755 chemarin:chemarin"
[ "$(stat -c %a "$scratch/var/lib/chemarin/class")" = 2770 ] || fail "class folder mode $(stat -c %a "$scratch/var/lib/chemarin/class")"
logged "^chown 990:990 $scratch/var/lib/chemarin/class\$" || fail "class folder not given to chemarin"

# Accounts from a directory (NSS), an override of the technician's, a folder
# with other modes: an upgrade keeps them all.
chmod 2750 "$scratch/var/lib/chemarin/class"
STUB_GROUP=1 STUB_USER=1 STUB_OVERRIDE=1 live upgrade postinst configure 1.0-1
! logged '^(addgroup|adduser|groupadd|useradd) ' || fail "upgrade: an existing account was made again"
! logged '^dpkg-statoverride --update' || fail "upgrade: the technician's override was replaced"
[ "$(stat -c %a "$scratch/var/lib/chemarin/class")" = 2750 ] || fail "upgrade changed the class folder"
! grep -q 'gpasswd' "$work/live.out" || fail "upgrade from this version warned about pupils in the group"
STUB_GROUP=1 STUB_USER=1 STUB_OVERRIDE=1 live "upgrade from /opt" postinst configure 1.0
grep -q 'gpasswd -d' "$work/live.out" || fail "upgrade from the /opt version: no word about the pupils in the group"

# Purge with results in the class folder: they, the folder and the account stay.
echo results >"$scratch/var/lib/chemarin/class/Results.sum"
echo "[Class]" >"$scratch/etc/chemarin/chemarin.conf"
STUB_GROUP=1 STUB_USER=1 STUB_OVERRIDE=1 live "purge with results" postrm purge
[ -f "$scratch/var/lib/chemarin/class/Results.sum" ] || fail "purge deleted the results"
! logged '^(deluser|delgroup) ' || fail "purge removed the account that owns the results"
logged "^dpkg-statoverride --remove $scratch/writer\$" || fail "purge left the override"
[ ! -e "$scratch/etc/chemarin" ] || fail "purge left the configuration"
# Purge once the results are saved and gone: the folder and the account go.
rm "$scratch/var/lib/chemarin/class/Results.sum"
STUB_GROUP=1 STUB_USER=1 live "purge" postrm purge
[ ! -e "$scratch/var/lib/chemarin" ] || fail "purge left the empty class folder"
logged '^deluser --system( --quiet)? chemarin$' || fail "purge: no deluser --system chemarin"
logged '^delgroup --system( --quiet)? chemarin$' || fail "purge: no delgroup --system chemarin"
! logged '^dpkg-statoverride --remove' || fail "purge removed an override that was not there"
# Accounts that do not exist are not deleted; removal alone deletes nothing.
live "purge without accounts" postrm purge
! logged '^(deluser|delgroup) ' || fail "purge deleted accounts that do not exist"
mkdir -p "$scratch/var/lib/chemarin/class"
STUB_GROUP=1 STUB_USER=1 STUB_OVERRIDE=1 live "remove" postrm remove
! logged '^(dpkg-statoverride --remove|deluser|delgroup) ' || fail "remove (not purge) undid the setup"
[ -d "$scratch/var/lib/chemarin/class" ] || fail "remove deleted the class folder"

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the install into a temporary root is left out"
  [ "$failed" -eq 0 ] && exit 77
  exit 1
fi

# ---- dpkg into a temporary root ---------------------------------------------
# An empty root with a dpkg database and the account files a Debian root has.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
echo 'root:x:0:0:root:/root:/bin/sh' >"$root/etc/passwd"
echo 'root:*:19000:0:99999:7:::' >"$root/etc/shadow"
echo 'root:x:0:' >"$root/etc/group"
echo 'root:*::' >"$root/etc/gshadow"
# The libraries come from this machine (checked above), not from the empty root;
# the maintainer scripts run outside it, as DPKG_ROOT tells them.
in_root() { dpkg --root="$root" --force-depends --force-script-chrootless "$@" >>"$work/dpkg.log" 2>&1; }
in_root -i "$deb" || { cat "$work/dpkg.log"; fail "dpkg -i into a temporary root"; }
uid="$(grep '^chemarin:' "$root/etc/passwd" | cut -d: -f3)"
gid="$(grep '^chemarin:' "$root/etc/group" | cut -d: -f3)"
[ -n "$uid" ] && [ -n "$gid" ] || fail "no user and group chemarin in the root"
grep -q "^chemarin:[^:]*:$uid:$gid:[^:]*:/var/lib/chemarin:/usr/sbin/nologin\$" "$root/etc/passwd" ||
  fail "account chemarin: $(grep '^chemarin:' "$root/etc/passwd")"
class="$root/var/lib/chemarin/class"
[ "$(stat -c %a "$class")" = 2770 ] || fail "class folder mode $(stat -c %a "$class"), not 2770"
[ "$(stat -c %u:%g "$class")" = "$uid:$gid" ] || fail "class folder owner $(stat -c %u:%g "$class")"
for f in usr/bin/Chemarin usr/bin/chemarin-results usr/share/chemarin/DATA.elm etc/chemarin/chemarin.conf; do
  [ "$(stat -c %u:%g "$root/$f")" = 0:0 ] || fail "$f does not belong to root"
done
if [ "$has_writer" = 1 ]; then
  writer="$root/usr/libexec/chemarin/chemarin-journal"
  [ "$(stat -c %a:%u:%g "$writer")" = "6755:$uid:$gid" ] ||
    fail "writer is $(stat -c %a:%u:%g "$writer"), not 6755 chemarin:chemarin"
fi
got="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/Chemarin" --version)" ||
  fail "Chemarin --version failed"
[ "$got" = "Chemarin $upstream" ] || fail "Chemarin --version said: $got"
"$root/usr/bin/chemarin-results" --version | grep -qx "chemarin-results $upstream" ||
  fail "chemarin-results --version"

# An upgrade keeps the account and the class folder; removal and purge leave results.
echo results >"$class/Results.sum"
in_root -i "$deb" || fail "reinstall"
[ "$(grep -c '^chemarin:' "$root/etc/passwd")" = 1 ] || fail "reinstall made a second account"
[ "$(stat -c %a "$class")" = 2770 ] || fail "reinstall changed the class folder"
in_root -r chemarin || fail "dpkg -r"
[ ! -e "$root/usr/bin/Chemarin" ] || fail "removal left the program"
[ -f "$root/etc/chemarin/chemarin.conf" ] || fail "removal deleted the conffile"
in_root -P chemarin || fail "dpkg -P"
[ -f "$class/Results.sum" ] || fail "purge deleted the results"
[ ! -e "$root/etc/chemarin" ] || fail "purge left /etc/chemarin"
grep -q '^chemarin:' "$root/etc/passwd" || fail "purge removed the account that owns the results"
# Once the results are gone, a purge removes the folder and the account.
in_root -i "$deb" || fail "install after purge"
rm "$class/Results.sum"
in_root -P chemarin || fail "second dpkg -P"
[ ! -e "$root/var/lib/chemarin" ] || fail "purge left the empty class folder"
! grep -q '^chemarin:' "$root/etc/passwd" "$root/etc/group" || fail "purge left the account"

if [ "$failed" -eq 0 ]; then echo "package checks passed"; fi
exit "$failed"
