#!/usr/bin/env bash
# Files per second and MiB/s through quorvaneld as it grows past one machine: one instance on
# SQLite, then 1, 2 and 4 instances (INSTANCES) on one PostgreSQL database and one content folder
# behind HAProxy (TCP mode, TLS through to the instances). In each, SENDERS senders (processes of
# the client control, bench/quorvanel_bench send) start at once and share the small files; then
# one sender sends the large file. Each setup runs ROUNDS rounds (each to a recipient of its own,
# so no file is a duplicate of the last round's) and keeps the median. Besides the figures, each
# setup prints the CPU each part spent per small file and, on PostgreSQL, the statements and the
# writing transactions (each one a commit flushed to the WAL) per file: what the growth needs.
#
# PIN=1 gives each part CPUs of its own (taskset): INSTANCE_CPUS per instance (the SQLite one
# too), as if each had a machine of its own, one for HAProxy, PG_CPUS for PostgreSQL and the
# rest for the senders. On a machine shared with other work the sets still share the cores
# with it, but no part of the bench takes another's.
#
# Usage: bench/compare_cluster.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                                   default build/release)
# Settings (environment): SMALL_COUNT (default 20000), LARGE_MIB (256), SENDERS (64), INSTANCES
# ("1 2 4"), ROUNDS (3), PIN (0), INSTANCE_CPUS (2), PG_CPUS (3), BENCH_TMP (folder for the
# work files and the content; default /dev/shm), PG_TMP (folder for PostgreSQL's cluster;
# default /var/tmp, a disk, so its commits are flushed as a production server's are).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/quorvanel_bench"
server="$build/bin/quorvaneld"
small_count=${SMALL_COUNT:-20000}
large_mib=${LARGE_MIB:-256}
senders=${SENDERS:-64}
instances=${INSTANCES:-1 2 4}
rounds=${ROUNDS:-3}
pin=${PIN:-0}
instance_cpus=${INSTANCE_CPUS:-2}
pg_cpus=${PG_CPUS:-3}
pg_tmp=${PG_TMP:-/var/tmp}
for f in "$bench" "$server"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
done
. bench/lib.sh
bench_require haproxy openssl python3 taskset
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pg_bin/initdb" ] || { echo "PostgreSQL's server is missing: scripts/install-deps.sh" >&2; exit 1; }

bench_work_folder cluster-bench
bench_certificate
mkdir -p "$work/src/small"
head -c $((large_mib * 1048576)) /dev/urandom >"$work/src/large.bin"
bench_small_files "$work/src/small" "$small_count"
last_instances=$(echo "$instances" | awk '{print $NF}')

# CPU sets when pinned: instance i (from 1) gets the i-th block of INSTANCE_CPUS from CPU 0,
# then one for HAProxy, PG_CPUS for PostgreSQL and the rest for the senders.
cores=$(nproc)
if [ "$pin" = 1 ]; then
  fixed=$((last_instances * instance_cpus + 1 + pg_cpus))
  [ "$fixed" -lt "$cores" ] || {
    echo "PIN=1 needs more than $fixed CPUs ($last_instances x $instance_cpus for the instances, 1 for HAProxy, $pg_cpus for PostgreSQL), this machine has $cores" >&2
    exit 1
  }
  cpu_range() { echo "$1-$(($1 + $2 - 1))"; }
  instance_set() { cpu_range $((($1 - 1) * instance_cpus)) "$instance_cpus"; }
  haproxy_set=$((last_instances * instance_cpus))
  pg_set=$(cpu_range $((haproxy_set + 1)) "$pg_cpus")
  sender_set=$(cpu_range $((haproxy_set + 1 + pg_cpus)) $((cores - fixed)))
fi
# Sets on to the words that run a command on CPU set $1 when pinned, to none otherwise; taskset
# runs the command in its own process, so $! of "${on[@]}" command & is the command's.
pin_to() {
  on=()
  if [ "$pin" = 1 ]; then on=(taskset -c "$1"); fi
}

