#!/usr/bin/env bash
# Starts quovo under Xvfb with a 48-colour picture, and in the palette window selects colours,
# drags an entry, opens the grid's popup menu and each dialog of the palette commands, taking a
# screenshot of each step into build/screenshots/palette*.png.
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
  # A first start: the main window takes nine tenths of the screen, centred, with the
  # palette window docked at its top left. Places below are from the window'"'"'s corner.
  at() { xdotool mousemove $(($1 + 64)) $(($2 + 40)); }
  # The View menu, with the mouse (no window manager gives the keyboard focus).
  at 292 11; xdotool click 1; sleep 1
  import -window root "$2/menu-view.png"
  xdotool key Escape; sleep 0.5
  import -window root "$2/palette.png"
  # Entries 3..20 selected: shift-click on the grid (below the bank bar).
  at 60 164; xdotool click 1; sleep 0.3
  xdotool keydown shift; at 76 180; xdotool click 1 keyup shift; sleep 1
  import -window root "$2/palette-selected.png"
  # A real drag: entry 5 moved to the front of the palette.
  import -window root "$2/palette-before-drag.png"
  at 92 164; xdotool mousedown 1; sleep 0.3
  for x in 80 60 40 20 8 5; do at $x 164; sleep 0.2; done
  xdotool mouseup 1; sleep 1
  import -window root "$2/palette-dragged.png"
  at 120 190; xdotool click 3; sleep 1
  import -window root "$2/palette-popup.png"
  xdotool key Escape; sleep 0.5
  at 225 11; xdotool click 1; sleep 1
  import -window root "$2/palette-menu.png"
  xdotool key Escape; sleep 0.5
  # The dialogs, each opened from the popup menu of the grid.
  for item in tone:201 gradient:245 sort:267 rotate:517 unify:539 colours:563 banks:607; do
    at 120 190; xdotool click 3; sleep 0.8
    at 200 "${item#*:}"; xdotool click 1; sleep 1.2
    import -window root "$2/palette-${item%%:*}.png"
    xdotool key Escape; sleep 0.6
  done
  # The palette changed: the program would ask whether to save it.
  kill -9 $pid; wait $pid || true
  exit 0
' "$quovo" "$work" "$out"
ls -l "$out"
