#!/usr/bin/env bash
# Makes app/Tekora.ico: draws the picture for each size (scripts/make_icon.py), renders it with
# rsvg-convert, packs the eleven images into the icon and reads the icon back to check it.
#
# Usage: scripts/make-icon.sh [OUTPUT.ico]      (default: app/Tekora.ico)
#
# The SVGs and renders stay in build/icon/, and build/icon/check/ holds each image of the icon
# as read back from it, to look at.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/app/Tekora.ico}
work="$root/build/icon"

# rsvg-convert renders the SVGs; ImageMagick's identify reads the result as a second opinion.
"$root/scripts/install-deps.sh" icon

rm -rf "$work"
mkdir -p "$work/check"
for size in 16 24 32 48 64 256; do
  python3 "$root/scripts/make_icon.py" svg "$size" >"$work/$size.svg"
  rsvg-convert --format=png --width="$size" --height="$size" "$work/$size.svg" >"$work/$size.png"
done
python3 "$root/scripts/make_icon.py" build "$out" "$work"
python3 "$root/scripts/make_icon.py" check "$out" --extract "$work/check"

# identify lists one line per image; Tekora's icon has eleven.
identify "$out" >"$work/identify.txt"
count=$(wc -l <"$work/identify.txt")
if [ "$count" -ne 11 ]; then
  cat "$work/identify.txt" >&2
  echo "make-icon: identify reads $count images in $out, not 11" >&2
  exit 1
fi
echo "make-icon: wrote $out"
