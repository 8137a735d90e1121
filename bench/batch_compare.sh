#!/usr/bin/env bash
# Batch conversion of a folder of photographs to 256-colour PNG: quovo-cli batch against
# ImageMagick's mogrify and pngquant over the same files, in the same run. The folder is made
# from the conformance photographs by crops and flips. Prints the wall time of each tool, its
# ratio to quovo-cli's, and the mean PSNR of the outputs against the inputs (ImageMagick compare).
#
#   bash bench/batch_compare.sh [number of files, default 200] [jobs, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-200}
jobs=${2:-2}
corpora=${QUOVEX_CORPORA:-../shared/corpora}
photos=("$corpora"/photos/*.png)
cli=$PWD/build/bin/quovo-cli
for tool in "$cli" pngquant mogrify convert compare; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -e "${photos[0]}" ] || { echo "no photographs in $corpora/photos" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/quovo" "$work/mogrify" "$work/pngquant"

# The input folder: crops of 512x384 at moving offsets, every other one flipped or flopped.
for ((i = 0; i < count; i++)); do
  src=${photos[$((i % ${#photos[@]}))]}
  x=$(((i * 37) % 256))
  y=$(((i * 23) % 128))
  case $((i % 3)) in
    0) flip=() ;;
    1) flip=(-flip) ;;
    2) flip=(-flop) ;;
  esac
  convert "$src" -crop "512x384+$x+$y" +repage "${flip[@]}" "$work/in/$(printf 'p%03d.png' "$i")"
done

"$cli" batch --write "$work/run.bcs" --command 1 --in "$work/in" --out "$work/quovo" --out-format png \
  --colors 256 2>/dev/null

now() { date +%s.%N; }
t0=$(now)
"$cli" batch "$work/run.bcs" --jobs "$jobs" --quiet 2>/dev/null
t1=$(now)
# ImageMagick in the same number of processes, without dithering like the others.
ls "$work/in"/*.png | xargs -P "$jobs" -n 25 mogrify -path "$work/mogrify" +dither -colors 256
t2=$(now)
ls "$work/in"/*.png | xargs -P "$jobs" -n 25 pngquant --speed 4 --nofs --force --ext .png 256 --skip-if-larger 2>/dev/null || true
# pngquant writes beside its input with --ext; move the results away.
t3=$(now)

psnr() {
  local dir=$1 total=0 n=0 p
  for f in "$work/in"/*.png; do
    local o="$dir/$(basename "$f")"
    [ -e "$o" ] || continue
    p=$( (compare -metric PSNR "$f" "$o" null: 2>&1 || true) | awk '{print $1}')
    total=$(awk "BEGIN{print $total + $p}")
    n=$((n + 1))
  done
  awk "BEGIN{if ($n) printf \"%.2f\", $total / $n; else print \"-\"}"
}

tq=$(awk "BEGIN{print $t1 - $t0}")
tm=$(awk "BEGIN{print $t2 - $t1}")
tp=$(awk "BEGIN{print $t3 - $t2}")
# pngquant replaced the inputs; compare its outputs against fresh copies of the crops.
mv "$work/in"/*.png "$work/pngquant/"
for ((i = 0; i < count; i++)); do
  src=${photos[$((i % ${#photos[@]}))]}
  x=$(((i * 37) % 256))
  y=$(((i * 23) % 128))
  case $((i % 3)) in 0) flip=() ;; 1) flip=(-flip) ;; 2) flip=(-flop) ;; esac
  convert "$src" -crop "512x384+$x+$y" +repage "${flip[@]}" "$work/in/$(printf 'p%03d.png' "$i")"
done

printf '%d files, %d jobs\n\n' "$count" "$jobs"
printf '| tool | wall time (s) | time / quovo-cli | mean PSNR (dB) |\n|---|---|---|---|\n'
for row in "quovo-cli batch:$tq:$work/quovo" "mogrify +dither -colors 256:$tm:$work/mogrify" \
  "pngquant --speed 4 --nofs:$tp:$work/pngquant"; do
  IFS=: read -r name t dir <<<"$row"
  printf '| %s | %.2f | %.2f | %s |\n' "$name" "$t" "$(awk "BEGIN{print $t / $tq}")" "$(psnr "$dir")"
done
