#!/bin/sh
# What the agent costs while it has nothing to do: the time from start to its first activity
# signal, and the CPU time and peak resident memory of one idle minute in application mode with
# all eight session kinds enabled and no tasks, beside `sleep` for the same time as the floor.
#
#   bench/agent_idle.sh build/release [seconds]
set -eu
build=${1:?usage: agent_idle.sh <build folder> [seconds]}
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of the program whose companion file puts the data folder beside it.
mkdir -p "$work/bin" "$work/data"
cp "$build/bin/qorvex" "$work/bin/qorvex"
printf '[Paths]\r\nData=%s/data\r\n' "$work" > "$work/bin/Quorvanel.ini"
{
    printf '[TrataArquivosQuorvanel]\r\n'
    for key in Entradas Recibos Genericos Comandos DownloadsAvulsos UploadsAvulsos \
               DownloadsFtp UploadsFtp; do
        printf 'Ativar%s=SIM\r\n' "$key"
    done
} > "$work/data/Qorvex.ini"

now_ms() { date +%s%3N; }

start=$(now_ms)
/usr/bin/time -f '%U %S %M' -o "$work/agent.time" "$work/bin/qorvex" /EXEC &
agent=$!
while ! grep -q 'Finalizar=NÃO' "$work/data/RunSvAGT.ini" 2>/dev/null; do sleep 0.01; done
ready=$(now_ms)
while ! grep -q 'GetTickCount=' "$work/data/Qorvex.fms/Monitor.ini" 2>/dev/null; do
    sleep 0.01
done
signal=$(now_ms)
# CPU time of the agent itself over the idle window only, in clock ticks (utime + stime).
pid=$(pgrep -P "$agent" -x qorvex)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
printf '[Executar]\r\nFinalizar=SIM\r\n' > "$work/data/RunSvAGT.ini.new"
mv "$work/data/RunSvAGT.ini.new" "$work/data/RunSvAGT.ini"
wait "$agent"

/usr/bin/time -f '%U %S %M' -o "$work/sleep.time" sleep "$seconds"

read -r au as am < "$work/agent.time"
read -r su ss sm < "$work/sleep.time"
echo "start-up until ready (run-control reset): $((ready - start)) ms"
echo "start-up until first activity signal:     $((signal - start)) ms (9000 ms nominal)"
hz=$(getconf CLK_TCK)
echo "idle window of ${seconds} s, agent CPU: $(( (after - before) * 1000 / hz )) ms"
echo "whole run (start, idle, stop), agent: user ${au} s, system ${as} s, peak RSS ${am} KiB"
echo "idle ${seconds} s, sleep:        user ${su} s, system ${ss} s, peak RSS ${sm} KiB"
