#!/usr/bin/env bash
# Drives the block inspector of the real window program on the X display in $DISPLAY (run it under
# xvfb-run): starts the program in a folder, optionally sets the slider with the keyboard and
# presses "Process", double-clicks the source view at a pixel, waits for the inspector's window,
# steps it one block to the right with the arrow key, copies its numbers with Ctrl+C and reads the
# clipboard back with xclip. Every wait is bounded.
#
#   drive_inspector.sh PROGRAM WORKDIR OUTDIR X Y [SLIDER [HOVER_X HOVER_Y]]
#
# X, Y: the pixel of the source view to double-click. HOVER_X, HOVER_Y: a point of the inspector's
# window to rest the pointer on before the screenshot. Writes OUTDIR/geometry and
# OUTDIR/inspector-geometry (X=, Y=, WIDTH=, HEIGHT= of the main window's and the inspector's
# client areas), OUTDIR/title (the inspector's title after the step), OUTDIR/clipboard.txt and
# OUTDIR/screen.png (the whole screen). With INSPECTOR_KEYS set in the environment, those keys are
# pressed in the inspector after the step (its choosers' mnemonics and keys).
set -euo pipefail

program=$(realpath "$1")
workdir=$2
outdir=$(realpath "$3")
click_x=$4
click_y=$5
slider=${6:-}
hover_x=${7:-}
hover_y=${8:-}

for tool in xdotool xclip import; do
  command -v "$tool" >/dev/null || { echo "drive_inspector: $tool is missing" >&2; exit 2; }
done

# shellcheck source=driver_common.sh
source "$(dirname "$0")/driver_common.sh"
start_main_window drive_inspector "$program" "$workdir"
wid=$main_window
# To the screen's top-left corner, where window managers tend to open it: the inspector then has
# room beside it at full size (without a window manager the window would stand in the middle).
xdotool windowmove --sync "$wid" 0 0 2>/dev/null || xdotool windowmove "$wid" 0 0
sleep 0.3
xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y|WIDTH|HEIGHT)=' >"$outdir/geometry"
sleep 0.5

if [ -n "$slider" ]; then
  set_slider "$slider"
  sleep 0.3
  # "Process", so the result view shows the same N as the inspector.
  xdotool mousemove --window "$wid" $((712 + 52)) $((8 + 32)) click 1
  sleep 1
fi

# A real double click on the source view, which starts at (8, 80) in the window.
xdotool mousemove --window "$wid" $((8 + click_x)) $((80 + click_y)) click --repeat 2 --delay 80 1
block_x=$((click_x / 8 * 8))
block_y=$((click_y / 8 * 8))
inspector=$(timeout 20 xdotool search --sync --onlyvisible --name "^Block $block_x, $block_y\$" |
  head -n 1) || {
  echo "drive_inspector: no window titled \"Block $block_x, $block_y\"" >&2
  exit 1
}

# One block to the right, then copy.
xdotool windowfocus --sync "$inspector" 2>/dev/null || xdotool windowfocus "$inspector"
xdotool key --delay 50 Right
next_x=$((block_x + 8 > 392 ? 392 : block_x + 8))
timeout 10 xdotool search --sync --onlyvisible --name "^Block $next_x, $block_y\$" >/dev/null || {
  echo "drive_inspector: Right did not move to \"Block $next_x, $block_y\"" >&2
  exit 1
}
# Keys for the inspector's own choosers, when asked for: INSPECTOR_KEYS="alt+t w" takes the WHT.
if [ -n "${INSPECTOR_KEYS:-}" ]; then
  # shellcheck disable=SC2086
  xdotool key --delay 80 $INSPECTOR_KEYS
  sleep 0.5
fi
xdotool getwindowname "$inspector" >"$outdir/title"
copy_to_file drive_inspector "$outdir/clipboard.txt"

xdotool getwindowgeometry --shell "$inspector" | grep -E '^(X|Y|WIDTH|HEIGHT)=' \
  >"$outdir/inspector-geometry"
if [ -n "$hover_x" ]; then
  xdotool mousemove --window "$inspector" "$hover_x" "$hover_y"
else
  xdotool mousemove 0 0
fi
sleep 0.5
import -window root "$outdir/screen.png"
