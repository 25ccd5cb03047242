#!/usr/bin/env bash
# Takes the rate–distortion picture of the Compare window in docs/window.md: the window program on
# a virtual X server with the bundled demo.bmp, the slider at 3, Ctrl+T, then with the keyboard
# only: "PSNR against bits per pixel" (Alt+F, three down), jpeg at Q = 50 on the left, allocation
# on the right, and "Same size" (Alt+M).
#
#   ui/tools/compare_rd_screenshot.sh [PROGRAM]    (PROGRAM defaults to build/bin/zonal)
#
# Writes docs/compare-rd.png. Needs xvfb-run, xdotool and ImageMagick (scripts/deps installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/bin/zonal}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cat >"$out/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
program=$(realpath "$1")
outdir=$(realpath "$2")
# shellcheck source=driver_common.sh
source "$3/driver_common.sh"
open_tool_window compare_rd "$program" samples 3 ctrl+t Compare
cid=$tool_window
xdotool windowfocus --sync "$cid" 2>/dev/null || xdotool windowfocus "$cid"
sleep 0.5
# The figure, then the focus chain: the block size, K, its slider, "Follow the slider", the four rate curves, Q,
# the axis' end, and the left picture's chooser (its parameter box appears once a coder is chosen).
xdotool key --delay 50 alt+f Down Down Down
sleep 2
for ((i = 0; i < 11; ++i)); do xdotool key --delay 30 Tab; done
xdotool type --delay 50 j
sleep 1
xdotool key --delay 50 Tab ctrl+a
xdotool type --delay 80 50
sleep 1
xdotool key --delay 50 Tab
xdotool type --delay 50 a
sleep 1
xdotool key --delay 50 alt+m
sleep 2
xdotool mousemove 0 0
sleep 1
import -window "$cid" "$outdir/compare-rd.png"
DRIVE
chmod +x "$out/drive.sh"
timeout -k 10 150 xvfb-run -a -s '-screen 0 1920x1080x24' \
  "$out/drive.sh" "$program" "$out" "$PWD/ui/tools"
mkdir -p docs
convert "$out/compare-rd.png" -strip docs/compare-rd.png
echo "wrote docs/compare-rd.png"
