#!/usr/bin/env bash
# Draws the toolbar bitmaps and the application icon. The committed files are
# what the program uses; run this only to redraw them. ImageMagick draws the
# toolbar and the small icon sizes, rsvg-convert renders icons/orvane.svg.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
# Only these tools; the build itself needs none of them.
orvane_packages=(imagemagick librsvg2-bin fonts-dejavu-core)
orvane_install_missing
# The drawings are written where the build takes them from.
cd "$orvane_root/res"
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

# The same four images drawn again at twice the size, for screens of two
# device pixels per pixel: finer text, curves and slopes, not a blown-up copy.
# The frame keeps its dots two pixels square so that it weighs what it does
# at 1x.
dots=""
for i in $(seq 2 4 54); do
    dots+="rectangle $i,2 $((i + 1)),3 rectangle $i,54 $((i + 1)),55 "
    dots+="rectangle 2,$i 3,$((i + 1)) rectangle 54,$i 55,$((i + 1)) "
done
outline=""
for dx in -2 -1 0 1 2; do
    for dy in -2 -1 0 1 2; do
        outline+="text $((185 + dx)),$((50 + dy)) '?' "
    done
done
"$convert" -size 232x58 xc:'#C0C0C0' +antialias \
    -stroke none -fill '#808080' -draw "$dots" \
    -fill '#800000' -font "$font" -pointsize 20 \
    -draw "text 11,22 'Pdf'" \
    -fill '#000000' \
    -draw "polygon 18,26 20,26 34,41 32,41" -draw "polygon 38,26 36,26 22,41 24,41" \
    -fill '#C0C0C0' -draw "rectangle 27,33 28,34" \
    -stroke '#0000FF' -strokewidth 2 -fill none \
    -draw "circle 20.5,46.5 20.5,41" -draw "circle 35.5,46.5 35.5,41" \
    -stroke none -fill '#800000' \
    -draw "polygon 99,12 99,45 74,28.5" \
    -draw "polygon 133,12 133,45 158,28.5" \
    -pointsize 52 -fill '#000000' -draw "$outline" \
    -fill '#FFFF00' -draw "text 185,50 '?'" \
    +dither -remap "$work/palette.png" \
    -define png:exclude-chunks=date,time PNG8:toolbar@2x.png

# The application icon: a page with a folded corner, "Pdf" and a pair of
# scissors. From 64 pixels up it is icons/orvane.svg. Below that a scaled
# drawing blurs, so each size is drawn for its own grid: 48 as vectors on
# whole pixels, 32 and smaller pixel by pixel.
for size in 64 128 256; do
    rsvg-convert -w "$size" -h "$size" icons/orvane.svg -o "icons/orvane-$size.png"
done

rsvg-convert -o icons/orvane-48.png <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <path d="M6,2 H34 L42,10 V46 H6 Z" fill="#ffffff" stroke="#202020" stroke-width="2"/>
  <path d="M34,2 V10 H42 Z" fill="#c8c8c8" stroke="#202020" stroke-width="2"
        stroke-linejoin="round"/>
  <g fill="#800000" fill-rule="evenodd">
    <path d="M10,10 H14 A5,5 0 0 1 14,20 H13 V24 H10 Z M13,13 V17 H14 A2,2 0 0 0 14,13 Z"/>
    <path d="M27,10 H30 V24 H26 A5,5 0 0 1 26,14 H27 Z M27,17 H26 A2,2 0 0 0 26,21 H27 Z"/>
    <path d="M33,24 V14 A4,4 0 0 1 37,10 H39 V13 H37 A1,1 0 0 0 36,14 V15 H39 V18 H36 V24 Z
             M32,15 H33 V18 H32 Z"/>
  </g>
  <g fill="#404040">
    <path d="M15,26 L25,32 L28,36 L26,38 L22,34 Z"/>
    <path d="M33,26 L23,32 L20,36 L22,38 L26,34 Z"/>
  </g>
  <g fill="none" stroke="#0000ff" stroke-width="2">
    <circle cx="19" cy="40" r="3"/>
    <circle cx="29" cy="40" r="3"/>
  </g>
  <rect x="23" y="32" width="2" height="2" fill="#c0c0c0"/>
</svg>
SVG

# A pixel map, one character a pixel, read from standard input and written
# as a PNG: . clear, K outline, W page, G folded corner, R letters,
# S blades, L pivot, B handles.
pixels() {
    local size=$1 out=$2
    {
        printf '/* XPM */\nstatic char *icon[] = {\n"%d %d 8 1",\n' "$size" "$size"
        printf '"%s",\n' '. c None' 'K c #202020' 'W c #FFFFFF' 'G c #C8C8C8' \
            'R c #800000' 'S c #404040' 'L c #C0C0C0' 'B c #0000FF'
        sed '$!s/.*/"&",/; $s/.*/"&"/'
        printf '};\n'
    } >"$work/icon$size.xpm"
    "$convert" "$work/icon$size.xpm" -define png:exclude-chunks=date,time "PNG32:$out"
}

