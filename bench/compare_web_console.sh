#!/usr/bin/env bash
# The web console over 100,000 event lines in 200 pieces and 1,000,000 history rows: the first
# pages, how far the live stream runs behind a published piece, and the program's peak memory,
# beside Orbel's session window over the same kind of session (compare_session_window.sh) when
# that benchmark is built.
#
# Usage: bench/compare_web_console.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                                      default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh

build=${1:-build/release}
bench="$build/bench/web_console_bench"
program="$build/bin/orbel-web"
for f in "$bench" "$program"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
done
bench_require curl

bench_work_folder web_console
data="$work/data"
"$bench" seed "$data"
printf 'senha-do-bench-123\n' | "$program" user add bench --role viewer --accounts "$work/users" >/dev/null
printf 'listen = 127.0.0.1:0\nfolder = %s\naccounts = %s\n' "$data" "$work/users" >"$work/web.conf"
"$program" --config "$work/web.conf" --port-file "$work/port" 2>"$work/web.log" &
web_pid=$!
pids+=("$web_pid")
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
cookie=$(curl -fsS -D - -o /dev/null --data 'user=bench&password=senha-do-bench-123' \
  "http://127.0.0.1:$port/api/logon" | sed -n 's/^[Ss]et-[Cc]ookie: \([^;]*\);.*/\1/p')
"$bench" measure "$port" "$cookie" "$data"
echo "orbel-web peak resident memory: $(awk '/VmHWM/ {printf "%.1f MiB", $2/1024}' "/proc/$web_pid/status")"

if [ -x "$build/bench/session_window_bench" ]; then
  echo
  echo "Orbel's session window over 100,000 lines, for comparison:"
  bench/compare_session_window.sh "$build"
fi
