#!/usr/bin/env bash
# Drives the real window program on the X display in $DISPLAY (run it under xvfb-run): starts it in
# a folder, optionally sets the slider to a value with the keyboard, presses Ctrl+T and waits for
# the window titled "Compare", copies its figures with Ctrl+C and reads the clipboard back with
# xclip, then takes a screenshot of it. Every wait is bounded.
#
#   drive_compare.sh PROGRAM WORKDIR OUTDIR [SLIDER]
#
# Writes OUTDIR/clipboard.txt and OUTDIR/compare.png (the Compare window alone).
set -euo pipefail

program=$(realpath "$1")
workdir=$2
outdir=$(realpath "$3")
slider=${4:-}

for tool in xdotool xclip import; do
  command -v "$tool" >/dev/null || { echo "drive_compare: $tool is missing" >&2; exit 2; }
done

# shellcheck source=driver_common.sh
source "$(dirname "$0")/driver_common.sh"
open_tool_window drive_compare "$program" "$workdir" "$slider" ctrl+t Compare
cid=$tool_window
xdotool windowfocus --sync "$cid" 2>/dev/null || xdotool windowfocus "$cid"
sleep 0.5
xdotool key --delay 50 ctrl+c
: >"$outdir/clipboard.txt"
for ((i = 0; i < 60; ++i)); do
  timeout 5 xclip -o -selection clipboard >"$outdir/clipboard.txt" 2>/dev/null || true
  [ -s "$outdir/clipboard.txt" ] && break
  sleep 0.25
done
[ -s "$outdir/clipboard.txt" ] || { echo "drive_compare: the clipboard stayed empty" >&2; exit 1; }

# Let the chart's paint settle, with the pointer out of the way.
xdotool mousemove 0 0
sleep 1
import -window "$cid" "$outdir/compare.png"
