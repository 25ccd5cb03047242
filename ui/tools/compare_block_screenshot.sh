#!/usr/bin/env bash
# Takes the pictures of the Compare window's figures against block size in docs/window.md and
# docs/block-size.md: the window program on a virtual X server with the bundled demo.bmp, the
# slider at 3, Ctrl+T, then with the keyboard only "Error against block size" (Alt+F, five down;
# docs/compare-block.png) or "Coding gain against block size" (six down; docs/compare-gain.png),
# at their defaults (the variance rule, a quarter of each block's coefficients kept).
#
#   ui/tools/compare_block_screenshot.sh [PROGRAM]    (PROGRAM defaults to build/bin/zonal)
#
# Writes docs/compare-block.png and docs/compare-gain.png. Needs xvfb-run, xdotool, xclip and ImageMagick (scripts/deps
# installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bin/zonal}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

mkdir -p docs
for shot in 5:compare-block 6:compare-gain; do
  timeout -k 10 150 xvfb-run -a -s '-screen 0 1920x1080x24' \
    ui/tools/drive_compare.sh "$program" samples "$out" 3 "${shot%%:*}"
  # Strip the time stamps ImageMagick writes, so an unchanged picture gives an unchanged file.
  convert "$out/compare.png" -strip "docs/${shot#*:}.png"
  echo "wrote docs/${shot#*:}.png"
done
