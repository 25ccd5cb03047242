#!/usr/bin/env bash
# Drives the real window program on the X display in $DISPLAY (run it under xvfb-run): starts it in
# a folder, optionally sets the slider to a value with the keyboard, presses Ctrl+R and waits for
# the window titled "Quality", then takes a screenshot of it. Every wait is bounded.
#
#   drive_quality.sh PROGRAM WORKDIR OUTDIR [SLIDER]
#
# Writes OUTDIR/quality.png (the Quality window alone).
set -euo pipefail

program=$(realpath "$1")
workdir=$2
outdir=$(realpath "$3")
slider=${4:-}

for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "drive_quality: $tool is missing" >&2; exit 2; }
done

# shellcheck source=driver_common.sh
source "$(dirname "$0")/driver_common.sh"
open_tool_window drive_quality "$program" "$workdir" "$slider" ctrl+r Quality
qid=$tool_window
# Let the chart's first paint settle, with the pointer out of the way.
xdotool mousemove 0 0
sleep 1
import -window "$qid" "$outdir/quality.png"
