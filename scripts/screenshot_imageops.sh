#!/usr/bin/env bash
# Pictures of the image menu's dialogs (scaling, canvas size, rotation, shift, tone, swizzle,
# chroma key, unify, edge extension, mipmaps, alpha modification, composite options and the
# progress dialog), drawn by the GUI test program on Xvfb with the system's fonts; they are
# left in build/screenshots/imageops/.
# Usage: scripts/screenshot_imageops.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tests=$build/bin/quovo_gui_tests
out=$build/screenshots/imageops
[ -x "$tests" ] || { echo "no $tests: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config QUOVEX_SHOT_DIR=$(cd "$out" && pwd) QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" "$tests" --gtest_filter='ImageOpsTest.DialogPicturesForReview'
ls -l "$out"
