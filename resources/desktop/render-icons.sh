#!/bin/sh
# Renders the theme icons from fotrina.svg (ImageMagick). The PNGs are kept
# in the repository, so a build needs no SVG renderer; run this after
# changing the drawing.
set -e
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  convert -background none -density $((96 * size / 256 * 4)) fotrina.svg \
    -resize "${size}x${size}" -define png:color-type=6 -depth 8 "icons/fotrina-$size.png"
done
