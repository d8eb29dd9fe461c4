#!/usr/bin/env bash
# Orbel's session window over 100,000 event lines in 200 pieces: the first load in both modes, a
# refresh with nothing new and the peak memory of the whole run, beside what a user would type to
# look at the same pieces: `tail -n 100000` over them and `grep -c` of one task's lines.
#
# Usage: bench/compare_session_window.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                                         default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

build=${1:-build/release}
bench="$build/bench/session_window_bench"
[ -x "$bench" ] || { echo "missing $bench: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
rounds=${ROUNDS:-5}

bench_work_folder session_window
session="$work/TrComand.tty"
"$bench" write "$session"
pieces=()
for n in $(seq 1 200); do pieces+=("$session/$n.tty"); done

SESSION_FOLDER="$session" QT_QPA_PLATFORM=offscreen \
  /usr/bin/time -f '%M' -o "$work/rss" "$bench" --benchmark_format=json \
  --benchmark_out="$work/window.json" >/dev/null

# Median wall time of a command over the rounds, in ms.
median_ms() {
  local times=() start
  for _ in $(seq 1 "$rounds"); do
    start=$(now_ns)
    "$@" >/dev/null
    times+=($(( ($(now_ns) - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}
tail_ms=$(median_ms sh -c 'cat "$@" | tail -n 100000' sh "${pieces[@]}")
grep_ms=$(median_ms grep -c -h '\[TAREFA_07\]' "${pieces[@]}")

/usr/bin/python3 - "$work/window.json" "$work/rss" "$tail_ms" "$grep_ms" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(name, key):
    b = runs[name]
    scale = {"ms": 1, "us": 1e-3}[b["time_unit"]]
    return b[key] * scale
rss = int(open(sys.argv[2]).read().split()[-1]) / 1024
print(f"{'figure':44} {'wall ms':>10} {'CPU ms':>10}")
for mode in (1, 0):
    name = f"BM_LoadSession/aggregated:{mode}/iterations:3"
    print(f"{'load, ' + ('aggregated' if mode else 'per task'):44} "
          f"{ms(name, 'real_time'):10.1f} {ms(name, 'cpu_time'):10.1f}")
for mode in (1, 0):
    name = f"BM_RefreshNothingNew/aggregated:{mode}"
    print(f"{'refresh, nothing new, ' + ('aggregated' if mode else 'per task'):44} "
          f"{ms(name, 'real_time'):10.3f} {ms(name, 'cpu_time'):10.3f}")
print(f"{'cat pieces | tail -n 100000':44} {float(sys.argv[3]):10.1f}")
print(f"{'grep -c one task over the pieces':44} {float(sys.argv[4]):10.1f}")
print(f"peak resident memory of the whole run: {rss:.1f} MiB")
PY
