# Sourced by the drivers of the real window program (drive_window.sh, drive_inspector.sh,
# drive_quality.sh, drive_compare.sh, drive_save_jpeg.sh), on the X display in $DISPLAY. Every
# wait is bounded.

# start_main_window DRIVER PROGRAM WORKDIR [ARGUMENT...]
# Starts PROGRAM in WORKDIR with the ARGUMENTs (stopped again when the driver exits) and waits for
# its main window. DRIVER names the caller in messages. Sets $main_window to the window's id.
start_main_window() {
  local driver=$1 program=$2 workdir=$3
  shift 3
  cd "$workdir"
  "$program" "$@" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

  main_window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) || {
    echo "$driver: the main window did not appear" >&2
    exit 1
  }
}

# set_slider N
# Moves the main window's slider to N with the keyboard: "Process" has the focus at start; Tab
# takes it to the slider, End puts it at 14, Left lowers it.
set_slider() {
  local i
  xdotool windowfocus --sync "$main_window" 2>/dev/null || xdotool windowfocus "$main_window"
  xdotool key --delay 30 Tab End
  for ((i = 14; i > $1; --i)); do xdotool key --delay 30 Left; done
}

# open_tool_window DRIVER PROGRAM WORKDIR SLIDER KEYS TITLE
# Starts the program, sets the slider to SLIDER (unless empty), presses a tool window's shortcut
# KEYS and waits for the window titled TITLE. Sets $tool_window to that window's id.
open_tool_window() {
  local driver=$1 program=$2 workdir=$3 slider=$4 keys=$5 title=$6
  start_main_window "$driver" "$program" "$workdir"
  sleep 0.5
  xdotool windowfocus --sync "$main_window" 2>/dev/null || xdotool windowfocus "$main_window"
  if [ -n "$slider" ]; then set_slider "$slider"; fi
  xdotool key --delay 30 "$keys"

  tool_window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || {
    echo "$driver: no window titled $title appeared after $keys" >&2
    exit 1
  }
}

# copy_to_file DRIVER FILE
# Presses Ctrl+C in the window that has the focus and waits (at most 15 s) until the X clipboard
# holds text, which it writes to FILE.
copy_to_file() {
  local driver=$1 file=$2 i
  xdotool key --delay 50 ctrl+c
  : >"$file"
  for ((i = 0; i < 60; ++i)); do
    timeout 5 xclip -o -selection clipboard >"$file" 2>/dev/null || true
    [ -s "$file" ] && break
    sleep 0.25
  done
  [ -s "$file" ] || { echo "$driver: the clipboard stayed empty" >&2; exit 1; }
}
