#!/usr/bin/env bash
# Sets up, builds and starts the program. Without a display it starts the
# program on a virtual X server and shares that screen over VNC on 127.0.0.1.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CHEMARIN_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
program="$build/bin/Chemarin"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

# A free display number: no X socket and no lock file for it.
n=50
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
port=$((5900 + n))
echo "No display here: starting Chemarin on a virtual screen :$n shared by VNC on 127.0.0.1:$port only."

Xvfb ":$n" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
vnc=""
cleanup() { [ -n "$vnc" ] && kill "$vnc" 2>/dev/null; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

x11vnc -display ":$n" -localhost -rfbport "$port" -forever -shared -nopw -quiet >/dev/null 2>&1 &
vnc=$!
echo "Connect with a VNC viewer to 127.0.0.1:$port (from another machine: ssh -L $port:127.0.0.1:$port this-host, then 127.0.0.1:$port)."
DISPLAY=":$n" "$program"
