#!/usr/bin/env bash
# Times the Quorvanel client control (bench/quorvanel_bench against quorvaneld) and curl
# (against nginx serving a plain folder with WebDAV PUT) moving the same bytes on loopback over
# TLS, with one self-signed certificate for both: one large file each way and many 4 KiB files
# each way, curl keeping one connection for all the small files. Then times full listings of
# 10,000 and 100,000 waiting files. Prints the figures and ratios recorded in bench/README.md.
#
# Usage: bench/compare_quorvanel.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                                     default build/release)
# Settings (environment): LARGE_MIB (default 256; 1024 for the 1 GiB figure), SMALL_COUNT
# (1000), LIST_COUNTS ("10000 100000"), ROUNDS (transfer rounds, median kept; 1), LIST_ROUNDS
# (3), BENCH_TMP (folder for the work files, default /dev/shm so the disk stays out of it).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/quorvanel_bench"
server="$build/bin/quorvaneld"
large_mib=${LARGE_MIB:-256}
small_count=${SMALL_COUNT:-1000}
list_counts=${LIST_COUNTS:-10000 100000}
rounds=${ROUNDS:-1}
list_rounds=${LIST_ROUNDS:-3}
for f in "$bench" "$server"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
done
. bench/lib.sh
bench_require nginx curl openssl python3

bench_work_folder quorvanel-bench

elapsed() { echo "$(($(now_ns) - $1))e-9"; }

# One certificate for both servers; both clients trust it as their only authority.
bench_certificate

# The bytes both sides move.
mkdir -p "$work/src/small"
head -c $((large_mib * 1048576)) /dev/urandom >"$work/src/large.bin"
bench_small_files "$work/src/small" "$small_count"

# quorvaneld: one context, a sender and a recipient, and one user per listing size whose
# waiting files are written into the store before the server starts.
data="$work/data"
mkdir -p "$data"
admin() { "$server" admin --data "$data" "$@" >/dev/null; }
admin --create context-add BENCH
users=(ANA BETA)
for n in $list_counts; do users+=("L$n"); done
for u in "${users[@]}"; do echo "senha-bench" | admin user-add BENCH "$u"; done
list_args=()
for n in $list_counts; do
  "$bench" seed --data "$data" --context BENCH --user "L$n" --count "$n" >>"$work/seed.txt"
  list_args+=(--list "L$n:senha-bench:$n")
done
"$server" --data "$data" --listen 127.0.0.1:0 --cert "$cert" --key "$work/key.pem" \
  --port-file "$work/qport" 2>"$work/quorvaneld.log" &
pids+=($!)
bench_wait_port "$work/qport"
bench_api_config

bench_start_nginx

# curl: seconds per step, one line "name seconds" each, like quorvanel_bench prints.
curl_round() {
  local t down="$work/curl-down"
  rm -rf "$work/www"/* "$down"
  mkdir -p "$down/small"
  t=$(now_ns)
  curl -sS --fail --cacert "$cert" -T "$work/src/large.bin" "$base/large.bin" -o /dev/null
  echo "large_up_seconds $(elapsed "$t")"
  t=$(now_ns)
  curl -sS --fail --cacert "$cert" -o "$down/large.bin" "$base/large.bin"
  echo "large_down_seconds $(elapsed "$t")"
  cmp -s "$work/src/large.bin" "$down/large.bin" || { echo "curl large copy differs" >&2; exit 1; }
  rm -f "$down/large.bin" "$work/www/large.bin"
  # One invocation per direction: curl keeps its connection from one URL to the next.
  local up_cfg="$work/curl-up.cfg" down_cfg="$work/curl-down.cfg" f name
  : >"$up_cfg"
  : >"$down_cfg"
  for f in "$work/src/small"/*; do
    name=$(basename "$f")
    printf 'upload-file = "%s"\nurl = "%s/small/%s"\noutput = "/dev/null"\n' "$f" "$base" "$name" >>"$up_cfg"
    printf 'url = "%s/small/%s"\noutput = "%s/small/%s"\n' "$base" "$name" "$down" "$name" >>"$down_cfg"
  done
  t=$(now_ns)
  curl -sS --fail --cacert "$cert" -K "$up_cfg"
  echo "small_up_seconds $(elapsed "$t")"
  t=$(now_ns)
  curl -sS --fail --cacert "$cert" -K "$down_cfg"
  echo "small_down_seconds $(elapsed "$t")"
  [ "$(ls "$down/small" | wc -l)" -eq "$small_count" ] || { echo "curl small copies missing" >&2; exit 1; }
  rm -rf "$down"
}

echo "large file $large_mib MiB, $small_count files of 4 KiB, $rounds round(s), work folder on $tmp_root"
for r in $(seq "$rounds"); do
  curl_round >>"$work/curl.txt"
  "$bench" run --config "$work/api.ini" --context BENCH --sender ANA:senha-bench \
    --recipient BETA:senha-bench --work "$work/ours" --large "$work/src/large.bin" \
    --small-dir "$work/src/small" >>"$work/ours.txt"
done
"$bench" run --config "$work/api.ini" --context BENCH --sender ANA:senha-bench \
  --recipient BETA:senha-bench --work "$work/ours" --rounds "$list_rounds" "${list_args[@]}" \
  >>"$work/ours.txt"

python3 - "$work/ours.txt" "$work/curl.txt" "$work/seed.txt" "$large_mib" "$small_count" "$list_counts" <<'PY'
import statistics, sys
def load(path, label):
    runs = {}
    for line in open(path):
        name, value = line.split()
        runs.setdefault(name, []).append(float(value))
    for k, v in runs.items():
        if len(v) > 1:
            print(f"{label} {k}: " + " ".join(f"{x:.3f}" for x in v))
    return {k: statistics.median(v) for k, v in runs.items()}
ours, curl = load(sys.argv[1], "control"), load(sys.argv[2], "curl")
seed = load(sys.argv[3], "seed")
mib, small = float(sys.argv[4]), float(sys.argv[5])
print()
print(f"{'transfer':28} {'control':>12} {'curl':>12} {'ratio':>8}  goal")
for d in ("up", "down"):
    o, c = mib / ours[f"large_{d}_seconds"], mib / curl[f"large_{d}_seconds"]
    print(f"{'large ' + d + ' (MiB/s)':28} {o:12.1f} {c:12.1f} {o / c:8.2f}  >= 0.9 (throughput)")
for d, key in (("up", "small_up"), ("down", "small_down"), ("down, marked received", "small_down_marked")):
    o = ours[key + "_seconds"] / small * 1e3
    c = curl["small_" + d.split(",")[0] + "_seconds"] / small * 1e3
    print(f"{'4 KiB ' + d + ' (ms/file)':28} {o:12.3f} {c:12.3f} {o / c:8.2f}  <= 2 (per-file cost)")
print()
print(f"{'listing':28} {'seconds':>12} {'us/file':>12}")
for n in sys.argv[6].split():
    s = ours[f"list_L{n}_seconds"]
    print(f"{n + ' waiting files':28} {s:12.3f} {s / int(n) * 1e6:12.1f}")
print()
print("seeding the store: " + ", ".join(f"{k[len('seed_seconds_L'):]} rows {v:.1f} s" for k, v in seed.items()))
PY
