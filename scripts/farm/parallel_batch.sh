#!/usr/bin/env bash
# Runs a batch settings file in N parts with GNU parallel, on this machine or on other machines
# over ssh, and joins the parts' logs into the log of the whole run.
#
#   parallel_batch.sh [--parts N] [--jobs J] [--sshlogin LOGIN]... [--work DIR]
#                     [--common-palette PALETTE.qvf] [--log MERGED.log] FILE.bcs [-- CLI-OPTIONS]
#
# Every machine must see the batch's folders, FILE.bcs and DIR at the same paths (a shared file
# system) and have quovo-cli (QUOVO_CLI names it when it is not on the PATH). With
# --common-palette the batch is a "reduction onto a common palette": the histograms of the parts
# are made in parallel, merged here into PALETTE.qvf, and the parts are converted with it.
# CLI-OPTIONS (for example --no-refine) go to every quovo-cli call; give the same ones a
# single-machine run would get. The exit status is the whole run's: 0 clean, 1 with errors.
set -euo pipefail

cli=${QUOVO_CLI:-quovo-cli}
parts=4
jobs=""
work=""
palette=""
merged=""
logins=()
while [ $# -gt 0 ]; do
  case "$1" in
    --parts) parts=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --sshlogin) logins+=(--sshlogin "$2"); shift 2 ;;
    --work) work=$2; shift 2 ;;
    --common-palette) palette=$2; shift 2 ;;
    --log) merged=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "parallel_batch.sh: unknown option $1" >&2; exit 2 ;;
    *) bcs=$1; shift ;;
  esac
done
extra=("$@")
[ -n "${bcs:-}" ] || { echo "parallel_batch.sh: no batch settings file" >&2; exit 2; }
command -v parallel >/dev/null || { echo "parallel_batch.sh: GNU parallel is not installed" >&2; exit 2; }

bcs=$(realpath "$bcs")
work=$(realpath -m "${work:-$(dirname "$bcs")/parts}")
mkdir -p "$work"
merged=$(realpath -m "${merged:-$work/batch.log}")
[ -z "$palette" ] || palette=$(realpath -m "$palette")
# The remote shells get one quoted command line each.
q() {
  local s
  s=$(printf '%q ' "$@")
  printf '%s' "${s% }"
}
opts=""
[ ${#extra[@]} -eq 0 ] || opts=$(q "${extra[@]}")
run_parts() {  # run_parts TEMPLATE: {} is the part number
  seq 1 "$parts" | parallel ${jobs:+-j "$jobs"} "${logins[@]+"${logins[@]}"}" --halt never "$1" || true
}

logs=()
if [ -n "$palette" ]; then
  run_parts "$(q "$cli" histogram "$bcs") --quiet --shard {}/$parts -o $(q "$work")/hist{}.qvh --log $(q "$work")/hist{}.log $opts"
  hists=()
  for i in $(seq 1 "$parts"); do
    [ -f "$work/hist$i.qvh" ] || { echo "parallel_batch.sh: part $i made no histogram file; see $work/hist$i.log" >&2; exit 1; }
    hists+=("$work/hist$i.qvh")
    logs+=("$work/hist$i.log")
  done
  "$cli" common-palette "$bcs" "${hists[@]}" -o "$palette" --log "$work/palette.log" --quiet "${extra[@]+"${extra[@]}"}"
  logs+=("$work/palette.log")
  run_parts "$(q "$cli" batch "$bcs") --quiet --common-palette $(q "$palette") --shard {}/$parts --log $(q "$work")/part{}.log $opts"
else
  run_parts "$(q "$cli" batch "$bcs") --quiet --shard {}/$parts --log $(q "$work")/part{}.log $opts"
fi
for i in $(seq 1 "$parts"); do logs+=("$work/part$i.log"); done
exec "$cli" batch --merge-logs "$merged" "${logs[@]}"
