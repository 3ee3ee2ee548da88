#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CHEMARIN_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
exec "$build/bin/chemarin"
