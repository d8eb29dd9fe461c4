#!/usr/bin/env bash
# Drop to send on loopback: the time from a file being renamed into the demo sender's upload
# folder to its "==> Envio OK" line in the sender's event log, one file at a time, against
# quorvaneld over TLS. Two runs: woken by the folder ("DespertarComArquivos" on, the session
# interval at ten minutes, so only a wake can send in time) and timer only (off, the demo's 2 s
# interval, the 10 s session timer and the 3 s settle time).
#
# Usage: bench/wake_send.sh [build-folder]   (a Release build holding bin/quorvaneld, bin/qorvex
#                                             and bin/qorvex-demo; default build/release)
# Settings (environment): ROUNDS (20 woken files), TIMER_ROUNDS (6 timer-only files), BENCH_TMP.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${ROUNDS:-20}
timer_rounds=${TIMER_ROUNDS:-6}
. bench/lib.sh
bench_agent_programs "${1:-}"
bench_require openssl python3
bench_work_folder wake-bench
bench_certificate

data="$work/data"
mkdir -p "$data"
admin() { "$bin/quorvaneld" admin --data "$data" "$@" >/dev/null; }
admin --create context-add BENCH
for user in eon ron eoff roff; do echo "senha-bench" | admin user-add BENCH "$user"; done
"$bin/quorvaneld" --data "$data" --listen 127.0.0.1:0 --cert "$cert" --key "$work/key.pem" \
  --port-file "$work/qport" 2>"$work/quorvaneld.log" &
pids+=($!)
bench_wait_port "$work/qport"

# Renames $3 files of 64 KiB into the folder one at a time, each once the one before was sent,
# and prints the seconds of each, then min / median / max.
drops() {
  python3 - "$@" <<'PY'
import os, statistics, sys, time
outbox, log, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = []
for i in range(rounds):
    name = "w%03d.bin" % i
    beside = os.path.join(os.path.dirname(outbox.rstrip("/")), name)
    with open(beside, "wb") as f:
        f.write(os.urandom(65536))
    line = ("==> Envio OK: " + outbox + name + ". ").encode()
    start = time.monotonic()
    os.rename(beside, outbox + name)
    give_up = start + 120
    while time.monotonic() < give_up:
        if os.path.exists(log):
            with open(log, "rb") as f:
                if line in f.read():
                    break
        time.sleep(0.005)
    else:
        sys.exit("not sent within 120 s: " + name)
    times.append(time.monotonic() - start)
    time.sleep(0.3)
print(" ".join("%.2f" % t for t in times))
print("min %.2f s, median %.2f s, max %.2f s" % (min(times), statistics.median(times), max(times)))
PY
}

# One run: $1 on/off, $2 the interval in ms, $3 the files.
run() {
  local mode=$1 interval=$2 count=$3 demo="$work/demo-$1" agent wake=SIM
  [ "$mode" = on ] || wake=NAO
  printf 'senha-bench\nsenha-bench\n' | QORVEX_BIN_DIR="$bin" "$root/scripts/demo.sh" \
    --config-only "$demo" "$(cat "$work/qport")" "$cert" BENCH "e$mode" "r$mode" 1 >/dev/null
  local ini="$demo/envia/data/Qorvex.ini"
  sed -i -E "s/^(TempoDormeConsulta[A-Za-z]*)=[0-9]+/\1=$interval/" "$ini"
  sed -i -E "s/^DespertarComArquivos=[^\r]*/DespertarComArquivos=$wake/" "$ini"
  grep -q '^DespertarComArquivos=' "$ini" ||
    sed -i -E "s/^(\[TrataArquivosQuorvanel\].*)$/\1\nDespertarComArquivos=$wake/" "$ini"
  "$demo/envia/bin/qorvex" /EXEC &
  agent=$!
  pids+=("$agent")
  sleep 3 # past the start, when the watches are set
  echo "wake $mode, interval $interval ms:"
  drops "$demo/envia/saida/" "$demo/envia/data/Eventos1.log" "$count"
  kill -TERM "$agent"
  wait "$agent" || true
}

run on 600000 "$rounds"
run off 2000 "$timer_rounds"
