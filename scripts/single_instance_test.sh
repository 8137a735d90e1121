#!/usr/bin/env bash
# Two real starts of quovo under Xvfb: the first opens a.png and b.png; a second start from
# another folder with the relative name c.png hands it over and ends with status 0 (a hand-over
# not taken would end with 1 after 10 s), and the first opens it; a start whose hand-over is not
# taken gives up after 10 s with a message and exit status 1, and the first, loading that
# hand-over late, still ends on TERM. Exits 77 (skipped) without xvfb-run or xdotool.
# Usage: scripts/single_instance_test.sh path/to/quovo
set -uo pipefail
quovo=$(realpath "${1:?usage: $0 path/to/quovo}")
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "skipped: needs xvfb-run and xdotool"; exit 77; }
command -v convert >/dev/null || { echo "skipped: needs ImageMagick"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/one" "$work/two"
convert -size 32x16 xc:red "$work/one/a.png" && convert -size 16x32 xc:blue "$work/one/b.png" &&
  convert -size 24x24 xc:green "$work/two/c.png" && convert -size 4096x4096 xc: +noise Random -depth 8 "$work/two/big.png" ||
  { echo "skipped: ImageMagick cannot write PNG"; exit 77; }
export HOME=$work XDG_CONFIG_HOME=$work/config

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  quovo=$1 work=$2
  wait_title() {  # wait_title TEXT SECONDS
    for _ in $(seq $(($2 * 10))); do
      xdotool search --name "$1" >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    return 1
  }
  cd "$work/one" || exit 1
  "$quovo" a.png b.png & first=$!
  # Generous waits: a loaded machine may take long to start; the behaviour is what is checked.
  wait_title "b.png @ 100%" 120 || { echo "FAIL: the first start shows no b.png window"; kill $first; exit 1; }
  cd "$work/two"
  start=$(date +%s%N)
  timeout 60 "$quovo" c.png; rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "second start: exit $rc after $ms ms"
  [ $rc -eq 0 ] || { echo "FAIL: the second start exited with $rc"; kill $first; exit 1; }
  wait_title "c.png @ 100%" 60 || { echo "FAIL: the first instance did not open c.png"; kill $first; exit 1; }
  # A first instance that does not answer (stopped): the second start gives up after 10 s,
  # says so and fails. Its hand-over (a large picture) still waits in the first instance,
  # which loads it once it goes on; a TERM at that moment ends it all the same (the load is
  # cancelled, and its report goes to the error stream instead of a box nobody answers).
  kill -STOP $first
  start=$(date +%s%N)
  timeout 60 "$quovo" big.png 2>"$work/err"; rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  kill -CONT $first
  kill -TERM $first
  for _ in $(seq 300); do kill -0 $first 2>/dev/null || break; sleep 0.1; done
  if kill -0 $first 2>/dev/null; then
    echo "FAIL: the first instance did not end on TERM while loading a hand-over"; kill -9 $first; exit 1
  fi
  wait $first || { echo "FAIL: the first instance did not end cleanly"; exit 1; }
  echo "second start to a stopped instance: exit $rc after $ms ms: $(cat "$work/err")"
  [ $rc -eq 1 ] && [ $ms -ge 9500 ] && grep -q "did not take the files" "$work/err" ||
    { echo "FAIL: the second start did not give up as it should"; exit 1; }
' _ "$quovo" "$work" || exit 1

# The first instance closed as on a normal exit: its recent files name all three, newest first.
store="$XDG_CONFIG_HOME/Norrwick/Quovex/Quovo.ini"
grep -q "$work/two/c.png" "$store" && grep -q "$work/one/b.png" "$store" && grep -q "$work/one/a.png" "$store" ||
  { echo "FAIL: the recent files do not hold a.png, b.png and c.png"; cat "$store"; exit 1; }
echo "2 passed, 0 failed"
