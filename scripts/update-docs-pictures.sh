#!/usr/bin/env bash
# Runs the end-to-end tests and copies the pictures they take of the windows
# into docs/, for the README; the pupil's windows as the composited desktop shows them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CHEMARIN_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
rm -rf "$build/e2e-screens"
(cd "$build" && ctest -L e2e --output-on-failure)
shots="$build/e2e-screens"
pick() { ls "$shots"/$1 | head -n 1; }
mkdir -p "$here/docs"
convert "$(pick 'pupil_composited-*-sign-in-dialog.png')" "$here/docs/sign-in.png"
convert "$(pick 'pupil_composited-*-mid-test.png')" -resize 1024x "$here/docs/test-window.png"
convert "$(pick 'administrator-*-selection-window.png')" "$here/docs/selection-window.png"
convert "$(pick 'administrator-*-viewer.png')" -resize 1024x "$here/docs/results-viewer.png"
echo "Pictures updated in docs/"
