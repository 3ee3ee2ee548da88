#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, then configures and builds.
# Safe to run again: it installs nothing that is there and rebuilds only what changed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CHEMARIN_BUILD_DIR:-$here/build}"

# What building the program needs; what running it needs is in
# packaging/runtime-packages.txt. `setup.sh --program-only` stops there and
# makes the program-only build in build-program/ (no tests, no benchmarks).
program_packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev
  qt6-base-dev qt6-base-dev-tools libsodium-dev libchm-dev fp-utils libxcb1-dev
  libxkbcommon-dev libxkbcommon-x11-dev
)
# What the tests, the benchmarks and the headless run need besides.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libchm-bin
  xvfb xdotool x11vnc x11-utils imagemagick poppler-utils
  at-spi2-core python3-pyatspi dbus-x11 libxcb-cursor0 openbox
  desktop-file-utils appstream man-db file iproute2
  picom weston qt6-wayland python3-xlib stress-ng clang-format lintian
)
program_only=0
[ "${1:-}" = --program-only ] && program_only=1
packages=("${program_packages[@]}")
((program_only)) || packages+=("${test_packages[@]}")
mapfile -t runtime < <(grep -o '^[a-z0-9.+-]*' "$here/packaging/runtime-packages.txt" | grep .)
packages+=("${runtime[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    # Only an account that may administer the machine can install packages;
    # anyone else gets the command to hand to whoever can.
    if ! command -v sudo >/dev/null || ! { sudo -n true 2>/dev/null || id -nG | grep -qwE 'sudo|admin'; }; then
      echo "This account cannot install packages. Ask the machine's administrator to run" >&2
      echo "  bash scripts/setup.sh" >&2
      echo "as root, or to install these Debian packages:" >&2
      echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((program_only)); then
  cmake --preset program -S "$here"
  cmake --build --preset program
  exit 0
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)"
