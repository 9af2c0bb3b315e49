#!/usr/bin/env bash
# Rebuilds every bitmap in assets/ (frame.bmp, clock.ico, *-NN.png) from its SVG source.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"

need() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "build.sh: '$1' not found; install the Debian package '$2'" >&2
        exit 1
    fi
}
need rsvg-convert librsvg2-bin
need convert imagemagick

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# No timestamps in PNG output, so a rebuild gives the same bytes.
png_opts=(-strip -define "png:exclude-chunks=date,time")

render() { # svg size out.png
    rsvg-convert --width "$2" --height "$2" "$1" --output "$3"
}

# Frame picture: 256-colour BMP3. No dithering, so the white text area stays
# exactly white instead of picking up noise from nearby colours; uncompressed
# because every BMP reader handles that.
rsvg-convert --width 290 --height 340 frame.svg --output "$tmp/frame.png"
convert "$tmp/frame.png" -background white -alpha remove -alpha off \
    +dither -colors 256 -type Palette -compress None BMP3:frame.bmp

# Panel clock: 32 px from clock.svg, 16 px from its hand-placed source.
# Alpha is cut to on/off first: a 16-colour icon only has a 1-bit mask.
render clock.svg 32 "$tmp/clock-32.png"
render clock-16.svg 16 "$tmp/clock-16.png"
convert "$tmp/clock-32.png" "$tmp/clock-16.png" \
    -channel A -threshold 50% +channel +dither -colors 16 clock.ico
# The PNGs are the very images stored in the icon.
convert 'clock.ico[0]' "${png_opts[@]}" PNG32:clock-32.png
convert 'clock.ico[1]' "${png_opts[@]}" PNG32:clock-16.png
for size in 48 64; do
    render clock.svg "$size" "$tmp/clock-$size.png"
    convert "$tmp/clock-$size.png" "${png_opts[@]}" PNG32:"clock-$size.png"
done

# Application icons: 16 px from the pixel-placed source, larger ones scaled.
for name in mouthclock burstpane timer tickboard; do
    for size in 16 32 48 64; do
        src=$name.svg
        if [ "$size" = 16 ] && [ -f "$name-16.svg" ]; then
            src=$name-16.svg
        fi
        render "$src" "$size" "$tmp/$name-$size.png"
        convert "$tmp/$name-$size.png" "${png_opts[@]}" PNG32:"$name-$size.png"
    done
done

echo "build.sh: bitmaps rebuilt in $here"
