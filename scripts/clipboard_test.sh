#!/usr/bin/env bash
# The bitmap that Quovo copies, as other X11 programs see it, on a real X server (Xvfb): the GUI
# tests that copy an image and read it back through `xclip -t image/bmp`, decoded by ImageMagick,
# and that paste a bitmap xclip put on the clipboard. Exit 77 (skipped) when xvfb-run, xclip or ImageMagick is missing.
# Usage: scripts/clipboard_test.sh path/to/quovo_gui_tests
set -euo pipefail
tests=${1:?usage: $0 quovo_gui_tests}
for tool in xvfb-run xclip convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb
set +e
xvfb-run -a -s "-screen 0 1024x768x24" "$tests" \
  --gtest_filter='X11ClipboardTest.*' >"$work/out.txt" 2>&1
rc=$?
set -e
cat "$work/out.txt"
[ $rc -eq 0 ] || exit 1
if grep -q "SKIPPED" "$work/out.txt"; then exit 77; fi
grep -q "PASSED.*2 tests" "$work/out.txt"
