#!/usr/bin/env bash
# Draws the program's own pictures with ImageMagick: the program icon, the About emblem and the OK glyph,
# the last two also at 1.5 and 2 times their size ("@1.5x", "@2x") for high-density screens.
# The PNGs are kept in the repository; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

# Program icon: a teal disc with a warm play mark and two sound waves (rings cut to a wedge).
convert -size 256x256 xc:none \
  -fill '#0f7d72' -draw 'circle 128,128 128,10' \
  -fill '#18a597' -draw 'circle 128,128 128,26' \
  -fill '#ffd166' -draw 'polygon 70,80 70,176 146,128' \
  \( -size 256x256 xc:none -fill none -stroke '#fff4d6' -strokewidth 12 \
     -draw 'circle 146,128 180,128' -draw 'circle 146,128 206,128' \
     \( -size 256x256 xc:none -fill white -draw 'polygon 146,128 256,30 256,226' \) \
     -compose DstIn -composite \) \
  -compose Over -composite -depth 8 icons/vivarido-256.png
for size in 48 64; do
  convert icons/vivarido-256.png -filter Lanczos -resize "${size}x${size}" -depth 8 "icons/vivarido-${size}.png"
done

# The larger copies are drawn from the same shapes, not enlarged. ImageMagick puts pixel centres on whole
# coordinates, so a point p of the 1x drawing lies at (p + 0.5) * scale - 0.5; a length is scale times longer.
at() { awk -v s="$scale" -v p="$1" 'BEGIN { printf "%g", (p + 0.5) * s - 0.5 }'; }
times() { awk -v s="$scale" -v n="$1" 'BEGIN { printf "%g", n * s }'; }
# A rectangle's corners name its first and last pixel.
last() { awk -v s="$scale" -v p="$1" 'BEGIN { printf "%g", (p + 1) * s - 1 }'; }

for variant in 1: 1.5:@1.5x 2:@2x; do
  scale=${variant%%:*} suffix=${variant#*:}

  # About emblem: the disc beside a small note, 62 x 52, at most 256 colours.
  disc=$(times 46)
  convert -size "$(times 62)x$(times 52)" xc:none \
    \( icons/vivarido-256.png -resize "${disc}x${disc}" \) -geometry "+$(times 2)+$(times 3)" -composite \
    -fill '#0f7d72' -draw "rectangle $(times 55),$(times 8) $(last 57),$(last 36)" \
    -draw "ellipse $(at 52),$(at 37) $(times 5),$(times 4) 0,360" \
    -draw "polygon $(at 57),$(at 8) $(at 61),$(at 12) $(at 61),$(at 17) $(at 57),$(at 13)" \
    -colors 256 "PNG8:pictures/about-emblem${suffix}.png"

  # OK glyph: a green check mark.
  convert -size "$(times 18)x$(times 18)" xc:none -fill none -stroke '#1f8a2e' -strokewidth "$(times 3)" \
    -draw "polyline $(at 3),$(at 9) $(at 7),$(at 14) $(at 15),$(at 4)" "pictures/ok-glyph${suffix}.png"
done

# Pixels only: no gamma, chromaticity, background, time or text chunks. The program decodes its pictures as
# sRGB without colour conversion (as Qt shows them), and a new run changes no file whose pictures are the same.
for picture in icons/*.png pictures/*.png; do
  convert "$picture" -define png:exclude-chunks=gAMA,cHRM,bKGD,tIME,tEXt,zTXt,date "$picture"
done
