#!/usr/bin/env bash
# Draws the program's own pictures with ImageMagick: the program icon, the About emblem and the OK glyph.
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

# About emblem: the disc beside a small note, 62 x 52, at most 256 colours.
convert -size 62x52 xc:none \
  \( icons/vivarido-256.png -resize 46x46 \) -geometry +2+3 -composite \
  -fill '#0f7d72' -draw 'rectangle 55,8 57,36' -draw 'ellipse 52,37 5,4 0,360' \
  -draw 'polygon 57,8 61,12 61,17 57,13' \
  -colors 256 PNG8:pictures/about-emblem.png

# OK glyph: a green check mark.
convert -size 18x18 xc:none -fill none -stroke '#1f8a2e' -strokewidth 3 \
  -draw 'polyline 3,9 7,14 15,4' pictures/ok-glyph.png

# Pixels only: no gamma, chromaticity, background, time or text chunks. The program decodes its pictures as
# sRGB without colour conversion (as Qt shows them), and a new run changes no file whose pictures are the same.
for picture in icons/*.png pictures/*.png; do
  convert "$picture" -define png:exclude-chunks=gAMA,cHRM,bKGD,tIME,tEXt,zTXt,date "$picture"
done
