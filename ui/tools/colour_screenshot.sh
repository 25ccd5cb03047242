#!/usr/bin/env bash
# Takes the Colour window's picture in docs/window.md and docs/colour.md: the window program on a
# virtual X server with the bundled demo.bmp, Ctrl+K pressed and the quality set to 50 at 4:2:0
# with the keyboard, on a screen of 1280 x 720 (the smallest it is made for) or of SCREEN.
#
#   ui/tools/colour_screenshot.sh [PROGRAM [SCREEN [OUT]]]
#       (defaults: build/bin/zonal, 1280x720, docs/colour-window.png)
#
# Needs xvfb-run, xdotool, xclip and ImageMagick (scripts/deps installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bin/zonal}
screen=${2:-1280x720}
target=${3:-docs/colour-window.png}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

timeout -k 10 150 xvfb-run -a -s "-screen 0 ${screen}x24" \
  ui/tools/drive_colour.sh "$program" samples "$out" 50 420
mkdir -p "$(dirname "$target")"
# Strip the time stamps ImageMagick writes, so an unchanged picture gives an unchanged file.
convert "$out/colour.png" -strip "$target"
echo "wrote $target"
