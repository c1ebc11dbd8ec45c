#!/bin/sh
# Renders assets/icons/*.svg into contact sheets for viewing.
#   tools/render_icons.sh [OUTDIR]      (default: /tmp/tsw-icon-sheets)
# Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick (montage, convert).
# Writes, for each of 16 and 48 pixels: sheet-SIZE-grey.png and sheet-SIZE-white.png,
# plus sheet-16-grey-x4.png, the 16 pixel sheet enlarged four times without smoothing.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
icons="$here/assets/icons"
out=${1:-/tmp/tsw-icon-sheets}
mkdir -p "$out/png"
for size in 16 48; do
    mkdir -p "$out/png/$size"
    for svg in "$icons"/*.svg; do
        name=$(basename "$svg" .svg)
        rsvg-convert -w "$size" -h "$size" -o "$out/png/$size/$name.png" "$svg"
    done
    for bg in '#d4d4d4:grey' '#ffffff:white'; do
        colour=${bg%%:*}
        label=${bg##*:}
        montage "$out"/png/$size/*.png -background "$colour" -tile 11x \
            -geometry "${size}x${size}+4+4" "$out/sheet-$size-$label.png"
    done
done
convert "$out/sheet-16-grey.png" -filter point -resize 400% "$out/sheet-16-grey-x4.png"
convert "$out/sheet-16-white.png" -filter point -resize 400% "$out/sheet-16-white-x4.png"
echo "sheets written to $out"
