#!/usr/bin/env bash
# Compares quovo-cli's colour reduction with two peers from Debian: pngquant without dithering
# (speed 4, --nofs) and ImageMagick "+dither -colors N", at 16, 64 and 256 colours, on the
# photographs of the conformance corpora and on one 4096 x 4096 image made from one of them
# (enlarged with ImageMagick's Lanczos filter; its many in-between colours are a hard case).
# quovo-cli runs in its default mode with all cores and with one thread, with palette
# refinement (--refine), and in its best quality (--quality best); the best quality also runs
# with error diffusion (at the default strength and at 0.5) against pngquant's default dithering.
#
# Every result is judged by the other programs, as a user comparing quantisers would
# (bench/quality_measures.py): PSNR (ImageMagick compare), mean CIEDE2000 and SSIM
# (scikit-image) and butteraugli (its Debian command). The tables give their means, the mean
# time per image and its ratio to pngquant's in the same run, and the peak resident memory
# (GNU time). The best-quality rows mark each measure against the goal: at or above pngquant on
# every measure (the dithered rows against dithering pngquant), and the undithered row's time
# at most half of pngquant's.
#
#   bash bench/compare_quantizers.sh [runs per image, default 3; the best counts]
#   QUOVEX_BASELINE_CLI=path/to/older/quovo-cli adds a row for that binary (default mode).
#   QUOVEX_BENCH_NO_MAGICK=1 leaves ImageMagick's quantiser out.
#   QUOVEX_BENCH_BIG_RUNS=N runs each reduction of the large image N times (default 1);
#   QUOVEX_BENCH_BIG_SIDE=N makes it N x N instead (a quick trial of the script).
#   QUOVEX_BENCH_BIG_ALL=1 enlarges every photograph, not only the last, and the large rows give
#   the means over them (one picture's largest butteraugli distance swings with small changes).
#   QUOVEX_BENCH_TOOLS="quovo-best pngquant ..." runs only the tools named (each quovo-best row
#   needs its peer: pngquant, and pngquant-dither for the dithered ones).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
corpora=${QUOVEX_CORPORA:-../shared/corpora}
photos=("$corpora"/photos/*.png)
cli=$PWD/build/bin/quovo-cli
baseline=${QUOVEX_BASELINE_CLI:-}
measures=$PWD/bench/quality_measures.py
for tool in "$cli" pngquant convert compare butteraugli /usr/bin/python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (bash scripts/install-deps.sh --bench)" >&2; exit 1; }
done
[ -e "${photos[0]}" ] || { echo "no photographs in $corpora/photos" >&2; exit 1; }
/usr/bin/python3 -c "import skimage" 2>/dev/null ||
  { echo "missing: python3-skimage (bash scripts/install-deps.sh --bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

big_side=${QUOVEX_BENCH_BIG_SIDE:-4096}
big_sources=("${photos[-1]}")
[ -n "${QUOVEX_BENCH_BIG_ALL:-}" ] && big_sources=("${photos[@]}")
bigs=()
for src in "${big_sources[@]}"; do
  bigs+=("$work/big-$(basename "$src")")
  convert "$src" -filter Lanczos -resize "${big_side}x${big_side}!" "${bigs[-1]}"
done
big_pixels=$((big_side * big_side))

tools=(quovo quovo-1t quovo-refine quovo-best pngquant quovo-best-dither quovo-best-dither-0.5 pngquant-dither)
[ -n "$baseline" ] && tools+=(baseline)
[ -z "${QUOVEX_BENCH_NO_MAGICK:-}" ] && tools+=(imagemagick)
if [ -n "${QUOVEX_BENCH_TOOLS:-}" ]; then
  known=" ${tools[*]} baseline imagemagick "
  read -r -a named <<<"$QUOVEX_BENCH_TOOLS"
  # A tool named twice runs once (its row would otherwise come twice, and its times would mix).
  tools=()
  for tool in "${named[@]}"; do
    [[ $known == *" $tool "* ]] || { echo "unknown tool in QUOVEX_BENCH_TOOLS: $tool" >&2; exit 1; }
    [ "$tool" != baseline ] || [ -n "$baseline" ] || { echo "baseline needs QUOVEX_BASELINE_CLI" >&2; exit 1; }
    [[ " ${tools[*]} " == *" $tool "* ]] || tools+=("$tool")
  done
  peers=" ${tools[*]} "
  [[ $peers == *" pngquant "* ]] || { echo "QUOVEX_BENCH_TOOLS needs pngquant, the peer of every row" >&2; exit 1; }
  [[ $peers != *" quovo-best-dither"* || $peers == *" pngquant-dither "* ]] ||
    { echo "QUOVEX_BENCH_TOOLS: the dithered quovo-best rows need pngquant-dither" >&2; exit 1; }
fi
big_runs=${QUOVEX_BENCH_BIG_RUNS:-1}
# ImageMagick's quantiser is left out on the large image (minutes per run).
big_tools=()
for tool in "${tools[@]}"; do [ "$tool" != imagemagick ] && big_tools+=("$tool"); done

# command TOOL N IMAGE OUT: sets argv to the command line of one reduction.
command_of() {
  case "$1" in
    quovo) argv=("$cli" reduce "$3" "$4" --colors "$2" --dither none) ;;
    quovo-1t) argv=("$cli" reduce "$3" "$4" --colors "$2" --dither none --threads 1) ;;
    quovo-refine) argv=("$cli" reduce "$3" "$4" --colors "$2" --dither none --refine) ;;
    quovo-best) argv=("$cli" reduce "$3" "$4" --colors "$2" --dither none --quality best) ;;
    quovo-best-dither) argv=("$cli" reduce "$3" "$4" --colors "$2" --dither diffusion --quality best) ;;
    quovo-best-dither-0.5)
      argv=("$cli" reduce "$3" "$4" --colors "$2" --dither diffusion --strength 0.5 --quality best) ;;
    pngquant-dither) argv=(pngquant --speed 4 --force --output "$4" "$2" "$3") ;;
    baseline) argv=("$baseline" reduce "$3" "$4" --colors "$2" --dither none) ;;
    pngquant) argv=(pngquant --speed 4 --nofs --force --output "$4" "$2" "$3") ;;
    imagemagick) argv=(convert "$3" +dither -colors "$2" "$4") ;;
  esac
}

declare -A secs psnr de ssim ba peak
# measure SET RUNS IMAGES...: fills secs, the four measures and peak for every tool and colour
# count under SET.
# The tools take turns run by run, so that a slow moment of the machine falls on all of them;
# each image counts with its best run, timed to the microsecond.
measure() {
  local set=$1 runs=$2
  shift 2
  local images=("$@")
  for n in 16 64 256; do
    local -A total_t=() total_p=() total_d=() total_s=() total_b=() max_m=()
    for img in "${images[@]}"; do
      local -A best=()
      for ((r = 0; r < runs; r++)); do
        for tool in "${set_tools[@]}"; do
          local start end t m argv
          command_of "$tool" "$n" "$img" "$work/out-$tool.png"
          start=${EPOCHREALTIME/./}
          /usr/bin/time -f "%M" -o "$work/time" "${argv[@]}" >/dev/null 2>"$work/err" ||
            { echo "$tool failed on $img: $(cat "$work/err")" >&2; exit 1; }
          end=${EPOCHREALTIME/./}
          t=$((end - start))
          read -r m <"$work/time"
          if [ -z "${best[$tool]:-}" ] || [ "$t" -lt "${best[$tool]}" ]; then best[$tool]=$t; fi
          if [ "$m" -gt "${max_m[$tool]:-0}" ]; then max_m[$tool]=$m; fi
        done
      done
      local pairs=()
      for tool in "${set_tools[@]}"; do pairs+=("$img" "$work/out-$tool.png"); done
      local k=0 p d q b
      while read -r p d q b; do
        tool=${set_tools[$k]}
        k=$((k + 1))
        total_t[$tool]=$((${total_t[$tool]:-0} + ${best[$tool]}))
        total_p[$tool]=$(awk "BEGIN{print ${total_p[$tool]:-0} + $p}")
        total_d[$tool]=$(awk "BEGIN{print ${total_d[$tool]:-0} + $d}")
        total_s[$tool]=$(awk "BEGIN{print ${total_s[$tool]:-0} + $q}")
        total_b[$tool]=$(awk "BEGIN{print ${total_b[$tool]:-0} + $b}")
      done < <(/usr/bin/python3 "$measures" "${pairs[@]}")
    done
    local count=${#images[@]}
    for tool in "${set_tools[@]}"; do
      secs[$set$tool$n]=$(awk "BEGIN{printf \"%.3f\", ${total_t[$tool]} / $count / 1e6}")
      psnr[$set$tool$n]=$(awk "BEGIN{printf \"%.3f\", ${total_p[$tool]} / $count}")
      de[$set$tool$n]=$(awk "BEGIN{printf \"%.4f\", ${total_d[$tool]} / $count}")
      ssim[$set$tool$n]=$(awk "BEGIN{printf \"%.5f\", ${total_s[$tool]} / $count}")
      ba[$set$tool$n]=$(awk "BEGIN{printf \"%.3f\", ${total_b[$tool]} / $count}")
      peak[$set$tool$n]=${max_m[$tool]}
    done
  done
}

# mark VALUE PEER HIGHER: " (met)" when VALUE is at least PEER (HIGHER=1) or at most (HIGHER=0).
mark() {
  awk -v v="$1" -v p="$2" -v h="$3" 'BEGIN{ok = h ? v >= p : v <= p; printf "%s %s", v, ok ? "(met)" : "(not met)"}'
}

# table SET PIXELS: PIXELS non-empty adds the peak memory per pixel. The best-quality rows mark
# the goal against pngquant (the dithered one against dithering pngquant).
table() {
  local set=$1 pixels=${2:-}
  printf '| colours | tool | PSNR (dB) | CIEDE2000 | SSIM | butteraugli | time per image (s) | time / pngquant | peak memory (MiB) |'
  [ -n "$pixels" ] && printf ' peak (bytes/pixel) |'
  printf '\n|---|---|---|---|---|---|---|---|---|'
  [ -n "$pixels" ] && printf -- '---|'
  printf '\n'
  for n in 16 64 256; do
    for tool in "${set_tools[@]}"; do
      local ratio peer=pngquant p=${psnr[$set$tool$n]} d=${de[$set$tool$n]} q=${ssim[$set$tool$n]} b=${ba[$set$tool$n]}
      case $tool in quovo-best-dither*) peer=pngquant-dither ;; esac
      ratio=$(awk "BEGIN{b=${secs[${set}pngquant$n]}; if (b > 0) printf \"%.2f\", ${secs[$set$tool$n]} / b; else print \"-\"}")
      if [[ $tool == quovo-best* ]]; then
        p=$(mark "$p" "${psnr[$set$peer$n]}" 1)
        d=$(mark "$d" "${de[$set$peer$n]}" 0)
        q=$(mark "$q" "${ssim[$set$peer$n]}" 1)
        b=$(mark "$b" "${ba[$set$peer$n]}" 0)
        # The time goal is the undithered mode's; a dithered row's time is only reported.
        [ "$peer" = pngquant ] && ratio=$(mark "$ratio" 0.5 0)
      fi
      printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |' "$n" "$tool" "$p" "$d" "$q" "$b" "${secs[$set$tool$n]}" \
        "$ratio" "$((${peak[$set$tool$n]} / 1024))"
      [ -n "$pixels" ] && printf ' %s |' "$(awk "BEGIN{printf \"%.1f\", ${peak[$set$tool$n]} * 1024 / $pixels}")"
      printf '\n'
    done
  done
}

set_tools=("${tools[@]}")
measure photos "$runs" "${photos[@]}"
set_tools=("${big_tools[@]}")
measure big "$big_runs" "${bigs[@]}"

echo "Photographs (${#photos[@]}, 768 x 512), best of $runs runs each:"
echo
set_tools=("${tools[@]}")
table photos
echo
if [ ${#bigs[@]} -eq 1 ]; then
  echo "One $big_side x $big_side image ($(basename "${photos[-1]}") enlarged), best of $big_runs run(s):"
else
  echo "The ${#bigs[@]} photographs enlarged to $big_side x $big_side (means), best of $big_runs run(s) each:"
fi
echo
set_tools=("${big_tools[@]}")
table big "$big_pixels"
echo
echo "quovo: default mode, all $(nproc) cores; quovo-1t: --threads 1; quovo-refine: --refine (12 iterations);"
echo "quovo-best: --quality best; no dithering in these rows. quovo-best-dither: --quality best --dither"
echo "diffusion (strength 0.8, the default), quovo-best-dither-0.5: the same at --strength 0.5;"
echo "pngquant-dither: pngquant's default dithering (speed 4). CIEDE2000 and butteraugli: lower is better."
echo "Load at the end: $(uptime | sed 's/.*load/load/')"
