#!/usr/bin/env bash
# Takes the Compare window's picture in docs/window.md: the window program on a virtual X server
# with the bundled demo.bmp, the slider moved to 3 (K = 10) with the keyboard and Ctrl+T pressed,
# showing the DCT's picture beside the WHT's.
#
#   ui/tools/compare_screenshot.sh [PROGRAM]    (PROGRAM defaults to build/bin/zonal)
#
# Writes docs/compare.png. Needs xvfb-run, xdotool, xclip and ImageMagick (scripts/deps installs
# them).
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bin/zonal}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

timeout -k 10 150 xvfb-run -a -s '-screen 0 1920x1080x24' \
  ui/tools/drive_compare.sh "$program" samples "$out" 3
mkdir -p docs
# Strip the time stamps ImageMagick writes, so an unchanged picture gives an unchanged file.
convert "$out/compare.png" -strip docs/compare.png
echo "wrote docs/compare.png"
