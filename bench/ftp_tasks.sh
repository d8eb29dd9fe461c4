#!/usr/bin/env bash
# Per-file cost of the FTP sessions when the files come in many small tasks of one server rather
# than one large task: 100 tasks of 10 files against 1 task of 1,000 files (4 KiB each), each way,
# with the tasks handing their logged-on connection on ("shared", as an activation runs them now)
# and with a connection per task ("per-task", as before). Prints seconds, milliseconds per file,
# the per-file ratio of the many tasks to the one task, and the commands proftpd received per
# file (its command log); with STRACE=1 also the system calls of the agent's side per file, all
# of them and the sendto calls that carry the commands and the uploads' data (strace -f -c, which
# slows the runs: their seconds then do not count).
#
# Usage: bench/ftp_tasks.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON; default
#                                             build/release)
# Settings (environment): TASKS (100) and FILES (10) for the many tasks, ROUNDS (1), STRACE (0),
# BENCH_TMP (folder for the work files, default /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/ftp_tasks_bench"
tasks=${TASKS:-100}
files=${FILES:-10}
rounds=${ROUNDS:-1}
use_strace=${STRACE:-0}
[ -x "$bench" ] || { echo "missing $bench: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
. bench/lib.sh
bench_require proftpd openssl python3
[ "$use_strace" = 1 ] && bench_require strace

bench_work_folder ftp-tasks
home="$work/home"
mkdir -p "$home"
total=$((tasks * files))
bench_small_files "$work/src" "$total"

bench_proftpd "MaxInstances 200
LogFormat comandos \"%m\"
ExtendedLog $work/commands.log ALL comandos"
for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$ftp_port") 2>/dev/null && break; sleep 0.05; done

# The files of one shape, split into task folders t000... on the side the operation reads.
lay_out() { # op task-count files-per-task
  rm -rf "$home"/t* "$work"/t* "$work/in" "$work/data"
  local side="$work" i=0 n=0 names
  [ "$1" = get ] && side="$home"
  mapfile -t names < <(ls "$work/src")
  for ((i = 0; i < $2; i++)); do
    local dir
    dir=$(printf '%s/t%03d' "$side" "$i")
    mkdir -p "$dir" "$(printf '%s/t%03d' "$home" "$i")" "$(printf '%s/in/t%03d' "$work" "$i")"
    for ((j = 0; j < $3; j++)); do cp "$work/src/${names[n]}" "$dir/"; n=$((n + 1)); done
  done
}

run() { # mode op task-count files-per-task -> "seconds commands syscalls"
  lay_out "$2" "$3" "$4"
  : >"$work/commands.log"
  local t0 t1 calls=""
  t0=$(now_ns)
  if [ "$use_strace" = 1 ]; then
    strace -f -c -o "$work/strace.txt" "$bench" "$1" "$2" "$ftp_port" ana senha-bench "$work" "$3" "$4" >/dev/null
    # calls is the fourth column, whether or not an errors column follows.
    calls="$(awk '$NF == "total" { print $4 }' "$work/strace.txt")/$(awk '$NF == "sendto" { print $4 }' "$work/strace.txt")"
  else
    "$bench" "$1" "$2" "$ftp_port" ana senha-bench "$work" "$3" "$4" >/dev/null
  fi
  t1=$(now_ns)
  local got
  if [ "$2" = get ]; then got=$(find "$work/in" -type f | wc -l); else got=$(find "$home" -type f | wc -l); fi
  [ "$got" = $(($3 * $4)) ] || { echo "$1 $2 $3x$4: $got files of $(($3 * $4))" >&2; exit 1; }
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }') $(wc -l <"$work/commands.log") $calls"
}

printf '%-9s %-3s %-10s %8s %8s %8s %9s %s\n' mode op shape seconds ms/file ratio cmds/file "calls/file (all/sendto)"
for _ in $(seq "$rounds"); do for op in get put; do for mode in per-task shared; do
  read -r s1 c1 k1 <<<"$(run "$mode" "$op" 1 "$total")"
  read -r sn cn kn <<<"$(run "$mode" "$op" "$tasks" "$files")"
  for shape in one many; do
    if [ $shape = one ]; then s=$s1 c=$c1 k=${k1:-} label="1x$total"; else s=$sn c=$cn k=${kn:-} label="${tasks}x$files"; fi
    ratio=""
    [ $shape = many ] && ratio=$(awk -v a="$sn" -v b="$s1" 'BEGIN { printf "%.2f", a / b }')
    printf '%-9s %-3s %-10s %8s %8s %8s %9s %s\n' "$mode" "$op" "$label" "$s" \
      "$(awk -v a="$s" -v n="$total" 'BEGIN { printf "%.2f", a * 1000 / n }')" "$ratio" \
      "$(awk -v a="$c" -v n="$total" 'BEGIN { printf "%.2f", a / n }')" \
      "$([ -n "$k" ] && awk -v a="${k%/*}" -v b="${k#*/}" -v n="$total" 'BEGIN { printf "%.1f/%.1f", a / n, b / n }')"
  done
done; done; done
