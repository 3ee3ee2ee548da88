#!/usr/bin/env bash
# Draws the program icon: a periodic-table cell with "Ch" on the blue-to-green gradient.
set -euo pipefail
out="${1:-$(dirname "$0")/../resources/desktop/chemarin.png}"
convert -size 128x128 gradient:'rgb(0,100,255)-rgb(0,255,100)' \
  -fill none -stroke white -strokewidth 6 -draw "roundrectangle 8,8 119,119 14,14" \
  -stroke none -fill white -font Liberation-Serif-Bold -pointsize 64 -gravity center -annotate +0+6 'Ch' \
  -fill 'rgb(255,255,0)' -font Liberation-Sans-Bold -pointsize 18 -gravity northwest -annotate +16+14 '118' \
  "$out"
