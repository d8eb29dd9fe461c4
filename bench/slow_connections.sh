#!/usr/bin/env bash
# quorvaneld under many idle and slow connections: 16 client controls (bench/quorvanel_bench,
# one sender and one recipient each) move small files up and down, first alone, then while a
# holder (bench/slow_holder) keeps SLOW_COUNT TLS connections open against the same server: half
# of them idle after their handshake, half sending a request head one byte every 5 s (and opening
# a new connection whenever the server closes one, so the slow half is handshaking again at every
# head deadline). Prints the clients' rate with and without the holder, their ratio, the CPU time
# the holder and the server spent during the second round, and the server's peak resident memory
# (VmHWM). Figures recorded in bench/README.md.
#
# Usage: bench/slow_connections.sh [build-folder]   (Release with -DQORVEX_BENCH=ON; build/release)
# Settings (environment): SLOW_COUNT (10000), CLIENTS (16), SMALL_COUNT (files per client, 100),
# BENCH_TMP (work folder, default /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/quorvanel_bench"
holder="$build/bench/slow_holder"
server="$build/bin/quorvaneld"
slow_count=${SLOW_COUNT:-10000}
clients=${CLIENTS:-16}
small_count=${SMALL_COUNT:-100}
for f in "$bench" "$holder" "$server"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
done
. bench/lib.sh
bench_require openssl python3

# Each connection is a descriptor on both sides; the holder and the server inherit this.
ulimit -n "$(ulimit -Hn)"
[ "$(ulimit -n)" -gt $((slow_count + 512)) ] ||
  { echo "open-files limit $(ulimit -n) is too low for SLOW_COUNT=$slow_count" >&2; exit 1; }

bench_work_folder quorvanel-slow
bench_certificate

bench_small_files "$work/small" "$small_count"

# Users of both rounds: a round's uploads would be duplicates of the other's for the same pair.
data="$work/data"
mkdir -p "$data"
admin() { "$server" admin --data "$data" "$@" >/dev/null; }
admin --create context-add BENCH
# Round a runs alone; round h beside the held connections, before the first head deadline; rounds
# b1, b2, ... one after another once the server has begun closing the slow half, until they have
# covered a whole head deadline (20 s), so those reconnections fall inside them.
beside_rounds=(b1 b2 b3 b4 b5 b6 b7 b8 b9 b10 b11 b12)
for round in a h "${beside_rounds[@]}"; do
  for i in $(seq "$clients"); do
    for side in S R; do echo "senha-bench" | admin user-add BENCH "$side${round}X$i"; done
  done
done

"$server" --data "$data" --listen 127.0.0.1:0 --cert "$cert" --key "$work/key.pem" \
  --max-connections $((slow_count + clients * 4 + 100)) --port-file "$work/qport" \
  2>"$work/quorvaneld.log" &
server_pid=$!
pids+=($server_pid)
bench_wait_port "$work/qport"
bench_api_config

# Seconds for every client to send and receive its files, all clients at once.
round() {
  local r=$1 i t client_pids=() failed=0
  t=$(now_ns)
  for i in $(seq "$clients"); do
    "$bench" run --config "$work/api.ini" --context BENCH --sender "S${r}X$i:senha-bench" \
      --recipient "R${r}X$i:senha-bench" --work "$work/ours-${r}X$i" --small-dir "$work/small" \
      >"$work/client-${r}X$i.txt" 2>&1 &
    client_pids+=($!)
  done
  for i in "${client_pids[@]}"; do wait "$i" || failed=1; done
  [ "$failed" -eq 0 ] || { echo "a client failed (see $work/client-*.txt)" >&2; exit 1; }
  echo "$(($(now_ns) - t))e-9"
}


echo "$clients clients x $small_count files of 4 KiB up and down; $slow_count slow connections; work folder on $tmp_root"
alone=$(round a)
awk '/VmHWM/ {print $2}' "/proc/$server_pid/status" >"$work/alone_rss"
"$holder" "$qport" "$slow_count" "$cert" >"$work/holder.txt" 2>&1 &
holder_pid=$!
pids+=($holder_pid)
for _ in $(seq 1200); do grep -q ready "$work/holder.txt" && break; sleep 0.5; done
grep -q ready "$work/holder.txt" || { echo "the holder did not open its connections" >&2; exit 1; }
held=$(ls "/proc/$server_pid/fd" | wc -l)
held_rss=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")
alone_rss=$(cat "$work/alone_rss")
# CPU seconds (user + system) a process has used so far.
cpu_s() { awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"; }
held_round=$(round h)
# Only once the server has begun closing the slow half at its head deadline.
for _ in $(seq 120); do grep -qE "reopened [1-9]" "$work/holder.txt" && break; sleep 0.5; done
holder_cpu0=$(cpu_s "$holder_pid")
server_cpu0=$(cpu_s "$server_pid")
beside=0
beside_count=0
for r in "${beside_rounds[@]}"; do
  beside=$(awk -v a="$beside" -v b="$(round "$r")" 'BEGIN {print a + b}')
  beside_count=$((beside_count + 1))
  awk -v t="$beside" 'BEGIN {exit !(t >= 20)}' && break
done
holder_cpu=$(awk -v a="$(cpu_s "$holder_pid")" -v b="$holder_cpu0" 'BEGIN {print a - b}')
server_cpu=$(awk -v a="$(cpu_s "$server_pid")" -v b="$server_cpu0" 'BEGIN {print a - b}')
reopened=$(grep "^open" "$work/holder.txt" | tail -1 || true)
rss=$(awk '/VmHWM/ {print $2}' "/proc/$server_pid/status")
python3 - "$alone" "$beside" "$rss" "$clients" "$small_count" "$held" "$alone_rss" "$held_rss" \
  "$holder_cpu" "$server_cpu" "$reopened" "$beside_count" "$held_round" <<'PY'
import sys
alone, beside, rss = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
files = int(sys.argv[4]) * int(sys.argv[5]) * 2
rounds, held = int(sys.argv[12]), float(sys.argv[13])
rate_alone, rate_beside, rate_held = files / alone, files * rounds / beside, files / held
print(f"alone:                {alone:7.2f} s  {rate_alone:8.1f} files/s")
print(f"connections held:     {held:7.2f} s  {rate_held:8.1f} files/s")
print(f"slow half reopening:  {beside:7.2f} s  {rate_beside:8.1f} files/s ({rounds} rounds)")
print(f"rate ratio held:      {rate_held / rate_alone:7.2f}  (goal >= 0.8)")
print(f"rate ratio reopening: {rate_beside / rate_alone:7.2f}")
print(f"server peak RSS {rss / 1024:7.1f} MiB (goal < 300)")
print(f"server peak RSS after the round alone: {int(sys.argv[7]) / 1024:.1f} MiB")
print(f"server RSS holding the connections, before the second round: {int(sys.argv[8]) / 1024:.1f} MiB")
print(f"server descriptors while held: {sys.argv[6]}")
print(f"CPU during the reopening rounds: holder {float(sys.argv[9]):.2f} s, server {float(sys.argv[10]):.2f} s")
print(f"holder's last count: {sys.argv[11]}")
PY
