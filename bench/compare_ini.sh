#!/usr/bin/env bash
# Times an INI key write and read on a file of 200 keys, and a log-line append, done by our
# routines (bench/ini_bench), by crudini, and by a plain std::ofstream append loop, all in one
# fresh folder. Prints microseconds per operation and the ratios recorded in bench/README.md.
#
# Usage: bench/compare_ini.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                               default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/ini_bench"
rounds=${ROUNDS:-100}
[ -x "$bench" ] || { echo "missing $bench: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
command -v crudini >/dev/null || { echo "crudini is missing: scripts/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

"$bench" --benchmark_format=json --benchmark_out="$work/ours.json" >/dev/null

# The same 200-key layout the benchmark writes: 10 sections, CR LF line ends.
ini="$work/crudini.ini"
for s in $(seq 0 9); do
  printf '[Secao%d]\r\n' "$s"
  for k in $(seq "$s" 10 199); do
    printf 'Chave%d=valor de configuração %d\r\n' "$k" "$k"
  done
  printf '\r\n'
done >"$ini"

# Microseconds per run of a command, over $rounds runs.
per_run() {
  local start end
  start=$(date +%s%N)
  for i in $(seq "$rounds"); do "$@" "$i" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / 1000 / rounds))
}
crudini_set() { crudini --set "$ini" Secao5 Chave105 "$1"; }
crudini_get() { crudini --get "$ini" Secao5 Chave105; }
set_us=$(per_run crudini_set)
get_us=$(per_run crudini_get)

/usr/bin/python3 - "$work/ours.json" "$set_us" "$get_us" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def us(name):
    b = runs[name]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale
rows = [
    ("INI key write, 200-key file", us("BM_IniWriteKey"), "crudini --set", float(sys.argv[2])),
    ("INI key read, 200-key file", us("BM_IniReadKey"), "crudini --get", float(sys.argv[3])),
    ("log line append", us("BM_GravaLinha"), "std::ofstream append", us("BM_OfstreamAppendLine")),
]
print(f"{'operation':32} {'ours us':>10} {'other':22} {'other us':>10} {'ours/other':>11}")
for op, ours, other, theirs in rows:
    print(f"{op:32} {ours:10.1f} {other:22} {theirs:10.1f} {ours / theirs:11.3f}")
print()
print(f"batch: read 200 keys from one snapshot {us('BM_IniSnapshotRead200'):.1f} us, "
      f"write 200 keys in one update {us('BM_IniUpdate200'):.1f} us")
PY
