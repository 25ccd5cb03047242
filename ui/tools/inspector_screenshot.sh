#!/usr/bin/env bash
# Takes the block inspector's picture in docs/window.md: the window program on a virtual X server with
# the bundled demo.bmp, the slider moved to 3, a double click on the source view and one step to
# the right (block 32, 40), the pointer resting on coefficient [2][1] so that its basis pattern
# shows. The picture holds the main window and the inspector beside it.
#
#   ui/tools/inspector_screenshot.sh [PROGRAM]    (PROGRAM defaults to build/bin/zonal)
#
# Writes docs/inspector.png. Needs xvfb-run, xdotool, xclip and ImageMagick (scripts/deps).
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bin/zonal}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The point (159, 451) of the inspector lies on coefficient [2][1] at the desktop's default font.
timeout -k 10 150 xvfb-run -a -s '-screen 0 1920x1080x24 -wr' \
  ui/tools/drive_inspector.sh "$program" samples "$out" 30 45 3 159 451

# The smallest rectangle holding both windows (there is no window manager, so no frames; -wr
# above makes the empty screen white).
# shellcheck disable=SC1091
read -r left top right bottom < <(
  source "$out/geometry"
  l=$X t=$Y r=$((X + WIDTH)) b=$((Y + HEIGHT))
  source "$out/inspector-geometry"
  echo $((X < l ? X : l)) $((Y < t ? Y : t)) $((X + WIDTH > r ? X + WIDTH : r)) \
    $((Y + HEIGHT > b ? Y + HEIGHT : b))
)
mkdir -p docs
# Strip the time stamps ImageMagick writes, so an unchanged picture gives an unchanged file.
convert "$out/screen.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage -strip \
  docs/inspector.png
echo "wrote docs/inspector.png"
