#!/usr/bin/env bash
# Pictures the batch dialogs (setup, progress during and after a run, list) under Xvfb with the
# real window system platform and leaves them in build/screenshots/batch-*.png; with xdotool,
# also the program itself with the two dialogs opened from the File menu (batch-menu-*.png).
# Usage: scripts/screenshot_batch.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tests=$build/bin/quovo_gui_tests
out=$(cd "$build" && pwd)/screenshots
[ -x "$tests" ] || { echo "no $tests: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb QUOVEX_SCREENSHOTS=$out \
  xvfb-run -a -s "-screen 0 1280x800x24" "$tests" --gtest_filter='BatchDialogTest.Screenshots'
if command -v xdotool >/dev/null && [ -x "$build/bin/quovo" ]; then
  HOME=$work XDG_CONFIG_HOME=$work/config xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$0" & pid=$!
    sleep 3
    xdotool mousemove 93 51 click 1; sleep 1; xdotool key b; sleep 1.5
    import -window root "$1/batch-menu-setup.png"
    xdotool key Escape; sleep 0.5
    xdotool mousemove 93 51 click 1; sleep 1; xdotool key l; sleep 1.5
    import -window root "$1/batch-menu-list.png"
    kill $pid; wait $pid || true
  ' "$build/bin/quovo" "$out"
fi
ls -l "$out"/batch-*.png
