#!/usr/bin/env bash
# Draws the toolbar bitmap and the application icon with ImageMagick. The
# committed files are what the program uses; run this only to redraw them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert=/usr/bin/convert
font=DejaVu-Sans-Bold

# The sixteen colours of the classic Windows palette. The light grey
# (#C0C0C0) is the button face, which the toolbar treats as transparent.
"$convert" -size 1x1 \
    xc:'#000000' xc:'#800000' xc:'#008000' xc:'#808000' \
    xc:'#000080' xc:'#800080' xc:'#008080' xc:'#C0C0C0' \
    xc:'#808080' xc:'#FF0000' xc:'#00FF00' xc:'#FFFF00' \
    xc:'#0000FF' xc:'#FF00FF' xc:'#00FFFF' xc:'#FFFFFF' \
    +append "$work/palette.png"

# A dotted frame round the first image: every other pixel of its border.
dots=""
for i in $(seq 1 2 27); do
    dots+="point $i,1 point $i,27 point 1,$i point 27,$i "
done
outline=""
for dx in -1 0 1; do
    for dy in -1 0 1; do
        outline+="text $((93 + dx)),$((25 + dy)) '?' "
    done
done

# Four 29 x 29 images side by side: extract, previous, next, about.
"$convert" -size 116x29 xc:'#C0C0C0' +antialias \
    -fill '#808080' -draw "$dots" \
    -stroke none -fill '#800000' -font "$font" -pointsize 10 \
    -draw "text 6,11 'Pdf'" \
    -stroke '#000000' -strokewidth 1 \
    -draw "line 10,13 16,20" -draw "line 18,13 12,20" \
    -stroke '#0000FF' -fill none \
    -draw "circle 10,23 10,20" -draw "circle 18,23 18,20" \
    -stroke none -fill '#800000' \
    -draw "polygon 49,6 49,22 37,14" \
    -draw "polygon 67,6 67,22 79,14" \
    -pointsize 26 -fill '#000000' -draw "$outline" \
    -fill '#FFFF00' -draw "text 93,25 '?'" \
    +dither -remap "$work/palette.png" -type Palette BMP3:toolbar.bmp

# The application icon: a page with "Pdf" and a pair of scissors.
"$convert" -size 48x48 xc:none \
    -fill '#FFFFFF' -stroke '#000000' -strokewidth 1 \
    -draw "polygon 7,2 33,2 42,11 42,45 7,45 7,2" \
    -fill '#C0C0C0' -draw "polygon 33,2 33,11 42,11" \
    -stroke none -fill '#800000' -font "$font" -pointsize 14 \
    -draw "text 10,22 'Pdf'" \
    -stroke '#404040' -strokewidth 2 \
    -draw "line 17,25 29,37" -draw "line 31,25 19,37" \
    -stroke '#0000FF' -strokewidth 2 -fill none \
    -draw "circle 17,40 17,37" -draw "circle 31,40 31,37" \
    "$work/icon48.png"
"$convert" "$work/icon48.png" -resize 32x32 "$work/icon32.png"
"$convert" "$work/icon48.png" -resize 16x16 "$work/icon16.png"
"$convert" "$work/icon16.png" "$work/icon32.png" "$work/icon48.png" orvane.ico
