#!/usr/bin/env bash
# Draws the sign-in dialog's pictures with ImageMagick: the tall banner (258 x 910)
# beside the fields, a blue-to-green gradient with element symbols in tiles, and the
# help button's 16 x 16 question-mark icon. Run again after changing it; the PNGs
# are committed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/resources/pictures"
font=/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf
mkdir -p "$out"

draw=()
symbols=(H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca)
numbers=(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20)
y=40
for i in "${!symbols[@]}"; do
  x=$(( i % 2 == 0 ? 34 : 134 ))
  draw+=(-fill 'rgba(255,255,255,0.25)' -stroke white -strokewidth 2
         -draw "roundrectangle $x,$y $((x + 90)),$((y + 78)) 8,8")
  draw+=(-stroke none -fill white -pointsize 14 -annotate "+$((x + 6))+$((y + 17))" "${numbers[$i]}")
  draw+=(-pointsize 40 -annotate "+$((x + 20))+$((y + 62))" "${symbols[$i]}")
  if (( i % 2 == 1 )); then y=$((y + 86)); fi
done

convert -size 258x910 gradient:'rgb(0,100,255)-rgb(0,255,140)' -font "$font" "${draw[@]}" \
  -strip "PNG24:$out/banner.png"

convert -size 16x16 xc:none -fill 'rgb(0,90,200)' -draw 'circle 7.5,7.5 7.5,0.5' \
  -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+1 '?' \
  -strip "PNG32:$out/signin_help.png"
