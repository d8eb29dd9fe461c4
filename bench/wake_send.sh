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

bench_start_quorvaneld eon ron eoff roff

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
  bench_drops "$demo/envia/saida/" "$count" 65536 sent "$demo/envia/data/Eventos1.log"
  kill -TERM "$agent"
  wait "$agent" || true
}

run on 600000 "$rounds"
run off 2000 "$timer_rounds"
