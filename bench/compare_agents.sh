#!/usr/bin/env bash
# Times files going end to end between two real agents through quorvaneld on loopback over TLS:
# one agent sends its upload folder (network uploads), the other receives into its input folder
# (network downloads), with the settings scripts/demo.sh writes. Sets: SMALL_COUNT files of
# 4 KiB, and one file of LARGE_MIB MiB; each with 1 and with 4 slots. The floor is curl moving
# the same bytes to nginx (WebDAV PUT) and back (GET) over TLS with the same certificate, one
# connection for all the small files.
#
# Each side is timed from the moment its agent starts on the files (the scan line of the sender's
# event log; the receiver's logon line) to the moment its last line of the cycle is written, so
# the 10-second activation timers stay out of the figures. The sender runs first, then the
# receiver, each alone. Beside the times, the CPU seconds each agent (its whole run) and the
# service (that side's run) used: on a machine others share, they move far less than the times.
#
# Usage: bench/compare_agents.sh [build-folder]   (a Release build holding bin/quorvaneld,
#                                                  bin/qorvex and bin/qorvex-demo; default
#                                                  build/release)
# Settings (environment): LARGE_MIB (1024), SMALL_COUNT (1000), SLOTS ("1 4"), BENCH_TMP (folder
# for the work files, default /dev/shm so the disk stays out of it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

large_mib=${LARGE_MIB:-1024}
small_count=${SMALL_COUNT:-1000}
slot_counts=${SLOTS:-1 4}
. bench/lib.sh
bench_agent_programs "${1:-}"
bench_require nginx curl openssl python3

bench_work_folder agents-bench

files_in() { find "$1" -maxdepth 1 -type f | wc -l; }
# User plus system CPU seconds process $1 has used so far.
cpu_of() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / tick }' "/proc/$1/stat"; }
seconds_since() { python3 -c "print(($(now_ns) - $1) / 1e9)"; }
# Prints the seconds from the moment file $1 first holds text $2 to the moment it holds text $3,
# waiting at most $4 seconds in all. One process polls every 5 ms: a shell loop starting grep and
# date every few milliseconds took as much of the 2 cores as the agents and doubled their times.
time_between() {
  python3 - "$@" <<'PY'
import os, sys, time
path, start, end, limit = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode(), float(sys.argv[4])
give_up = time.monotonic() + limit
began = None
read = 0
kept = b""  # the end of what was read, so a text split between two reads is still found
while time.monotonic() < give_up:
    if os.path.exists(path):
        with open(path, "rb") as log:
            log.seek(read)
            new = log.read()
        read += len(new)
        text = kept + new
        if began is None and start in text:
            began = time.monotonic()
        if began is not None and end in text:
            print(time.monotonic() - began)
            sys.exit(0)
        kept = text[-max(len(start), len(end)):]
    time.sleep(0.005)
sys.exit("timed out waiting in %s" % path)
PY
}

bench_certificate

mkdir -p "$work/src/small" "$work/src/large"
head -c $((large_mib * 1048576)) /dev/urandom >"$work/src/large/large.bin"
bench_small_files "$work/src/small" "$small_count"

# quorvaneld with a sending and a receiving user per run, so no run meets an earlier run's files.
data="$work/data"
mkdir -p "$data"
admin() { "$bin/quorvaneld" admin --data "$data" "$@" >/dev/null; }
admin --create context-add BENCH
for set in small large; do
  for slots in $slot_counts; do
    for side in e r; do echo "senha-bench" | admin user-add BENCH "$side$set$slots"; done
  done
done
"$bin/quorvaneld" --data "$data" --listen 127.0.0.1:0 --cert "$cert" --key "$work/key.pem" \
  --port-file "$work/qport" 2>"$work/quorvaneld.log" &
pids+=($!)
service=$!
bench_wait_port "$work/qport"

