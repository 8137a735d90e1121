#!/usr/bin/env bash
# Regenerates the pictures of the user manual (docs/manual/*.png) from the real program under
# Xvfb: the main window and two menus (scripts/screenshot.sh), then the palette window, the
# reduction settings sheet, the batch dialog and the help window opened from the menus. Look at
# the pictures before committing them.
# Usage: scripts/manual_screenshots.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
quovo=$build/bin/quovo
manual=docs/manual
shots=$build/screenshots
for tool in xvfb-run xdotool convert import; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$quovo" ] || { echo "no $quovo: build first" >&2; exit 1; }

bash scripts/screenshot.sh "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 128x96 plasma:fractal -colors 48 PNG8:"$work/palette.png"
# No browser is registered in the empty home: the help opens in the program's window.
export HOME=$work XDG_CONFIG_HOME=$work/config
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -e
  "$0" "$1/palette.png" &
  pid=$!
  sleep 4
  # A first start: the main window takes nine tenths of the screen, centred (its corner at
  # 64, 40), with the palette window shown.
  import -window root "$2/manual-palette.png"
  # Image menu > 減色設定 (the first item), File menu > 一括変換, Help menu > 目次.
  xdotool mousemove 213 51 click 1; sleep 0.8
  xdotool mousemove 254 74 click 1; sleep 1.5
  import -window root "$2/manual-reduce.png"
  xdotool key Escape; sleep 0.8
  xdotool mousemove 93 51 click 1; sleep 0.8
  xdotool key b; sleep 1.5
  import -window root "$2/manual-batch.png"
  xdotool key Escape; sleep 0.8
  xdotool mousemove 553 51 click 1; sleep 0.8
  xdotool key c; sleep 2
  import -window root "$2/manual-help.png"
  kill $pid; wait $pid || true
  exit 0
' "$quovo" "$work" "$shots"

# The pictures the pages show, cut to the part that matters and kept small (the main window's
# corner is at 64, 40 of the 1280 x 800 screen).
convert "$shots/main.png" -crop 1152x720+64+40 +repage -resize 800x "$manual/main.png"
convert "$shots/menu-file.png" -crop 500x420+64+40 +repage "$manual/menu-file.png"
convert "$shots/menu-image.png" -crop 640x600+64+40 +repage "$manual/menu-image.png"
convert "$shots/manual-palette.png" -crop 690x440+64+100 +repage "$manual/palette-window.png"
convert "$shots/manual-reduce.png" -crop 600x566+332+78 +repage "$manual/reduce-sheet.png"
convert "$shots/manual-batch.png" -crop 722x422+269+149 +repage "$manual/batch-setup.png"
convert "$shots/manual-help.png" -crop 760x622+0+0 +repage "$manual/help-window.png"
for f in main menu-file menu-image palette-window reduce-sheet batch-setup help-window; do
  # Stripped of dates so that an unchanged picture gives an unchanged file.
  convert "$manual/$f.png" -strip "$manual/$f.png"
done
ls -l "$manual"/*.png
