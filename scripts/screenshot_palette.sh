#!/usr/bin/env bash
# Starts quovo under Xvfb with a 16-colour picture of four banks' worth of colours, opens the
# palette window, selects every colour and opens the sort and unify dialogs, taking a
# screenshot of each step into build/screenshots/ (palette.png, palette-selected.png,
# palette-sort.png, palette-unify.png, palette-menu.png).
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
  win=$(xdotool search --name "Quovo" | head -1)
  xdotool windowactivate --sync "$win" || true
  # View > palette window.
  xdotool key alt+v; sleep 0.5; xdotool key p; sleep 1
  import -window root "$2/palette.png"
  xdotool key shift+ctrl+a; sleep 1
  import -window root "$2/palette-selected.png"
  xdotool key alt+p; sleep 0.7
  import -window root "$2/palette-menu.png"
  xdotool key r; sleep 1
  import -window root "$2/palette-sort.png"
  xdotool key Escape; sleep 0.5
  xdotool key alt+p; sleep 0.5; xdotool key j; sleep 1
  import -window root "$2/palette-unify.png"
  xdotool key Escape; sleep 0.5
  kill $pid; wait $pid || true
' "$quovo" "$work" "$out"
ls -l "$out"
