#!/bin/sh
# Makes the hicolor PNG icons from the program's SVG icon. Run once after changing the SVG and
# commit the result; the build itself needs no SVG converter. Needs rsvg-convert (librsvg2-bin).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
svg="$here/../../src/ui/icons/svg/quorvex.svg"
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$here/hicolor/${size}x${size}/apps/quorvex.png"
done
