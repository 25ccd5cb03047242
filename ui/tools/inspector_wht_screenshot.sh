#!/usr/bin/env bash
# Takes the picture of the block inspector showing a Walsh–Hadamard block in docs/window.md: as
# inspector_screenshot.sh (block 32, 40 at the slider's 3, the pointer on coefficient [2][1]), with
# "wht" chosen in the inspector's transform chooser (Alt+T, W), so that the square-wave basis
# pattern and the blocky result show.
#
#   ui/tools/inspector_wht_screenshot.sh [PROGRAM]    (PROGRAM defaults to build/bin/zonal)
#
# Writes docs/inspector-wht.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
INSPECTOR_KEYS="alt+t w" INSPECTOR_SHOT=docs/inspector-wht.png exec ui/tools/inspector_screenshot.sh "$@"
