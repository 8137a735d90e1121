#!/usr/bin/env bash
# Starts quovo under Xvfb with a sample image and takes screenshots of the drawing tools and
# the colour picker into build/screenshots/: tools-line.png (the tool window, a line being
# dragged with its text in the information window), tools-drawn.png (after a few strokes),
# picker.png (the picker opened from the pen button on a colour taken with the eyedropper,
# H mode), picker-r.png (R mode) and new-image.png (the new-image dialog's colour button).
# The places clicked are those of the default layout of a 1024 x 720 main window.
# Usage: scripts/screenshot_tools.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
quovo=$build/bin/quovo
out=$build/screenshots
[ -x "$quovo" ] || { echo "no $quovo: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 96x64 gradient:'#2060c0-#f0d020' "$work/gradient.png"
export HOME=$work XDG_CONFIG_HOME=$work/config
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -e
  "$0" "$1/gradient.png" &
  pid=$!
  sleep 4
  # Zoom in twice with the zoom tool, then drag a line with the line tool.
  xdotool mousemove 125 97 click 1; sleep 0.3
  xdotool mousemove 378 282 click 1; sleep 0.3
  xdotool mousemove 378 282 click 1; sleep 0.3
  xdotool mousemove 125 124 click 1; sleep 0.3
  xdotool mousemove 330 250 mousedown 1; sleep 0.3
  xdotool mousemove 360 270; sleep 0.2
  xdotool mousemove 420 300; sleep 0.8
  import -window root "$2/tools-line.png"
  xdotool mouseup 1; sleep 0.3
  # A filled rectangle and a pen stroke.
  xdotool mousemove 125 151 click 1; sleep 0.3
  xdotool mousemove 320 290 mousedown 1 mousemove 340 300 mousemove 360 320 mouseup 1; sleep 0.3
  xdotool mousemove 41 124 click 1; sleep 0.3
  xdotool mousemove 380 245 mousedown 1 mousemove 400 280 mousemove 440 260 mouseup 1; sleep 0.5
  import -window root "$2/tools-drawn.png"
  # The eyedropper takes a colour of the picture; the pen button opens the picker on it.
  xdotool mousemove 41 178 click 1; sleep 0.3
  xdotool mousemove 420 250 click 1; sleep 0.3
  xdotool mousemove 20 294 click 1; sleep 1.5
  import -window root "$2/picker.png"
  xdotool key alt+r; sleep 0.8
  import -window root "$2/picker-r.png"
  xdotool key Escape; sleep 0.3
  # The new-image dialog with its colour button and the button'"'"'s value text.
  xdotool mousemove 28 41 click 1; sleep 1
  import -window root "$2/new-image.png"
  xdotool key Escape; sleep 0.3
  # The picture changed: the program would ask whether to save it.
  kill -9 $pid; wait $pid || true
' "$quovo" "$work" "$out"
ls -l "$out"
