#!/usr/bin/env bash
# The web console over 100,000 event lines in 200 pieces and a history of 1,000,000 rows: the
# first page of the kind's events and of the history, a search by name, the delay of live lines
# behind their publication and orbel-web's memory, in Chromium against the release orbel-web;
# beside Orbel's session window (offscreen) loading the same pieces.
#
# Usage: bench/compare_console.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                                 default build/release; ROUNDS=5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

build=${1:-build/release}
bin="$(cd "$build" && pwd)/bin"
for f in "$bin/orbel-web" "$build/bench/history_fill" "$build/bench/session_window_bench"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
done
bench_require node chromium /usr/bin/time
rounds=${ROUNDS:-5}

bench_work_folder console
data="$work/data"
session="$data/Qorvex.fms/TrComand.tty"
mkdir -p "$session"
"$build/bench/session_window_bench" write "$session"
printf '[Status]\r\nSinalizacao=0\r\nStatusBar=Aguardando\r\nAtivo=Sim\r\nCaption=Processa arquivos de COMANDOS\r\n' \
  >"$session/Status.ini"
start=$(now_ns)
"$build/bench/history_fill" "$data/Historico.db" 1000000
fill_s=$(( ($(now_ns) - start) / 1000000000 ))

node bench/console_bench.mjs "$bin" "$data" TrComand "$rounds" >"$work/console.json"

SESSION_FOLDER="$session" QT_QPA_PLATFORM=offscreen \
  /usr/bin/time -f '%M' -o "$work/rss" "$build/bench/session_window_bench" \
  --benchmark_filter='BM_LoadSession' --benchmark_format=json \
  --benchmark_out="$work/window.json" >/dev/null

/usr/bin/python3 - "$work/console.json" "$work/window.json" "$work/rss" "$fill_s" <<'PY'
import json, sys
web = json.load(open(sys.argv[1]))
runs = {b["name"]: b for b in json.load(open(sys.argv[2]))["benchmarks"]}
def ms(name):
    b = runs[name]
    return b["real_time"] * {"ms": 1, "us": 1e-3}[b["time_unit"]]
orbel_rss = int(open(sys.argv[3]).read().split()[-1]) / 1024
print(f"history of 1,000,000 rows written in {sys.argv[4]} s")
print(f"{'figure':52} {'console':>10} {'Orbel':>10}")
print(f"{'first page of the kind, 100,000 lines (ms)':52} {web['kind_first_page_ms']:10.0f} "
      f"{ms('BM_LoadSession/aggregated:1/iterations:3'):10.0f}")
print(f"{'rows on the page':52} {web['kind_rows_on_page']:10d} {100000:10d}")
print(f"{'live line behind its piece, median (ms)':52} {web['live_delay_median_ms']:10.0f} {'<= 2000':>10}")
print(f"{'live line behind its piece, worst of 20 (ms)':52} {web['live_delay_max_ms']:10.0f}")
print(f"{'history first page, 1,000,000 rows (ms)':52} {web['history_first_page_ms']:10.0f} {'-':>10}")
print(f"{'history search by name (ms)':52} {web['history_name_search_ms']:10.0f} {'-':>10}")
print(f"{'server peak memory (MiB)':52} {web['peak_mib']:10.1f} {orbel_rss:10.1f}")
PY
