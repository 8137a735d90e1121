#!/usr/bin/env bash
# A batch run as Slurm job arrays: one array task per part of the input list.
#
#   slurm_batch.sh submit FILE.bcs PARTS WORK [PALETTE.qvf]
#
# submits the jobs, each waiting for the one before (--dependency=afterany):
#   without PALETTE: the array "part" (tasks 1..PARTS), then "merge";
#   with PALETTE (a "reduction onto a common palette" batch): the array "hist", then "palette"
#   (merges the histogram files into PALETTE), the array "apply", then "merge".
# The batch's folders, FILE.bcs and WORK must be on a file system every node sees, and
# quovo-cli on every node's PATH (or named by QUOVO_CLI). The whole run's log is WORK/batch.log.
# Slurm runs this same script for each step with STEP set; SLURM_ARRAY_TASK_ID is the part.
#SBATCH --job-name=quovo-batch
#SBATCH --cpus-per-task=2
set -euo pipefail

cli=${QUOVO_CLI:-quovo-cli}

run_step() {
  local bcs=$1 parts=$2 work=$3 palette=${4:-}
  local i=${SLURM_ARRAY_TASK_ID:-1}
  case "$STEP" in
    part) exec "$cli" batch "$bcs" --quiet --shard "$i/$parts" --log "$work/part$i.log" ;;
    hist) exec "$cli" histogram "$bcs" --quiet --shard "$i/$parts" -o "$work/hist$i.qvh" --log "$work/hist$i.log" ;;
    palette)
      local hists=()
      for k in $(seq 1 "$parts"); do hists+=("$work/hist$k.qvh"); done
      exec "$cli" common-palette "$bcs" "${hists[@]}" -o "$palette" --log "$work/palette.log" --quiet ;;
    apply)
      exec "$cli" batch "$bcs" --quiet --common-palette "$palette" --shard "$i/$parts" --log "$work/part$i.log" ;;
    merge)
      local logs=()
      if [ -n "$palette" ]; then
        for k in $(seq 1 "$parts"); do logs+=("$work/hist$k.log"); done
        logs+=("$work/palette.log")
      fi
      for k in $(seq 1 "$parts"); do logs+=("$work/part$k.log"); done
      exec "$cli" batch --merge-logs "$work/batch.log" "${logs[@]}" ;;
    *) echo "slurm_batch.sh: unknown step $STEP" >&2; exit 2 ;;
  esac
}

if [ -n "${STEP:-}" ]; then
  run_step "$@"
fi

[ "${1:-}" = submit ] && [ $# -ge 4 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
bcs=$(realpath "$2"); parts=$3; work=$(realpath -m "$4"); palette=${5:+$(realpath -m "$5")}
mkdir -p "$work"
self=$(realpath "$0")
submit() {  # submit STEP [sbatch options]: prints the job id
  local step=$1; shift
  STEP=$step sbatch --parsable --export=ALL,STEP="$step" --output="$work/slurm-$step-%A_%a.out" "$@" \
    "$self" "$bcs" "$parts" "$work" "$palette"
}
if [ -n "$palette" ]; then
  hist=$(submit hist --array="1-$parts")
  pal=$(submit palette --dependency="afterany:$hist")
  apply=$(submit apply --array="1-$parts" --dependency="afterok:$pal")
  submit merge --dependency="afterany:$apply"
else
  part=$(submit part --array="1-$parts")
  submit merge --dependency="afterany:$part"
fi
