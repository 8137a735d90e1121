#!/usr/bin/env bash
# Pictures of the reduction dialogs (every page of the settings sheet, the size-limit dialogs
# and the codecs' option dialogs) taken under Xvfb into build/screenshots/reduce/.
# Usage: scripts/screenshot_reduce.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tests=$build/bin/quovo_gui_tests
out=$build/screenshots/reduce
[ -x "$tests" ] || { echo "no $tests: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config QUOVEX_SCREENSHOTS=$PWD/$out QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" "$tests" --gtest_filter='ReduceScreenshots.*'
ls -l "$out"
