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

cd "$workdir"
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) || {
  echo "drive_quality: the main window did not appear" >&2
  exit 1
}
sleep 0.5
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
if [ -n "$slider" ]; then
  # Button1 has the focus at start; Tab takes it to the slider, End puts it at 14, Left lowers it.
  xdotool key --delay 30 Tab End
  for ((i = 14; i > slider; --i)); do xdotool key --delay 30 Left; done
fi
xdotool key --delay 30 ctrl+r

qid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quality$' | head -n 1) || {
  echo "drive_quality: no window titled Quality appeared after Ctrl+R" >&2
  exit 1
}
# Let the chart's first paint settle, with the pointer out of the way.
xdotool mousemove 0 0
sleep 1
import -window "$qid" "$outdir/quality.png"
