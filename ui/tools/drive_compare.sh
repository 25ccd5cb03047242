#!/usr/bin/env bash
# Drives the real window program on the X display in $DISPLAY (run it under xvfb-run): starts it in
# a folder, optionally sets the slider to a value with the keyboard, presses Ctrl+T and waits for
# the window titled "Compare", optionally chooses another figure with the keyboard (Alt+F, then
# Down FIGURE times: 3 is "PSNR against bits per pixel"), copies its figures with Ctrl+C and reads
# the clipboard back with xclip, then takes a screenshot of it. Every wait is bounded.
#
#   drive_compare.sh PROGRAM WORKDIR OUTDIR [SLIDER] [FIGURE] [BLOCK]
#
# BLOCK, when given, is a block size other than 8 chosen first with the keyboard (Alt+B, then
# Up or Down: 2, 4, 16 or 32).
#
# Writes OUTDIR/clipboard.txt and OUTDIR/compare.png (the Compare window alone).
set -euo pipefail

program=$(realpath "$1")
workdir=$2
outdir=$(realpath "$3")
slider=${4:-}
figure=${5:-0}
block=${6:-8}

for tool in xdotool xclip import; do
  command -v "$tool" >/dev/null || { echo "drive_compare: $tool is missing" >&2; exit 2; }
done

# shellcheck source=driver_common.sh
source "$(dirname "$0")/driver_common.sh"
open_tool_window drive_compare "$program" "$workdir" "$slider" ctrl+t Compare
cid=$tool_window
xdotool windowfocus --sync "$cid" 2>/dev/null || xdotool windowfocus "$cid"
sleep 0.5
if ((block != 8)); then
  case $block in
    2) keys=(Up Up) ;; 4) keys=(Up) ;; 16) keys=(Down) ;; 32) keys=(Down Down) ;;
    *) echo "drive_compare: no block size $block" >&2; exit 2 ;;
  esac
  xdotool key --delay 50 alt+b
  for key in "${keys[@]}"; do xdotool key --delay 50 "$key"; done
  sleep 2
fi
if ((figure > 0)); then
  xdotool key --delay 50 alt+f
  for ((i = 0; i < figure; ++i)); do xdotool key --delay 50 Down; done
  sleep 1
fi
copy_to_file drive_compare "$outdir/clipboard.txt"

# Let the chart's paint settle, with the pointer out of the way.
xdotool mousemove 0 0
sleep 1
import -window "$cid" "$outdir/compare.png"
