#!/usr/bin/env bash
# Draws the main window's start-up picture (640 x 580, JPEG): a night sky
# with a low sun at the top right, hills, the program's name and a hint.
# Everything sits inside the box's drawing area (634 x 573): the last few
# pixels at the right and bottom edge are not seen. Needs ImageMagick and
# the DejaVu fonts. Run from the repository root:
#   bash resources/source/startup-picture.sh resources/startup.jpg
set -euo pipefail
out=${1:-startup.jpg}
fonts=/usr/share/fonts/truetype/dejavu
convert -size 640x580 radial-gradient:'#6f86a6'-'#0d1b3a' \
  -fill '#f2c14e' -draw 'circle 556,78 556,124' \
  -fill '#1f3b2d' -draw 'polygon 0,420 120,330 230,420 330,300 470,430 560,360 640,420 640,580 0,580' \
  -fill '#2e5e3a' -draw 'polygon 0,480 160,400 300,480 420,420 640,500 640,580 0,580' \
  -fill white -font "$fonts/DejaVuSerif-BoldItalic.ttf" -pointsize 64 \
  -gravity north -annotate +0+150 'Fotrina' \
  -fill '#e6e9f0' -font "$fonts/DejaVuSans.ttf" -pointsize 19 \
  -annotate +0+238 'Image Browser  ·  Viewer  ·  SlideShow' \
  -fill '#e6e9f0' -pointsize 15 -gravity south \
  -annotate +0+32 'Choose a folder on the left, then click a file name' \
  -quality 85 -strip "$out"
