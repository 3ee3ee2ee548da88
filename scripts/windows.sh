#!/usr/bin/env bash
# The Windows build: cross-compiled here with MinGW-w64 against the project's
# Qt SDK, packed as a ready program folder and a zip for school computers.
#   bash scripts/windows.sh          build-windows/ and Chemarin-<version>-windows-x64.zip
#   bash scripts/windows.sh --test   the same, then the tests under wine on a virtual screen
# Installs the Debian packages it needs (root or sudo), and needs no network
# beyond them: the SDK comes from ../shared/toolchains/ beside the project,
# else it is built from Debian's sources (about an hour).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CHEMARIN_WINDOWS_BUILD_DIR:-$here/build-windows}"
sdk_parent="${CHEMARIN_WINDOWS_SDK_DIR:-$here/build-windows-sdk}"
toolchains="$here/../shared/toolchains"
sdk_archive="$toolchains/chemarin-mingw-sdk-qt6.4.2.tar.xz"
run_tests=0
[ "${1:-}" = --test ] && run_tests=1
started=$SECONDS
say() { echo "windows.sh: $*"; }

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64 binutils-mingw-w64-x86-64
  cmake ninja-build pkg-config qt6-base-dev-tools qt6-translations-l10n fp-utils imagemagick
  zip xz-utils
)
((run_tests)) && packages+=(wine wine64 xvfb xdotool x11-xkb-utils fonts-liberation2 fonts-dejavu-core python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  say "installing ${missing[*]}"
  $sudo apt-get update -qq -o DPkg::Lock::Timeout=600
  # Another apt run (a parallel set-up) may hold the lock for a while.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=600 "${missing[@]}" && break
    ((attempt < 10)) || exit 1
    sleep 15
  done
fi

# Qt's translation must come from the same Qt version as the SDK (6.4).
qm_version=$(dpkg-query -W -f='${Version}' qt6-translations-l10n)
case "$qm_version" in
  6.4.*) ;;
  *) say "qt6-translations-l10n $qm_version is not Qt 6.4: qtbase_uk.qm may not match" >&2 ;;
esac

sdk="$sdk_parent/chemarin-mingw-sdk"
if [ ! -f "$sdk/mingw64-toolchain.cmake" ]; then
  mkdir -p "$sdk_parent"
  if [ -f "$sdk_archive" ]; then
    if [ -f "$toolchains/SHA256SUMS" ]; then
      (cd "$toolchains" && grep "$(basename "$sdk_archive")" SHA256SUMS | sha256sum -c --quiet -)
    fi
    say "unpacking the SDK"
    tar -xJf "$sdk_archive" -C "$sdk_parent"
  else
    say "no SDK archive in $toolchains: building the SDK from Debian's sources"
    bash "$here/scripts/windows-sdk/build-sdk.sh" "$sdk"
  fi
fi

test_option=OFF
((run_tests)) && test_option=ON
wine_prefix="$build/wine"
export WINEPREFIX="$wine_prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The build runs its tools (the data-file encoder, the administrator hash)
# under wine; they find the SDK's and the compiler's DLLs through WINEPATH.
runtime_dirs=("$sdk/qt6/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
              "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
WINEPATH=""
for d in "${runtime_dirs[@]}"; do WINEPATH+="Z:${d//\//\\};"; done
export WINEPATH
mkdir -p "$build"
if ((run_tests)); then
  # The tests' virtual screen. Xvfb picks a free display number itself (the
  # Linux suite may run its own servers meanwhile); -noreset keeps its keymap
  # when the last client leaves.
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -noreset -screen 0 1280x1024x24 -nolisten tcp \
    > "$build/xvfb.log" 2>&1 &
  xvfb=$!
  read -r -t 30 -u "$display_fd" number || { say "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
fi
cleanup() {
  wineserver -k 2> /dev/null || true
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
if [ ! -d "$wine_prefix/drive_c" ]; then
  say "making the wine prefix"
  wineboot -i < /dev/null > "$build/wineboot.log" 2>&1 || true
fi
# One wine server for the whole run, instead of one started per program (the
# build and CTest run programs through cmake/wine-run.sh).
wineserver -p < /dev/null > /dev/null 2>&1 || true

PKG_CONFIG_LIBDIR="$sdk/deps/lib/pkgconfig" cmake -G Ninja -S "$here" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$sdk/mingw64-toolchain.cmake" -DQT_HOST_PATH=/usr \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR="$here/cmake/wine-run.sh" \
  -DCHEMARIN_BUILD_BENCHMARKS=OFF -DCHEMARIN_BUILD_TESTS=$test_option \
  -DCMAKE_INSTALL_PREFIX="$build/install" > "$build/configure.log"
nice cmake --build "$build" -j "$(nproc)"

# The program folder: everything a school computer needs, nothing else.
version=$(sed -n 's/.*version = "\(.*\)";/\1/p' "$build/generated/buildconfig.h")
name="Chemarin-$version-windows-x64"
folder="$build/$name"
rm -rf "$folder" "$build/install"
cmake --install "$build" --prefix "$folder" > /dev/null
x86_64-w64-mingw32-strip --strip-unneeded "$folder"/*.exe
for f in Chemarin.exe chemarin-results.exe DATA.elm Chemarin.chm puple.chm qt.conf Qt6Core.dll \
         platforms/qwindows.dll translations/qtbase_uk.qm libstdc++-6.dll; do
  [ -s "$folder/$f" ] || { say "the program folder lacks $f" >&2; exit 1; }
done
rm -f "$here/$name.zip"
(cd "$build" && zip -qr9 "$here/$name.zip" "$name")
say "program folder $folder, archive $here/$name.zip ($((SECONDS - started)) s)"

((run_tests)) || exit 0
status=0
ctest --test-dir "$build" --output-on-failure -j 2 || status=$?
say "tests done ($((SECONDS - started)) s in all)"
exit $status
