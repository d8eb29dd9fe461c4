#!/usr/bin/env bash
# Drop to arrival on loopback: the time from a file being renamed into the demo sender's upload
# folder to its arrival in the demo receiver's input folder, one file at a time, through
# quorvaneld over TLS. The sender is woken by its folder in both runs; the receiver either by the
# service (its listing waiting at quorvaneld, "DespertarComArquivos" on, its interval at ten
# minutes, so only a wake can receive in time) or by its timer alone (off, the demo's 2 s
# interval and the 10 s session timer), which is how it received before.
#
# Usage: bench/wake_receive.sh [build-folder]   (a Release build holding bin/quorvaneld,
#                                                bin/qorvex and bin/qorvex-demo; default build/release)
# Settings (environment): ROUNDS (40 files woken), TIMER_ROUNDS (10 files timer only), BENCH_TMP.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${ROUNDS:-40}
timer_rounds=${TIMER_ROUNDS:-10}
. bench/lib.sh
bench_agent_programs "${1:-}"
bench_require openssl python3
bench_work_folder receive-bench
bench_certificate

bench_start_quorvaneld eon ron eoff roff

# Sets key $2 of the agent configuration $1 to $3, adding it to section TrataArquivosQuorvanel.
set_key() {
  sed -i -E "s/^$2=[^\r]*/$2=$3/" "$1"
  grep -q "^$2=" "$1" || sed -i -E "s/^(\[TrataArquivosQuorvanel\].*)$/\1\n$2=$3/" "$1"
}

# One run: $1 on/off (the receiver's wakes), $2 the receiver's interval in ms, $3 the files.
run() {
  local mode=$1 interval=$2 count=$3 demo="$work/demo-$1" sender receiver wake=SIM
  [ "$mode" = on ] || wake=NAO
  printf 'senha-bench\nsenha-bench\n' | QORVEX_BIN_DIR="$bin" "$root/scripts/demo.sh" \
    --config-only "$demo" "$(cat "$work/qport")" "$cert" BENCH "e$mode" "r$mode" 1 >/dev/null
  sed -i -E "s/^(TempoDormeConsulta[A-Za-z]*)=[0-9]+/\1=600000/" "$demo/envia/data/Qorvex.ini"
  set_key "$demo/envia/data/Qorvex.ini" DespertarComArquivos SIM
  sed -i -E "s/^(TempoDormeConsulta[A-Za-z]*)=[0-9]+/\1=$interval/" "$demo/recebe/data/Qorvex.ini"
  set_key "$demo/recebe/data/Qorvex.ini" DespertarComArquivos "$wake"
  "$demo/recebe/bin/qorvex" /EXEC &
  receiver=$!
  "$demo/envia/bin/qorvex" /EXEC &
  sender=$!
  pids+=("$receiver" "$sender")
  sleep 5 # past the start, when the watches are set and the first listing waits
  echo "receiver wakes $mode, its interval $interval ms:"
  bench_drops "$demo/envia/saida/" "$count" 4096 received "$demo/recebe/entrada/"
  kill -TERM "$sender" "$receiver"
  wait "$sender" "$receiver" || true
}

run on 600000 "$rounds"
run off 2000 "$timer_rounds"