pixels 16 icons/orvane-16.png <<'MAP'
.KKKKKKKKKKK....
.KWWWWWWWWWKK...
.KWWWWWWWWWKGK..
.KWWWWWWWWWKKKK.
.KWRRRWWWRWWRWK.
.KWRWRWWWRWRWWK.
.KWRRRWRRRWRRWK.
.KWRWWWRWRWRWWK.
.KWRWWWRRRWRWWK.
.KWWWWWWWWWWWWK.
.KWWWSWWWWSWWWK.
.KWWWWSWWSWWWWK.
.KWWBBWSSWBBWWK.
.KWBWWBSSBWWBWK.
.KWWBBWWWWBBWWK.
.KKKKKKKKKKKKKK.
MAP

pixels 22 icons/orvane-22.png <<'MAP'
.KKKKKKKKKKKKKKKKK....
.KWWWWWWWWWWWWWWWKK...
.KWWWWWWWWWWWWWWWKGK..
.KWWWWWWWWWWWWWWWKKKK.
.KWWWWWWWWWWWWWWWWWWK.
.KWRRRRWWWWWRRWWRRRWK.
.KWRRWRRWWWWRRWRRWWWK.
.KWRRWRRWWRRRRWRRRRWK.
.KWRRRRWWRRWRRWRRWWWK.
.KWRRWWWWRRWRRWRRWWWK.
.KWRRWWWWRRWRRWRRWWWK.
.KWRRWWWWWRRRRWRRWWWK.
.KWWWWWWWWWWWWWWWWWWK.
.KWWWWWSWWWWWWSWWWWWK.
.KWWWWWWSWWWWSWWWWWWK.
.KWWWWWWWSWWSWWWWWWWK.
.KWWWWWWWWSSWWWWWWWWK.
.KWWWWWWWWSSWWWWWWWWK.
.KWWWWBBBSWWSBBBWWWWK.
.KWWWBBWBBWWBBWBBWWWK.
.KWWWWBBBWWWWBBBWWWWK.
.KKKKKKKKKKKKKKKKKKKK.
MAP

pixels 24 icons/orvane-24.png <<'MAP'
........................
..KKKKKKKKKKKKKKKKK.....
..KWWWWWWWWWWWWWWWKK....
..KWWWWWWWWWWWWWWWKGK...
..KWWWWWWWWWWWWWWWKKKK..
..KWWWWWWWWWWWWWWWWWWK..
..KWRRRRWWWWWRRWWRRRWK..
..KWRRWRRWWWWRRWRRWWWK..
..KWRRWRRWWRRRRWRRRRWK..
..KWRRRRWWRRWRRWRRWWWK..
..KWRRWWWWRRWRRWRRWWWK..
..KWRRWWWWRRWRRWRRWWWK..
..KWRRWWWWWRRRRWRRWWWK..
..KWWWWWWWWWWWWWWWWWWK..
..KWWWWWSWWWWWWSWWWWWK..
..KWWWWWWSWWWWSWWWWWWK..
..KWWWWWWWSWWSWWWWWWWK..
..KWWWWWWWWSSWWWWWWWWK..
..KWWWWWWWWSSWWWWWWWWK..
..KWWWWBBBSWWSBBBWWWWK..
..KWWWBBWBBWWBBWBBWWWK..
..KWWWWBBBWWWWBBBWWWWK..
..KKKKKKKKKKKKKKKKKKKK..
........................
MAP

pixels 32 icons/orvane-32.png <<'MAP'
................................
....KKKKKKKKKKKKKKKKKKK.........
....KWWWWWWWWWWWWWWWWWKK........
....KWWWWWWWWWWWWWWWWWKGK.......
....KWWWWWWWWWWWWWWWWWKGGK......
....KWWWWWWWWWWWWWWWWWKGGGK.....
....KWWWWWWWWWWWWWWWWWKKKKKK....
....KWWWWWWWWWWWWWWWWWWWWWWK....
....KWWRRRRRWWWWWWRRWWWRRRWK....
....KWWRRWWRRWWWWWRRWWRRWWWK....
....KWWRRWWRRWWWWWRRWWRRWWWK....
....KWWRRWWRRWWWWWRRWRRRRWWK....
....KWWRRRRRWWWRRRRRWWRRWWWK....
....KWWRRWWWWWRRWWRRWWRRWWWK....
....KWWRRWWWWWRRWWRRWWRRWWWK....
....KWWRRWWWWWRRWWRRWWRRWWWK....
....KWWRRWWWWWWRRRRRWWRRWWWK....
....KWWWWWSWWWWWWWWWWSWWWWWK....
....KWWWWWSSWWWWWWWWSSWWWWWK....
....KWWWWWWSSWWWWWWSSWWWWWWK....
....KWWWWWWWSSWWWWSSWWWWWWWK....
....KWWWWWWWWSSWWSSWWWWWWWWK....
....KWWWWWWWWWSSSSWWWWWWWWWK....
....KWWWWWWWWWWLLWWWWWWWWWWK....
....KWWWWWWWWWSSSSWWWWWWWWWK....
....KWWWWBBBBSWWWWSBBBBWWWWK....
....KWWWBBWWBBWWWWBBWWBBWWWK....
....KWWWBBWWBBWWWWBBWWBBWWWK....
....KWWWWBBBBWWWWWWBBBBWWWWK....
....KWWWWWWWWWWWWWWWWWWWWWWK....
....KKKKKKKKKKKKKKKKKKKKKKKK....
................................
MAP
