#!/usr/bin/env bash
# Takes the picture of the Compare window's figure against block size in docs/window.md and
# docs/block-size.md: the window program on a virtual X server with the bundled demo.bmp, the
# slider at 3, Ctrl+T, then with the keyboard only "Error against block size" (Alt+F, five down),
# at its defaults (the variance rule, a quarter of each block's coefficients kept).
#
#   ui/tools/compare_block_screenshot.sh [PROGRAM]    (PROGRAM defaults to build/bin/zonal)
#
# Writes docs/compare-block.png. Needs xvfb-run, xdotool, xclip and ImageMagick (scripts/deps
# installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bin/zonal}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

timeout -k 10 150 xvfb-run -a -s '-screen 0 1920x1080x24' \
  ui/tools/drive_compare.sh "$program" samples "$out" 3 5
mkdir -p docs
# Strip the time stamps ImageMagick writes, so an unchanged picture gives an unchanged file.
convert "$out/compare.png" -strip docs/compare-block.png
echo "wrote docs/compare-block.png"
