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

cd "$workdir"
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) || {
  echo "drive_compare: the main window did not appear" >&2
  exit 1
}
sleep 0.5
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
if [ -n "$slider" ]; then
  # Button1 has the focus at start; Tab takes it to the slider, End puts it at 14, Left lowers it.
  xdotool key --delay 30 Tab End
  for ((i = 14; i > slider; --i)); do xdotool key --delay 30 Left; done
fi
xdotool key --delay 30 ctrl+t

cid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Compare$' | head -n 1) || {
  echo "drive_compare: no window titled Compare appeared after Ctrl+T" >&2
  exit 1
}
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
