#!/bin/sh
# Renders the application icon assets/icons/app.svg into the fixed PNG sizes
# that desktops and file managers look up in the hicolor theme, and writes them
# to assets/app-icon/app-SIZE.png. The PNGs are committed; run this again after
# changing app.svg. Needs rsvg-convert (Debian: librsvg2-bin).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/assets/app-icon"
mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" -o "$out/app-$size.png" "$here/assets/icons/app.svg"
done
echo "icons written to $out"
