#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, then configures and builds.
# Safe to run again: it installs nothing that is there and rebuilds only what changed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CHEMARIN_BUILD_DIR:-$here/build}"

# What building and testing need; what running needs is in packaging/runtime-packages.txt.
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev libchm-dev libchm-bin fp-utils
  xvfb xdotool x11vnc x11-utils imagemagick poppler-utils
  at-spi2-core python3-pyatspi dbus-x11 libxcb-cursor0 openbox
  desktop-file-utils appstream man-db file dpkg-dev
)
mapfile -t runtime < <(grep -o '^[a-z0-9.+-]*' "$here/packaging/runtime-packages.txt" | grep .)
packages+=("${runtime[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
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
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)"
