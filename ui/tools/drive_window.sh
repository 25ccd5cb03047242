#!/usr/bin/env bash
# Drives the real window program on the X display in $DISPLAY (run it under xvfb-run): starts it in
# a folder, optionally sets the slider to a value with the keyboard, clicks "Process" with the
# mouse, waits until the pass has been painted, and takes screenshots. Every wait is bounded.
#
#   drive_window.sh PROGRAM WORKDIR OUTDIR [SLIDER [ARGUMENT...]]
#
# An empty SLIDER leaves the slider where it starts; the ARGUMENTs go to the program.
#
# Writes OUTDIR/geometry (X=, Y=, WIDTH=, HEIGHT= of the window's client area on the screen),
# OUTDIR/screen.ppm (the whole screen) and OUTDIR/window.png (the window alone).
set -euo pipefail

program=$(realpath "$1")
workdir=$2
outdir=$(realpath "$3")
slider=${4:-}
shift $(($# < 4 ? $# : 4))

for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "drive_window: $tool is missing" >&2; exit 2; }
done

# shellcheck source=driver_common.sh
source "$(dirname "$0")/driver_common.sh"
start_main_window drive_window "$program" "$workdir" "$@"
wid=$main_window
xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y|WIDTH|HEIGHT)=' >"$outdir/geometry"
# shellcheck disable=SC1091
source "$outdir/geometry"

pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | awk '{print $3}'; }
screen_sum() { import -window root -depth 8 ppm:- | md5sum; }

# Let the first paint settle.
sleep 0.5

if [ -n "$slider" ]; then
  set_slider "$slider"
  sleep 0.3
fi

# The progress bar's right end, in screen coordinates: it changes colour when the pass ends.
bar_x=$((X + 8 + 809 - 5))
bar_y=$((Y + 488 + 16))
before=$(pixel "$bar_x" "$bar_y")

# A real click in the middle of "Process".
xdotool mousemove --window "$wid" $((712 + 52)) $((8 + 32)) click 1

for ((i = 0; i < 120; ++i)); do
  [ "$(pixel "$bar_x" "$bar_y")" != "$before" ] && break
  sleep 0.25
done
[ "$(pixel "$bar_x" "$bar_y")" != "$before" ] || {
  echo "drive_window: the progress bar never filled" >&2
  exit 1
}

# The views repaint once the pass has returned to the message loop: wait for a still screen.
last=$(screen_sum)
for ((i = 0; i < 40; ++i)); do
  sleep 0.25
  now=$(screen_sum)
  [ "$now" = "$last" ] && break
  last=$now
done

# Move the pointer off the window so no hover highlight shows in the pictures.
xdotool mousemove 0 0
sleep 0.3
import -window root -depth 8 "$outdir/screen.ppm"
import -window "$wid" "$outdir/window.png"
