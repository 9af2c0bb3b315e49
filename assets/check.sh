#!/usr/bin/env bash
# Verifies the bitmaps made by build.sh. Usage: check.sh [DIR]  (default: this script's folder)
set -euo pipefail

dir=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
cd "$dir"

for tool in identify convert od; do
    command -v "$tool" >/dev/null 2>&1 || { echo "check.sh: '$tool' not found" >&2; exit 2; }
done

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# Little-endian unsigned integer of $3 bytes at offset $2 of file $1.
le() { od -An -t "u$3" -j "$2" -N "$3" --endian=little "$1" | tr -d ' '; }

# --- frame.bmp -------------------------------------------------------------
before=$failures
f=frame.bmp
if [ ! -f "$f" ]; then
    fail "$f is missing"
else
    magic=$(od -An -c -N 2 "$f" | tr -d ' ')
    bits=$(le "$f" 28 2)
    compression=$(le "$f" 30 4)
    header=$(le "$f" 14 4)
    read -r w h k < <(identify -format '%w %h %k\n' "$f")
    [ "$magic" = BM ] || fail "$f: not a BMP file (magic '$magic')"
    # A 40-byte info header is the BMP3 layout.
    [ "$header" = 40 ] || fail "$f: info header is $header bytes, expected 40 (BMP3)"
    { [ "$w" = 290 ] && [ "$h" = 340 ]; } || fail "$f: size ${w}x${h}, expected 290x340"
    [ "$bits" = 8 ] || fail "$f: $bits bits per pixel, expected 8 (palettised)"
    [ "$compression" = 0 ] || fail "$f: compression $compression, expected 0 (none)"
    [ "$k" -le 256 ] || fail "$f: $k colours, expected at most 256"

    # The label area x 36..253, y 112..262 must be pure white.
    read -r cw ch ck rmin gmin bmin < <(convert "$f" -crop 218x151+36+112 +repage \
        -format '%w %h %k %[fx:int(255*minima.r+0.5)] %[fx:int(255*minima.g+0.5)] %[fx:int(255*minima.b+0.5)]\n' info:)
    if [ "$cw" != 218 ] || [ "$ch" != 151 ]; then
        fail "$f: label area crop came out ${cw}x${ch}, expected 218x151"
    elif [ "$ck" != 1 ] || [ "$rmin" != 255 ] || [ "$gmin" != 255 ] || [ "$bmin" != 255 ]; then
        bad=$(convert "$f" -crop 218x151+36+112 +repage -fill black +opaque white \
            -fill white -opaque white -negate -format '%[fx:int(mean*w*h+0.5)]' info:)
        fail "$f: label area x 36-253, y 112-262 is not pure white ($ck colours, minima $rmin/$gmin/$bmin, $bad non-white pixels)"
    fi
    [ "$failures" = "$before" ] && ok "$f is 290x340, 8-bit palettised BMP3 with $k colours, label area pure white"
fi

# --- clock.ico ---------------------------------------------------------------
before=$failures
f=clock.ico
if [ ! -f "$f" ]; then
    fail "$f is missing"
else
    reserved=$(le "$f" 0 2)
    type=$(le "$f" 2 2)
    count=$(le "$f" 4 2)
    { [ "$reserved" = 0 ] && [ "$type" = 1 ]; } || fail "$f: not an icon file"
    [ "$count" = 2 ] || fail "$f: holds $count images, expected 2"
    seen=""
    for ((i = 0; i < count; i++)); do
        entry=$((6 + 16 * i))
        ew=$(le "$f" "$entry" 1); eh=$(le "$f" $((entry + 1)) 1)
        ebits=$(le "$f" $((entry + 6)) 2)
        read -r w h k < <(identify -format '%w %h %k\n' "${f}[$i]")
        { [ "$w" = "$ew" ] && [ "$h" = "$eh" ]; } || fail "${f}[$i]: directory says ${ew}x${eh}, image is ${w}x${h}"
        [ "$ebits" -le 8 ] || fail "${f}[$i] (${w}x${h}): $ebits bits per pixel, expected a palette"
        [ "$k" -le 16 ] || fail "${f}[$i] (${w}x${h}): $k colours, expected at most 16"
        seen="$seen ${w}x${h}"
        echo "   ${f}[$i]: ${w}x${h}, ${ebits}-bit, $k colours"
    done
    case " $seen " in *" 32x32 "*) ;; *) fail "$f: no 32x32 image (has:$seen)";; esac
    case " $seen " in *" 16x16 "*) ;; *) fail "$f: no 16x16 image (has:$seen)";; esac
    [ "$failures" = "$before" ] && ok "$f holds 32x32 and 16x16, each at most 16 colours"
fi

# --- PNG icons ---------------------------------------------------------------
before=$failures
pngs=0
for name in clock mouthclock burstpane timer tickboard; do
    for size in 16 32 48 64; do
        f=$name-$size.png
        pngs=$((pngs + 1))
        if [ ! -f "$f" ]; then
            fail "$f is missing"
            continue
        fi
        read -r m w h < <(identify -format '%m %w %h\n' "$f")
        [ "$m" = PNG ] || fail "$f: format $m, expected PNG"
        { [ "$w" = "$size" ] && [ "$h" = "$size" ]; } || fail "$f: size ${w}x${h}, expected ${size}x${size}"
    done
done
[ "$failures" = "$before" ] && ok "$pngs PNG icons have their stated sizes"

if [ "$failures" -ne 0 ]; then
    echo "check.sh: $failures problem(s) found" >&2
    exit 1
fi
echo "check.sh: all assets good"
