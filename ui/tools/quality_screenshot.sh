#!/usr/bin/env bash
# Takes the quality curve's picture in docs/window.md: the window program on a virtual X server with
# the bundled demo.bmp, the slider moved to 3 with the keyboard and Ctrl+R pressed.
#
#   ui/tools/quality_screenshot.sh [PROGRAM]    (PROGRAM defaults to build/bin/zonal)
#
# Writes docs/quality.png. Needs xvfb-run, xdotool and ImageMagick (scripts/deps installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bin/zonal}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

timeout -k 10 150 xvfb-run -a -s '-screen 0 1280x1024x24' \
  ui/tools/drive_quality.sh "$program" samples "$out" 3
mkdir -p docs
# Strip the time stamps ImageMagick writes, so an unchanged picture gives an unchanged file.
convert "$out/quality.png" -strip docs/quality.png
echo "wrote docs/quality.png"
