#!/usr/bin/env bash
# Pictures of the drawing tools and the colour picker taken under Xvfb into build/screenshots/:
# tools-line.png (a line being dragged, its extents in the information window), tools-drawn.png
# (after a filled rectangle and a pen stroke), picker.png (the picker opened from the pen
# button on a colour taken with the eyedropper, H mode), picker-r.png (R mode) and
# new-image.png (the new-image dialog with its colour button). The GUI tests drive the tools
# through the window's own widgets, so the pictures follow the layout wherever it puts them.
# Usage: scripts/screenshot_tools.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tests=$build/bin/quovo_gui_tests
out=$build/screenshots
[ -x "$tests" ] || { echo "no $tests: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config QUOVEX_SCREENSHOTS=$PWD/$out QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" "$tests" --gtest_filter='ToolTest.Screenshots'
ls -l "$out"/tools-*.png "$out"/picker*.png "$out"/new-image.png
