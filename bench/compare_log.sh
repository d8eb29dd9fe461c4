#!/usr/bin/env bash
# Log lines from four threads at once: p_Log in mode 2 (each message appended to the log file and
# to its daily copy) against a plain std::ofstream append loop writing the same two lines, all in
# one fresh folder. Prints messages and appended lines per second and the ratio recorded in
# bench/README.md.
#
# Usage: bench/compare_log.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                               default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/log_bench"
[ -x "$bench" ] || { echo "missing $bench: build with -DQORVEX_BENCH=ON" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

"$bench" --benchmark_min_time="${MIN_TIME:-2}" --benchmark_repetitions="${REPETITIONS:-3}" \
  --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/log.json" >/dev/null

/usr/bin/python3 - "$work/log.json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
def rate(prefix):
    for name, b in runs.items():
        if name.startswith(prefix):
            return b["items_per_second"]
    raise SystemExit("no result for " + prefix)
ours = rate("BM_LogMode2/")
plain = rate("BM_PlainAppendTwoFiles/")
print(f"{'4 threads, mode 2':28} {'messages/s':>12} {'lines/s':>12}")
print(f"{'p_Log':28} {ours:12.0f} {2 * ours:12.0f}")
print(f"{'std::ofstream append loop':28} {plain:12.0f} {2 * plain:12.0f}")
print(f"p_Log / plain loop: {ours / plain:.2f}")
PY
