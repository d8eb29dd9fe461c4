#!/usr/bin/env bash
# Parses and writes (with indentation) a 10 MiB protocol template list with our XML model, libxml2
# and pugixml (bench/xml_bench), and prints each one's MiB/s and ours over theirs, as recorded in
# bench/README.md.
#
# Usage: bench/compare_xml.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                               default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/xml_bench"
[ -x "$bench" ] || { echo "missing $bench: build with -DQORVEX_BENCH=ON" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --benchmark_repetitions="${ROUNDS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$work/xml.json" >/dev/null

/usr/bin/python3 - "$work/xml.json" <<'PY'
import json, sys
rate = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        rate[b["run_name"]] = b["bytes_per_second"] / (1 << 20)
print(f"{'operation':8} {'ours MiB/s':>11} {'libxml2':>9} {'pugixml':>9} {'/libxml2':>9} {'/pugixml':>9}")
for op in ("Parse", "Write"):
    ours, lx, pg = (rate[f"BM_{op}{who}"] for who in ("Ours", "Libxml2", "Pugixml"))
    print(f"{op:8} {ours:11.1f} {lx:9.1f} {pg:9.1f} {ours / lx:9.2f} {ours / pg:9.2f}")
PY
