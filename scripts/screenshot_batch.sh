#!/usr/bin/env bash
# Pictures the batch dialogs (setup, progress during and after a run, list) under Xvfb with the
# real window system platform and leaves them in build/screenshots/batch-*.png.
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
ls -l "$out"/batch-*.png
