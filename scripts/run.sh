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
secret="$(mktemp -d)"
cleanup() {
  [ -n "$vnc" ] && kill "$vnc" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$secret"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

# A fresh password for every run: the port is on loopback, but every other
# account on this machine can reach loopback too. It goes to x11vnc in a
# file of this account only, never on a command line, which other accounts see.
password="$(head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-8)"  # VNC uses 8
printf '%s\n' "$password" >"$secret/passwd"
x11vnc -display ":$n" -localhost -rfbport "$port" -passwdfile "$secret/passwd" -forever -shared -quiet >/dev/null 2>&1 &
vnc=$!
echo "Connect with a VNC viewer to 127.0.0.1:$port, password $password (valid for this run only)."
echo "From another machine: ssh -L $port:127.0.0.1:$port this-host, then 127.0.0.1:$port."
DISPLAY=":$n" "$program"
