#!/usr/bin/env bash
# Drives the real window program on the X display in $DISPLAY (run it under xvfb-run): starts it in
# a folder, presses Ctrl+K and waits for the window titled "Colour", sets its quality with Alt+Q
# and its subsampling with Alt+S (the keyboard only), and takes a screenshot of it. With "save" it
# then presses Ctrl+C, writing what the clipboard holds to OUTDIR/rd.txt, and Ctrl+J, taking the
# name the save dialog proposes (<picture>-jpeg-qQ-S.jpg in the picture's folder). Every wait is
# bounded.
#
#   drive_colour.sh PROGRAM WORKDIR OUTDIR QUALITY SUBSAMPLING [save]
#
# SUBSAMPLING is 444, 422 or 420. Writes OUTDIR/colour.png (the Colour window alone).
set -euo pipefail

program=$(realpath "$1")
workdir=$(realpath "$2")
outdir=$(realpath "$3")
quality=$4
subsampling=$5
mode=${6:-}

for tool in xdotool import xclip; do
  command -v "$tool" >/dev/null || { echo "drive_colour: $tool is missing" >&2; exit 2; }
done

# shellcheck source=driver_common.sh
source "$(dirname "$0")/driver_common.sh"
open_tool_window drive_colour "$program" "$workdir" "" ctrl+k Colour
cid=$tool_window
xdotool windowfocus --sync "$cid" 2>/dev/null || xdotool windowfocus "$cid"
sleep 0.5
# The quality box: its text replaced, then Tab to leave it.
xdotool key --delay 40 alt+q ctrl+a
xdotool type --delay 50 "$quality"
xdotool key --delay 40 Tab
# The subsampling chooser lists 4:4:4, 4:2:2, 4:2:0: Home, then down to the one asked for.
case $subsampling in
  444) steps=0 ;;
  422) steps=1 ;;
  420) steps=2 ;;
  *) echo "drive_colour: subsampling must be 444, 422 or 420" >&2; exit 2 ;;
esac
xdotool key --delay 40 alt+s Home
for ((i = 0; i < steps; ++i)); do xdotool key --delay 40 Down; done
# Let the pictures and the chart repaint, with the pointer out of the way.
xdotool mousemove 0 0
sleep 1
import -window "$cid" "$outdir/colour.png"

[ "$mode" = save ] || exit 0
copy_to_file drive_colour "$outdir/rd.txt"
xdotool key --delay 40 ctrl+j
dialog=
for ((i = 0; i < 120; ++i)); do
  dialog=$(xdotool search --onlyvisible --name '^Save as JPEG$' 2>/dev/null | head -n 1) || true
  [ -n "$dialog" ] && break
  sleep 0.25
done
[ -n "$dialog" ] || { echo "drive_colour: no save dialog after Ctrl+J" >&2; exit 1; }
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
sleep 1
xdotool key --delay 30 Return
file="$workdir/demo-jpeg-q$quality-$subsampling.jpg"
for ((i = 0; i < 60; ++i)); do
  [ -s "$file" ] && break
  sleep 0.25
done
[ -s "$file" ] || { echo "drive_colour: $file was not written" >&2; exit 1; }
