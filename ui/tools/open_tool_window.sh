# Sourced by the drivers of the tool windows (drive_quality.sh, drive_compare.sh), on the X display
# in $DISPLAY: starts the window program in a folder (stopped again when the driver exits), waits
# for its main window, optionally sets the slider with the keyboard, presses a tool window's
# shortcut and waits for the window of that title. Every wait is bounded.
#
#   open_tool_window DRIVER PROGRAM WORKDIR SLIDER KEYS TITLE
#
# DRIVER names the caller in messages; SLIDER may be empty. Sets $tool_window to the window's id.
open_tool_window() {
  local driver=$1 program=$2 workdir=$3 slider=$4 keys=$5 title=$6 wid
  cd "$workdir"
  "$program" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) || {
    echo "$driver: the main window did not appear" >&2
    exit 1
  }
  sleep 0.5
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  if [ -n "$slider" ]; then
    # Button1 has the focus at start; Tab takes it to the slider, End puts it at 14, Left lowers
    # it.
    xdotool key --delay 30 Tab End
    for ((i = 14; i > slider; --i)); do xdotool key --delay 30 Left; done
  fi
  xdotool key --delay 30 "$keys"

  tool_window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || {
    echo "$driver: no window titled $title appeared after $keys" >&2
    exit 1
  }
}
