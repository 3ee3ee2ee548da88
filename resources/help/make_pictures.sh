#!/usr/bin/env bash
# Draws the pictures of the help pages with ImageMagick. The PNG files are committed;
# run this again only to change them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sans=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
serif=/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf

# The grade indicator: a yellow bar, the grade in blue, the share of correct answers
# inverted (5 of 8 correct gives 7.5, rounded to the even 8).
convert -size 360x24 xc:'rgb(255,255,0)' \
    -font "$sans" -pointsize 14 -fill 'rgb(0,0,255)' -gravity center -annotate +0+0 'Оцінка 8' \
    -gravity northwest -region 225x24+0+0 -negate +region \
    -bordercolor 'rgb(128,128,128)' -border 2 \
    -strip "$here/chemarin/indykator.png"

# The keyboard language indicator in its two states, on the blue of the window's top.
for lang in UK EN; do
    convert -size 64x40 xc:'rgb(0,100,255)' \
        -font "$serif" -pointsize 22 -gravity center \
        -fill black -annotate +3+3 "$lang" -fill white -annotate +0+0 "$lang" \
        -strip "/tmp/mova_$lang.png"
done
convert /tmp/mova_UK.png /tmp/mova_EN.png -background white -splice 12x0 +append -chop 12x0 \
    -strip "$here/puple/mova.png"
rm -f /tmp/mova_UK.png /tmp/mova_EN.png