# One run: the set's files through a fresh pair of agents; prints "set slots send receive", then
# the CPU seconds of the sending agent, the service while it sent, the receiving agent and the
# service while it received.
agents_run() {
  local set=$1 slots=$2 demo="$work/demo-$1-$2" count agent
  printf 'senha-bench\nsenha-bench\n' | QORVEX_BIN_DIR="$bin" "$root/scripts/demo.sh" \
    --config-only "$demo" "$qport" "$cert" BENCH "e$set$slots" "r$set$slots" "$slots"
  cp "$work/src/$set"/* "$demo/envia/saida/"
  count=$(files_in "$work/src/$set")

  local service_start cpu_send cpu_service_send
  service_start=$(cpu_of "$service")
  "$demo/envia/bin/qorvex" /EXEC &
  agent=$!
  pids+=("$agent")
  local send
  send=$(time_between "$demo/envia/data/Eventos1.log" "*Referência upload:" \
    "$count arquivos enviados." 3600)
  cpu_send=$(cpu_of "$agent")
  cpu_service_send=$(python3 -c "print($(cpu_of "$service") - $service_start)")
  kill -TERM "$agent"
  wait "$agent" || true

  local cpu_receive cpu_service_receive
  service_start=$(cpu_of "$service")
  "$demo/recebe/bin/qorvex" /EXEC &
  agent=$!
  pids+=("$agent")
  local receive
  receive=$(time_between "$demo/recebe/data/Eventos0.log" ">>> Abrindo sessão Quorvanel <<<" \
    "$count Arquivos recebidos." 3600)
  cpu_receive=$(cpu_of "$agent")
  cpu_service_receive=$(python3 -c "print($(cpu_of "$service") - $service_start)")
  kill -TERM "$agent"
  wait "$agent" || true

  [ "$(files_in "$demo/recebe/entrada")" -eq "$count" ] ||
    { echo "$set/$slots: files missing at the receiver" >&2; exit 1; }
  if [ "$set" = large ]; then
    cmp -s "$work/src/large/large.bin" "$demo/recebe/entrada/large.bin" ||
      { echo "large file differs at the receiver" >&2; exit 1; }
  fi
  if grep -q "!!!" "$demo/envia/data/Erros.log" "$demo/recebe/data/Erros.log" 2>/dev/null; then
    echo "$set/$slots: errors logged, see $demo" >&2
    exit 1
  fi
  rm -rf "$demo"
  echo "$set $slots $send $receive $cpu_send $cpu_service_send $cpu_receive $cpu_service_receive"
}

bench_start_nginx

# curl: the same set up and down; prints "set up down".
curl_run() {
  local set=$1 down="$work/curl-down" up_cfg="$work/curl-up.cfg" down_cfg="$work/curl-down.cfg"
  local f name t up
  rm -rf "${work:?}/www/"* "$down"
  mkdir -p "$down"
  : >"$up_cfg"
  : >"$down_cfg"
  for f in "$work/src/$set"/*; do
    name=$(basename "$f")
    printf 'upload-file = "%s"\nurl = "%s/%s"\noutput = "/dev/null"\n' "$f" "$base" "$name" >>"$up_cfg"
    printf 'url = "%s/%s"\noutput = "%s/%s"\n' "$base" "$name" "$down" "$name" >>"$down_cfg"
  done
  t=$(now_ns)
  curl -sS --fail --cacert "$cert" -K "$up_cfg"
  up=$(seconds_since "$t")
  t=$(now_ns)
  curl -sS --fail --cacert "$cert" -K "$down_cfg"
  echo "$set $up $(seconds_since "$t")"
  [ "$(files_in "$down")" -eq "$(files_in "$work/src/$set")" ] ||
    { echo "curl copies missing" >&2; exit 1; }
  rm -rf "$down"
}

echo "$small_count files of 4 KiB, one file of $large_mib MiB, slots: $slot_counts; work folder on $tmp_root"
for set in small large; do
  curl_run "$set" >>"$work/curl.txt"
  for slots in $slot_counts; do
    agents_run "$set" "$slots" >>"$work/agents.txt"
  done
done

python3 - "$work/agents.txt" "$work/curl.txt" "$small_count" "$large_mib" <<'PY'
import sys
curl = {}
for line in open(sys.argv[2]):
    s, up, down = line.split()
    curl[s] = (float(up), float(down))
small, mib = int(sys.argv[3]), float(sys.argv[4])
print()
print(f"{'set':14} {'slots':>5} {'send s':>8} {'receive s':>9} {'total s':>8} {'curl s':>7} {'ratio':>6}  per file / rate")
cpu_lines = []
for line in open(sys.argv[1]):
    s, slots, send, receive, *cpu = line.split()
    send, receive = float(send), float(receive)
    total, floor = send + receive, sum(curl[s])
    if s == "small":
        extra = f"{total / small * 1e3:.2f} ms/file (curl {floor / small * 1e3:.2f})"
        name = f"{small} x 4 KiB"
    else:
        extra = f"{mib / send:.0f} MiB/s up, {mib / receive:.0f} MiB/s down (curl {mib / curl[s][0]:.0f}, {mib / curl[s][1]:.0f})"
        name = f"{mib:.0f} MiB"
    print(f"{name:14} {slots:>5} {send:8.2f} {receive:9.2f} {total:8.2f} {floor:7.2f} {total / floor:6.1f}  {extra}")
    cpu_lines.append(f"{name:14} {slots:>5} " + " ".join(f"{float(c):13.2f}" for c in cpu))
print()
print(f"{'CPU seconds':14} {'slots':>5} {'sending agent':>13} {'service':>13} {'receiving':>13} {'service':>13}")
print("\n".join(cpu_lines))
PY
