#!/usr/bin/env bash
# Starts quovo under Xvfb with two sample images, takes screenshots of the whole screen and
# leaves them in build/screenshots/ (main.png: two MDI windows; menu-file.png and
# menu-image.png: menus open; pointer.png: the information window reading a pixel).
# Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
quovo=$build/bin/quovo
out=$build/screenshots
[ -x "$quovo" ] || { echo "no $quovo: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 160x120 gradient:'#2060c0-#f0d020' "$work/gradient.png"
convert -size 96x96 pattern:checkerboard -colors 16 PNG8:"$work/palette.png"
export HOME=$work XDG_CONFIG_HOME=$work/config
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -e
  "$0" "$1/gradient.png" "$1/palette.png" &
  pid=$!
  sleep 4
  import -window root "$2/main.png"
  if command -v xdotool >/dev/null; then
    # The File menu, then the Image menu, opened with the mouse.
    xdotool mousemove 25 11 click 1; sleep 1
    import -window root "$2/menu-file.png"
    xdotool key Escape; sleep 0.5
    xdotool mousemove 150 11 click 1; sleep 1
    import -window root "$2/menu-image.png"
    xdotool key Escape; sleep 0.5
    # Pointer over the first picture: the information window reads the pixel.
    xdotool mousemove 285 300; sleep 1
    import -window root "$2/pointer.png"
  fi
  kill $pid; wait $pid || true
' "$quovo" "$work" "$out"
ls -l "$out"
