#!/usr/bin/env bash
# Makes the selection window's background tile: a light cream paper texture,
# 205 x 190 px, 24-bit, averaging RGB(255,245,225) with every pixel inside
# RGB(247,235,206)..RGB(255,255,247). Needs ImageMagick 6 (convert).
# Usage: scripts/make_paper_tile.sh [output.png]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/resources/pictures/paper_tile.png}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Grain: fine noise plus a softer cloudiness, as grey levels 0..1.
convert -size 205x190 xc:gray50 -seed 2009 -attenuate 1.0 +noise Uniform \
    -colorspace Gray -blur 0x0.7 "$work/fine.png"
convert -size 205x190 xc:gray50 -seed 1959 -attenuate 1.0 +noise Uniform \
    -colorspace Gray -blur 0x6 -auto-level "$work/cloud.png"
convert "$work/fine.png" "$work/cloud.png" -compose Blend -define compose:args=55 \
    -composite -auto-level "$work/grain.png"

# Centre the grain on zero so the channel means land on the target colour.
mean="$(convert "$work/grain.png" -format '%[fx:mean]' info:)"

# Red stays at 255; green and blue darken together where the paper is denser.
convert "$work/grain.png" \
    \( -clone 0 -fx "1.0" \) \
    \( -clone 0 -fx "min(255,max(235,245.5+15*(u-$mean)))/255" \) \
    \( -clone 0 -fx "min(247,max(206,225.5+32*(u-$mean)))/255" \) \
    -delete 0 -combine -depth 8 -type TrueColor -define png:color-type=2 \
    -strip "$out"

convert "$out" -format 'paper tile %wx%h, mean RGB(%[fx:255*mean.r],%[fx:255*mean.g],%[fx:255*mean.b]), min RGB(%[fx:255*minima.r],%[fx:255*minima.g],%[fx:255*minima.b]), max RGB(%[fx:255*maxima.r],%[fx:255*maxima.g],%[fx:255*maxima.b])\n' info:
