#!/usr/bin/env bash
# Times the image operations against ImageMagick on the same pictures, at one and at two
# threads: a 4096 x 4096 photograph scaled to 1024 x 1024, a 1024 x 1024 one scaled to 4096 x
# 4096, with each kernel, and the large one rotated by 30 degrees. Prints one table of the best
# of three times and the ratio ours / ImageMagick (below 1: faster).
#
#   bash bench/compare_imageops.sh
#
# ImageMagick reads its own pixel cache (.mpc) and writes to null:, and its start-up time (the
# same command without the operation) is taken off, so both sides time the operation alone.
# The machine may be shared: the figures are noisy.
set -euo pipefail
cd "$(dirname "$0")/.."
corpora=${QUOVEX_CORPORA:-../shared/corpora}
photo=${1:-$corpora/photos/kodim23.png}
bench=build/bin/quovex_bench
for tool in "$bench" convert; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -e "$photo" ] || { echo "no photograph $photo" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert "$photo" -resize '4096x4096!' -depth 8 "$work/big.mpc"
convert "$photo" -resize '1024x1024!' -depth 8 "$work/small.mpc"
convert "$work/big.mpc" -depth 8 "rgba:$work/big.rgba"
convert "$work/small.mpc" -depth 8 "rgba:$work/small.rgba"

# Best of three wall-clock seconds of a command.
best_of() {
  local best=""
  for r in 1 2 3; do
    local s e t
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s.%N)
    t=$(awk "BEGIN{print $e - $s}")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}

# ImageMagick: operation time = run with it - run without it.
magick() {
  local threads=$1 in=$2
  shift 2
  local base op
  base=$(best_of convert -limit thread "$threads" "$in" null:)
  op=$(best_of convert -limit thread "$threads" "$in" "$@" null:)
  awk "BEGIN{t = $op - $base; if (t < 0.001) t = 0.001; print t}"
}

QUOVEX_BENCH_BIG="$work/big.rgba" QUOVEX_BENCH_SMALL="$work/small.rgba" \
  "$bench" --benchmark_filter='BM_Scale|BM_Rotate30' --benchmark_format=csv 2>/dev/null >"$work/ours.csv"
# Our best time in seconds for a benchmark name prefix (e.g. BM_Scale/2/0/1/).
ours() {
  grep "^\"$1" "$work/ours.csv" | grep -v '_mean\|_median\|_stddev\|_cv' |
    awk -F, '{t = $3 / 1000; if (best == "" || t < best) best = t} END {print best}'
}

printf '| operation | threads | quovex (s) | ImageMagick (s) | ratio |\n|---|---|---|---|---|\n'
declare -A filter=([0]=Point [1]=Triangle [2]=Catrom [4]=Box)
declare -A name=([0]=nearest [1]=bilinear [2]=bicubic [4]=area)
for threads in 1 2; do
  for enlarge in 0 1; do
    for m in 0 1 2 4; do
      if [ "$enlarge" = 0 ]; then in="$work/big.mpc"; size=1024; label="4096->1024"; else in="$work/small.mpc"; size=4096; label="1024->4096"; fi
      if [ "$m" = 0 ]; then im=(-sample "${size}x${size}!"); else im=(-filter "${filter[$m]}" -resize "${size}x${size}!"); fi
      q=$(ours "BM_Scale/$m/$enlarge/$threads/")
      i=$(magick "$threads" "$in" "${im[@]}")
      printf '| scale %s %s | %d | %.3f | %.3f | %.2f |\n' "${name[$m]}" "$label" "$threads" "$q" "$i" \
        "$(awk "BEGIN{print $q / $i}")"
    done
  done
  q=$(ours "BM_Rotate30/$threads/")
  i=$(magick "$threads" "$work/big.mpc" -background black -rotate 30)
  printf '| rotate 30 4096 | %d | %.3f | %.3f | %.2f |\n' "$threads" "$q" "$i" "$(awk "BEGIN{print $q / $i}")"
done
