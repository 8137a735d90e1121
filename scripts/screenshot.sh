#!/usr/bin/env bash
# Starts quovo under Xvfb with two sample images, takes screenshots of the whole screen and
# leaves them in build/screenshots/ (main.png: two MDI windows and the tool bars; menu-file.png
# and menu-image.png: menus open; pointer.png: the information window reading a pixel;
# open-dialog.png: the file dialog; tone-preview.png and chroma-preview.png: the two preview
# dialogs beside their image; image-info.png: the image information). A first start with a
# damaged file and a 320 x 240 picture on a 1600 x 1000 screen gives first-run.png (the
# first-run window with its message box) and first-run-ok.png (the picture's new frame, just
# large enough for it).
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
    # The File menu, then the Image menu, opened with the mouse (the main window of a first
    # start takes nine tenths of the screen, centred).
    xdotool mousemove 93 51 click 1; sleep 1
    import -window root "$2/menu-file.png"
    xdotool key Escape; sleep 0.5
    xdotool mousemove 213 51 click 1; sleep 1
    import -window root "$2/menu-image.png"
    xdotool key Escape; sleep 0.5
    # Pointer over the picture in front: the information window reads the pixel.
    xdotool mousemove 470 250; sleep 1
    import -window root "$2/pointer.png"
  fi
  if command -v xdotool >/dev/null; then
    # The open dialog (Ctrl+O), then the two preview dialogs of the Image menu.
    xdotool mousemove 470 250 click 1; sleep 0.5
    xdotool key ctrl+o; sleep 1.5
    import -window root "$2/open-dialog.png"
    xdotool key Escape; sleep 0.5
    # The gradient picture (direct colour) is made active by its title, then 色調 on the
    # image tool bar, then クロマキー from the Image menu.
    xdotool mousemove 450 114 click 1; sleep 0.5
    xdotool mousemove 597 83 click 1; sleep 1.5
    import -window root "$2/tone-preview.png"
    xdotool key Escape; sleep 0.5
    xdotool mousemove 210 51 click 1; sleep 0.7; xdotool key v; sleep 0.5; xdotool key c; sleep 1.5
    import -window root "$2/chroma-preview.png"
    xdotool key Escape; sleep 0.5
    # The image information of the gradient picture, from the view tool bar.
    xdotool mousemove 449 81 click 1; sleep 1.5
    import -window root "$2/image-info.png"
    xdotool key Escape; sleep 0.5
  fi
  kill $pid; wait $pid || true
' "$quovo" "$work" "$out"
# A first start (no settings yet) on a larger screen, handed a damaged file and a small
# picture: the message box, then the window as it first opens with the picture.
first=$(mktemp -d)
trap 'rm -rf "$work" "$first"' EXIT
printf 'not a picture' >"$first/damaged.png"
convert -size 320x240 gradient:'#c04020-#20a0f0' "$first/small.png"
HOME=$first XDG_CONFIG_HOME=$first/config xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  set -e
  "$0" "$1/damaged.png" "$1/small.png" &
  pid=$!
  sleep 4
  import -window root "$2/first-run.png"
  if command -v xdotool >/dev/null; then
    xdotool key Return; sleep 1
    import -window root "$2/first-run-ok.png"
  fi
  kill $pid; wait $pid || true
' "$quovo" "$first" "$out"
ls -l "$out"
