#!/usr/bin/env bash
# Starts quovo under Xvfb with a 48-colour picture, opens the
# palette window, selects colours, opens the grid's popup menu and each dialog of the palette
# commands, taking a screenshot of each step into build/screenshots/palette*.png.
# Usage: scripts/screenshot_palette.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
quovo=$build/bin/quovo
out=$build/screenshots
[ -x "$quovo" ] || { echo "no $quovo: build first" >&2; exit 1; }
for tool in xvfb-run xdotool convert import; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 128x96 plasma:fractal -colors 48 PNG8:"$work/palette.png"
export HOME=$work XDG_CONFIG_HOME=$work/config
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -e
  "$0" "$1/palette.png" &
  pid=$!
  sleep 4
  # View menu > palette window, with the mouse (no window manager gives the keyboard focus).
  xdotool mousemove 292 11 click 1; sleep 1
  import -window root "$2/menu-view.png"
  xdotool mousemove 357 101 click 1; sleep 1
  import -window root "$2/palette.png"
  # Entries 3..20 selected: shift-click on the grid (docked at the left, below the bank bar).
  xdotool mousemove 60 165 click 1; sleep 0.3
  xdotool keydown shift mousemove 76 181 click 1 keyup shift; sleep 1
  import -window root "$2/palette-selected.png"
  # A real drag: entry 5 moved to the front of the palette.
  import -window root "$2/palette-before-drag.png"
  xdotool mousemove 92 165 mousedown 1; sleep 0.3
  for x in 80 60 40 20 8 5; do xdotool mousemove $x 165; sleep 0.2; done
  xdotool mouseup 1; sleep 1
  import -window root "$2/palette-dragged.png"
  xdotool mousemove 120 190 click 3; sleep 1
  import -window root "$2/palette-popup.png"
  xdotool key Escape; sleep 0.5
  xdotool mousemove 225 11 click 1; sleep 1
  import -window root "$2/palette-menu.png"
  xdotool key Escape; sleep 0.5
  # The dialogs, each opened from the popup menu of the grid.
  for item in tone:201 gradient:245 sort:267 rotate:517 unify:539 colours:563 banks:607; do
    xdotool mousemove 120 190 click 3; sleep 0.8
    xdotool mousemove 200 "${item#*:}" click 1; sleep 1.2
    import -window root "$2/palette-${item%%:*}.png"
    xdotool key Escape; sleep 0.6
  done
  kill $pid; wait $pid || true
  exit 0
  kill $pid; wait $pid || true
' "$quovo" "$work" "$out"
ls -l "$out"
