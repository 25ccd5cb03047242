#!/usr/bin/env bash
# Drives the real window program on the X display in $DISPLAY (run it under xvfb-run): starts it in
# a folder, sets the slider to SLIDER with the keyboard, presses Ctrl+J, answers the quality
# question with QUALITY and takes the file name the save dialog proposes (<picture>-N-qQ.jpg in
# the picture's folder), then waits for the file and for the box that tells its size. The
# program opens WORKDIR/demo.bmp. Every wait is bounded.
#
#   drive_save_jpeg.sh PROGRAM WORKDIR OUTDIR SLIDER QUALITY
#
# Writes OUTDIR/told.png, a screenshot of the box that tells the size; the JPEG is in WORKDIR.
set -euo pipefail

program=$(realpath "$1")
workdir=$(realpath "$2")
outdir=$(realpath "$3")
slider=$4
quality=$5

for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "drive_save_jpeg: $tool is missing" >&2; exit 2; }
done

# shellcheck source=driver_common.sh
source "$(dirname "$0")/driver_common.sh"
start_main_window drive_save_jpeg "$program" "$workdir"
sleep 0.5
set_slider "$slider"
xdotool key --delay 30 ctrl+j

# The quality question, then the file dialog, then the box that tells the size: three windows of
# one title, each waited for until it is not the one before.
title='^Save as JPEG$'
next_window() {
  local before=$1 id i
  for ((i = 0; i < 120; ++i)); do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | grep -vx "$before" | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.25
  done
  return 1
}
question=$(next_window none) || { echo "drive_save_jpeg: no quality question after Ctrl+J" >&2; exit 1; }
xdotool windowfocus --sync "$question" 2>/dev/null || xdotool windowfocus "$question"
sleep 0.3
xdotool key --delay 30 ctrl+a
xdotool type --delay 50 "$quality"
xdotool key --delay 30 Return

dialog=$(next_window "$question") || { echo "drive_save_jpeg: no save dialog" >&2; exit 1; }
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
sleep 1
xdotool key --delay 30 Return

file="$workdir/demo-$slider-q$quality.jpg"
for ((i = 0; i < 60; ++i)); do
  [ -s "$file" ] && break
  sleep 0.25
done
[ -s "$file" ] || { echo "drive_save_jpeg: $file was not written" >&2; exit 1; }

told=$(next_window "$dialog") || { echo "drive_save_jpeg: no box told the size" >&2; exit 1; }
sleep 0.5
import -window "$told" "$outdir/told.png"
