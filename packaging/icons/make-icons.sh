#!/usr/bin/env bash
# Renders the product mark (tovra.svg) into every icon file the packages and
# the executables need. Run by hand after changing the mark; the outputs are
# committed so that building needs none of these tools.
#
# Needs Debian's librsvg2-bin (rsvg-convert), imagemagick (convert) and
# icnsutils (png2icns):
#   apt-get install librsvg2-bin imagemagick icnsutils
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
svg="$here/tovra.svg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick 6 under its versioned name first, so a wrapper earlier on PATH
# cannot change what the ICO writer sees.
convert=$(command -v convert-im6.q16 || command -v convert)

render() {  # size, output
  rsvg-convert --width "$1" --height "$2" --format png --output "$3" "$svg"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$size" "$work/$size.png"
done

# The hicolor sizes installed on Linux; 16 to 64 are also the sizes
# embedded into the executable as its default window icon.
for size in 16 24 32 48 64 128; do
  cp "$work/$size.png" "$here/${size}x${size}.png"
done
cp "$work/256.png" "$here/128x128@2x.png"

# Windows icon group: six images, 32 bits each (the 256 one PNG-compressed,
# as Windows expects for that size).
"$convert" "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
  "$work/256.png" -define icon:png-compression=off \
  -type TrueColorAlpha -depth 8 "$here/icon.ico"

png2icns "$here/icon.icns" "$work/16.png" "$work/32.png" "$work/48.png" \
  "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null

ls -l "$here"/*.png "$here/icon.ico" "$here/icon.icns"
