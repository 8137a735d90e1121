#!/usr/bin/env bash
# A common-palette batch in 1, 2 and 4 parts on this machine: the time of each step (histograms,
# palette, conversion, log join), the size of the histogram files and the time of the merge.
# The folder is made from the conformance photographs by crops and flips (as batch_compare.sh).
# Every part count must give the single run's outputs; the script checks it.
#
#   bash bench/shard_bench.sh [number of files, default 2000] [size, default 256x192]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
size=${2:-256x192}
corpora=${QUOVEX_CORPORA:-../shared/corpora}
photos=("$corpora"/photos/*.png)
cli=$PWD/build/bin/quovo-cli
for tool in "$cli" convert; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -e "${photos[0]}" ] || { echo "no photographs in $corpora/photos" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
for ((i = 0; i < count; i++)); do
  src=${photos[$((i % ${#photos[@]}))]}
  x=$(((i * 37) % 256))
  y=$(((i * 23) % 128))
  case $((i % 3)) in 0) flip=() ;; 1) flip=(-flip) ;; 2) flip=(-flop) ;; esac
  convert "$src" -crop "$size+$x+$y" +repage "${flip[@]}" "$work/in/$(printf 'p%05d.png' "$i")"
done
"$cli" batch --write "$work/run.bcs" --command 2 --in "$work/in" --out "$work/out" --out-format png \
  --colors 256 --log "$work/run.log" 2>/dev/null

now() { date +%s.%N; }
secs() { awk "BEGIN{printf \"%.2f\", $2 - $1}"; }
# Each part runs one file at a time, as one machine of a farm would with one core.
t0=$(now)
"$cli" batch "$work/run.bcs" --jobs 1 --quiet --no-refine 2>/dev/null || true
t1=$(now)
mv "$work/out" "$work/whole"
echo "files: $count of $size; single run (--jobs 1): $(secs "$t0" "$t1") s"
echo
echo "| parts | histograms (s, slowest part) | histogram files (bytes, total) | merge + palette (s) | conversion (s, slowest part) | log join (s) |"
echo "|---|---|---|---|---|---|"
for parts in 1 2 4; do
  rm -rf "$work/out" "$work/p"
  mkdir -p "$work/p"
  hist=0
  for ((i = 1; i <= parts; i++)); do
    a=$(now)
    "$cli" histogram "$work/run.bcs" --jobs 1 --quiet --no-refine --shard "$i/$parts" -o "$work/p/h$i.qvh" \
      --log "$work/p/h$i.log" 2>/dev/null || true
    hist=$(awk "BEGIN{d = $(now) - $a; print (d > $hist) ? d : $hist}")
  done
  bytes=$(cat "$work"/p/h*.qvh | wc -c)
  a=$(now)
  "$cli" common-palette "$work/run.bcs" "$work"/p/h*.qvh -o "$work/p/pal.qvf" --log "$work/p/pal.log" --quiet \
    --no-refine 2>/dev/null
  merge=$(secs "$a" "$(now)")
  conv=0
  for ((i = 1; i <= parts; i++)); do
    a=$(now)
    "$cli" batch "$work/run.bcs" --jobs 1 --quiet --no-refine --common-palette "$work/p/pal.qvf" --shard "$i/$parts" \
      --log "$work/p/c$i.log" 2>/dev/null || true
    conv=$(awk "BEGIN{d = $(now) - $a; print (d > $conv) ? d : $conv}")
  done
  logs=()
  for ((i = 1; i <= parts; i++)); do logs+=("$work/p/h$i.log"); done
  logs+=("$work/p/pal.log")
  for ((i = 1; i <= parts; i++)); do logs+=("$work/p/c$i.log"); done
  a=$(now)
  "$cli" batch --merge-logs "$work/p/merged.log" "${logs[@]}" 2>/dev/null || true
  join=$(secs "$a" "$(now)")
  diff -r -q "$work/whole" "$work/out" >/dev/null || { echo "parts $parts: outputs differ from the single run" >&2; exit 1; }
  cmp -s "$work/run.log" "$work/p/merged.log" || { echo "parts $parts: joined log differs" >&2; exit 1; }
  printf '| %d | %.2f | %d | %s | %.2f | %s |\n' "$parts" "$hist" "$bytes" "$merge" "$conv" "$join"
done