# PostgreSQL of the bench's own: a fresh cluster, loopback only, no Unix socket, password
# logins, its files on PG_TMP. postgres refuses to run as root, so as root it runs as the
# Debian package's user.
as_pg=()
pg=$(mktemp -d -p "$pg_tmp" cluster-bench-pg.XXXXXX)
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(runuser -u postgres --)
  chmod 711 "$work"
  chown postgres: "$pg"
fi
echo "senha-bench" >"$pg/pw"
"${as_pg[@]}" "$pg_bin/initdb" -D "$pg/data" -U bench --pwfile "$pg/pw" -A scram-sha-256 \
  -E UTF8 --no-locale >/dev/null
pg_port=$(free_port)
pin_to "${pg_set:-}"
"${on[@]}" "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -o \
  "-p $pg_port -c listen_addresses=127.0.0.1 -c unix_socket_directories='' -c max_connections=200 -c shared_preload_libraries=pg_stat_statements" \
  start >/dev/null
pg_stop() { "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null 2>&1 || true; }
trap 'pg_stop; rm -rf "$pg"; bench_cleanup' EXIT
printf '127.0.0.1:%s:*:bench:senha-bench\n' "$pg_port" >"$work/pgpass"
chmod 600 "$work/pgpass"
database() { echo "host=127.0.0.1 port=$pg_port dbname=$1 user=bench passfile=$work/pgpass"; }
sql() { PGPASSFILE="$work/pgpass" "$pg_bin/psql" -qAt -h 127.0.0.1 -p "$pg_port" -U bench -d "$1" -c "$2"; }
for n in $instances; do sql postgres "CREATE DATABASE db$n"; sql "db$n" "CREATE EXTENSION pg_stat_statements"; done

# The senders' accounts, one for every 16 senders: the logon slow-down lets one account on one
# address have 16 logons in progress before it counts them, and all senders here are 127.0.0.1.
sender_accounts() { for a in $(seq $(((senders + 15) / 16))); do echo "ANA$a"; done; }

# A store: data folder $1, database $2 (empty for SQLite); context BENCH, senders ANA1...,
# recipients BETA1... (one per round).
prepare_store() {
  local args=(--data "$1")
  [ -z "$2" ] || args+=(--database "$2")
  mkdir -p "$1"
  [ -z "$2" ] || "$server" admin "${args[@]}" schema-update >/dev/null
  "$server" admin "${args[@]}" --create context-add BENCH >/dev/null
  for u in $(seq -f 'BETA%g' "$rounds") $(sender_accounts); do
    echo "senha-bench" | "$server" admin "${args[@]}" user-add BENCH "$u" >/dev/null
  done
}

# Instance $4 (from 1) on data folder $1 and database $2 (may be empty); its port goes in $3.
start_instance() {
  local args=(--data "$1" --listen 127.0.0.1:0 --cert "$cert" --key "$work/key.pem" --port-file "$3")
  [ -z "$2" ] || args+=(--database "$2")
  rm -f "$3"
  pin_to "$([ "$pin" != 1 ] || instance_set "$4")"
  "${on[@]}" "$server" "${args[@]}" 2>>"$3.log" &
  pids+=($!)
  setup_pids+=($!)
  bench_wait_port "$3"
}

# HAProxy in front of the ports given, as docs/deployment.md has it (plain TCP checks here);
# sets qport to its own.
start_haproxy() {
  local hport i=0
  hport=$(free_port)
  {
    printf 'global\n    maxconn 4096\ndefaults\n    mode tcp\n    timeout connect 2s\n'
    printf '    timeout client 10m\n    timeout server 10m\n    retries 2\n    option redispatch\n'
    printf 'frontend quorvanel\n    bind 127.0.0.1:%s\n    default_backend quorvaneld\n' "$hport"
    printf 'backend quorvaneld\n    balance leastconn\n    default-server check inter 1s\n'
    for p in "$@"; do i=$((i + 1)); printf '    server q%s 127.0.0.1:%s\n' "$i" "$p"; done
  } >"$work/haproxy.cfg"
  pin_to "${haproxy_set:-}"
  "${on[@]}" "$(command -v haproxy || echo /usr/sbin/haproxy)" -db -q -f "$work/haproxy.cfg" &
  pids+=($!)
  haproxy_pid=$!
  for _ in $(seq 100); do (echo >"/dev/tcp/127.0.0.1/$hport") 2>/dev/null && break; sleep 0.1; done
  qport=$hport
}

# CPU time in clock ticks of the processes given, with their children that ended.
cpu_ticks() {
  local pid total=0
  for pid in "$@"; do
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || continue
    total=$((total + $(sed 's/.*) //' "/proc/$pid/stat" | awk '{print $12 + $13 + $14 + $15}')))
  done
  echo "$total"
}
# PostgreSQL's processes: the postmaster and its backends.
pg_pids() { local pm; pm=$(head -n 1 "$pg/data/postmaster.pid"); echo "$pm" $(pgrep -P "$pm"); }
# The CPU the senders (this shell's children that ended) used so far, in ticks. times runs in
# this shell, not in a command substitution's, whose children are its own.
sender_ticks() {
  times >"$work/times"
  sender_ticks=$(tail -n 1 "$work/times" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%d\n", s * 100 }')
}

# One round: the senders against the service at $qport send the small files to BETA$2, then one
# sends the large file; "name value" lines into $1. $3: the setup's database, or empty.
send_round() {
  local out="$1" to="BETA$2" db="$3" t k xid0=0 pg0=0
  bench_api_config
  local common=(--config "$work/api.ini" --context BENCH --recipient "$to:senha-bench")
  local spids=() pid
  if [ -n "$db" ]; then
    sql "$db" "SELECT pg_stat_statements_reset()" >/dev/null
    xid0=$(sql "$db" "SELECT txid_current()")
    pg0=$(cpu_ticks $(pg_pids))
  fi
  local own0 haproxy0 senders0
  own0=$(cpu_ticks "${setup_pids[@]}")
  haproxy0=$(cpu_ticks "$haproxy_pid")
  sender_ticks
  senders0=$sender_ticks
  t=$(now_ns)
  pin_to "${sender_set:-}"
  for k in $(seq 0 $((senders - 1))); do
    "${on[@]}" "$bench" send "${common[@]}" --sender "ANA$((k / 16 + 1)):senha-bench" \
      --small-dir "$work/src/small" --share "$k/$senders" >>"$out.senders" &
    spids+=($!)
  done
  for pid in "${spids[@]}"; do wait "$pid"; done
  sender_ticks
  {
    echo "small_seconds $(($(now_ns) - t))e-9"
    echo "instance_ticks $(($(cpu_ticks "${setup_pids[@]}") - own0))"
    echo "haproxy_ticks $(($(cpu_ticks "$haproxy_pid") - haproxy0))"
    echo "sender_ticks $((sender_ticks - senders0))"
    if [ -n "$db" ]; then
      echo "pg_ticks $(($(cpu_ticks $(pg_pids)) - pg0))"
      # txid_current() takes one itself; statements of the bench's own connection are left out.
      echo "writing_transactions $(($(sql "$db" "SELECT txid_current()") - xid0 - 1))"
      echo "statements $(sql "$db" "SELECT coalesce(sum(calls), 0) FROM pg_stat_statements s WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) AND query NOT LIKE '%pg_stat_statements%' AND query <> 'SELECT txid_current()'")"
    fi
  } >>"$out"
  "${on[@]}" "$bench" send "${common[@]}" --sender ANA1:senha-bench --large "$work/src/large.bin" >>"$out"
}

# The rounds of one setup: instances on data folder $1 and database $2 (empty for SQLite), $3
# of them; results in $4.
run_setup() {
  local data="$1" db="$2" count="$3" out="$4" i r ports=()
  setup_pids=()
  haproxy_pid=
  prepare_store "$data" "$db"
  for i in $(seq "$count"); do
    start_instance "$data" "$db" "$data-$i.port" "$i"
    ports+=("$(cat "$data-$i.port")")
  done
  if [ -n "$db" ]; then
    start_haproxy "${ports[@]}"
  else
    qport=${ports[0]}
  fi
  for r in $(seq "$rounds"); do send_round "$out.$r" "$r" "$(sed 's/.*dbname=\([^ ]*\).*/\1/' <<<"$db")"; done
  # The next setup starts alone: no idle instance keeps its connections or its CPU set.
  local pid
  for pid in "${setup_pids[@]}" $haproxy_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in "${setup_pids[@]}" $haproxy_pid; do wait "$pid" 2>/dev/null || true; done
}

echo "machine: $cores cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$small_count files of 4 KiB from $senders senders at once, then one file of $large_mib MiB, $rounds rounds; work folder on $tmp_root, PostgreSQL on $pg_tmp"
if [ "$pin" = 1 ]; then
  echo "CPU sets: instance i on its own $instance_cpus ($(instance_set 1) for the first), HAProxy $haproxy_set, PostgreSQL $pg_set, senders $sender_set"
fi
run_setup "$work/sqlite" "" 1 "$work/sqlite.txt"
for n in $instances; do
  run_setup "$work/pg$n" "$(database "db$n")" "$n" "$work/pg$n.txt"
done

echo "machine after: load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" "$small_count" "$large_mib" "$rounds" "$cores" $instances <<'PY'
import statistics, sys
work, small, mib, rounds, cores = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
counts = [int(n) for n in sys.argv[6:]]
tick = 0.01
def load(name):
    runs = []
    for r in range(1, rounds + 1):
        values = {}
        for line in open(f"{work}/{name}.txt.{r}"):
            key, value = line.split()
            values[key] = float(value)
        runs.append(values)
    return runs
def median(runs, key):
    return statistics.median(v[key] for v in runs if key in v)
rows = [("1 instance, SQLite", load("sqlite"))]
rows += [(f"{n} instance{'s' if n > 1 else ''}, PostgreSQL, HAProxy", load(f"pg{n}")) for n in counts]
print()
print(f"{'setup':34} {'small files/s':>14} {'(min-max)':>14} {'large MiB/s':>12}")
fps, busy_of = {}, {}
for name, runs in rows:
    each = [small / v["small_seconds"] for v in runs]
    fps[name] = statistics.median(each)
    print(f"{name:34} {fps[name]:14.0f} {f'{min(each):.0f}-{max(each):.0f}':>14} "
          f"{mib / median(runs, 'large_up_seconds'):12.0f}")
print()
print("per small file (medians): CPU ms of the instances, PostgreSQL, HAProxy and the senders; "
      "statements and writing transactions on PostgreSQL; cores busy at that rate")
print(f"{'setup':34} {'inst':>6} {'pg':>6} {'hap':>6} {'send':>6} {'stmts':>6} {'writes':>6} {'cores':>6}")
for name, runs in rows:
    per = lambda key: median(runs, key) * tick * 1000 / small if any(key in v for v in runs) else 0.0
    cpu = [per("instance_ticks"), per("pg_ticks"), per("haproxy_ticks"), per("sender_ticks")]
    stm = median(runs, "statements") / small if "statements" in runs[0] else 0.0
    wr = median(runs, "writing_transactions") / small if "writing_transactions" in runs[0] else 0.0
    busy = sum(cpu) * fps[name] / 1000
    busy_of[name] = busy
    print(f"{name:34} {cpu[0]:6.2f} {cpu[1]:6.2f} {cpu[2]:6.2f} {cpu[3]:6.2f} {stm:6.2f} {wr:6.2f} {busy:6.1f}")
one = rows[1][0]
most = rows[-1][0]
print()
print(f"growth from {counts[0]} to {counts[-1]} instances on PostgreSQL: small files "
      f"x{fps[most] / fps[one]:.2f}, large file x{median(rows[1][1], 'large_up_seconds') / median(rows[-1][1], 'large_up_seconds'):.2f}; "
      f"{counts[-1]} instances against SQLite's one: small files x{fps[most] / fps[rows[0][0]]:.2f}")
print(f"x3 from {counts[0]} instance{'s' if counts[0] > 1 else ''} keeps about {3 * busy_of[one]:.0f} cores busy "
      f"(three times {busy_of[one]:.1f}, with the CPU per file as it is at {counts[0]}); this machine has "
      f"{cores}, shared with whatever else runs")
PY
