#!/usr/bin/env bash
# Runs the view renderer benchmark (bench/view_render) and prints, per case, the milliseconds
# per frame of the renderer and of Qt's scaled drawImage of the same area in the same run, as
# CPU time (the machine may be shared: wall time then mostly measures waiting), and their ratio.
#
# Repetitions of the cases run in random order, so that changes in the load of a shared
# machine hit both sides alike; the medians are shown.
#
#   bash bench/compare_view_render.sh [repetitions, default 9]
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-9}
bin=build/bin/quovex_view_bench
[ -x "$bin" ] || { echo "build first: cmake --build build --target quovex_view_bench" >&2; exit 1; }
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bin" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_format=json >"$json"
python3 - "$json" <<'PY'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name, zoom, blend = b["run_name"].split("/")
    key = (int(zoom.split(":")[1]), int(blend.split(":")[1]))
    rows.setdefault(key, {})[name] = (b["cpu_time"], b["real_time"])
print(f"{'zoom':>6} {'mode':>11} {'ours cpu ms':>12} {'Qt cpu ms':>10} {'ratio':>6} {'ours wall':>10} {'Qt wall':>8}")
for (zoom, blend), r in sorted(rows.items(), key=lambda kv: (kv[0][1], kv[0][0])):
    ours = r.get("BM_Renderer")
    peer = r.get("BM_QtPeer")
    mode = "blend+grid" if blend else "rgb+grid"
    if not ours:
        continue
    if peer:
        print(f"{zoom:>5}% {mode:>11} {ours[0]:>12.2f} {peer[0]:>10.2f} {ours[0] / peer[0]:>6.2f} {ours[1]:>10.2f} {peer[1]:>8.2f}")
    else:
        print(f"{zoom:>5}% {mode:>11} {ours[0]:>12.2f} {'-':>10} {'-':>6} {ours[1]:>10.2f} {'-':>8}")
PY
