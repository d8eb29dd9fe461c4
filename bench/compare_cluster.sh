#!/usr/bin/env bash
# Files per second and MiB/s through quorvaneld as it grows past one machine: one instance on
# SQLite, then 1, 2 and 4 instances (INSTANCES) on one PostgreSQL database and one content folder
# behind HAProxy (TCP mode, TLS through to the instances). In each, 16 senders (processes of the
# client control, bench/quorvanel_bench send) start at once and share the small files; then one
# sender sends the large file. Prints the machine's cores, the figures recorded in
# bench/README.md and the growth from one instance to the most. The instances, PostgreSQL,
# HAProxy and the senders share the machine: the growth needs cores for all of them.
#
# Usage: bench/compare_cluster.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                                   default build/release)
# Settings (environment): SMALL_COUNT (default 1000), LARGE_MIB (256), SENDERS (16), INSTANCES
# ("1 2 4"), BENCH_TMP (folder for the work files, the stores and PostgreSQL's cluster; default
# /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/quorvanel_bench"
server="$build/bin/quorvaneld"
small_count=${SMALL_COUNT:-1000}
large_mib=${LARGE_MIB:-256}
senders=${SENDERS:-16}
instances=${INSTANCES:-1 2 4}
for f in "$bench" "$server"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
done
. bench/lib.sh
bench_require haproxy openssl python3
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pg_bin/initdb" ] || { echo "PostgreSQL's server is missing: scripts/install-deps.sh" >&2; exit 1; }

bench_work_folder cluster-bench
bench_certificate
mkdir -p "$work/src/small"
head -c $((large_mib * 1048576)) /dev/urandom >"$work/src/large.bin"
bench_small_files "$work/src/small" "$small_count"

# PostgreSQL of the bench's own: a fresh cluster, loopback only, no Unix socket, password
# logins. postgres refuses to run as root, so as root it runs as the Debian package's user.
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(runuser -u postgres --)
  chmod 711 "$work"
fi
pg="$work/pg"
mkdir -p "$pg"
echo "senha-bench" >"$pg/pw"
[ ${#as_pg[@]} -eq 0 ] || chown -R postgres: "$pg"
"${as_pg[@]}" "$pg_bin/initdb" -D "$pg/data" -U bench --pwfile "$pg/pw" -A scram-sha-256 \
  -E UTF8 --no-locale >/dev/null
pg_port=$(free_port)
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -o \
  "-p $pg_port -c listen_addresses=127.0.0.1 -c unix_socket_directories='' -c max_connections=100" \
  start >/dev/null
pg_stop() { "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null 2>&1 || true; }
trap 'pg_stop; bench_cleanup' EXIT
printf '127.0.0.1:%s:*:bench:senha-bench\n' "$pg_port" >"$work/pgpass"
chmod 600 "$work/pgpass"
database() { echo "host=127.0.0.1 port=$pg_port dbname=$1 user=bench passfile=$work/pgpass"; }
creates=()
for n in $instances; do creates+=(-c "CREATE DATABASE db$n"); done
PGPASSFILE="$work/pgpass" "$pg_bin/psql" -q -h 127.0.0.1 -p "$pg_port" -U bench -d postgres \
  "${creates[@]}"

# The senders' accounts, one for every 16 senders: the logon slow-down lets one account on one
# address have 16 logons in progress before it counts them, and all senders here are 127.0.0.1.
sender_accounts() { for a in $(seq $(((senders + 15) / 16))); do echo "ANA$a"; done; }

# A store: data folder $1, database $2 (empty for SQLite); context BENCH, senders ANA1...,
# recipient BETA.
prepare_store() {
  local args=(--data "$1")
  [ -z "$2" ] || args+=(--database "$2")
  mkdir -p "$1"
  [ -z "$2" ] || "$server" admin "${args[@]}" schema-update >/dev/null
  "$server" admin "${args[@]}" --create context-add BENCH >/dev/null
  for u in BETA $(sender_accounts); do
    echo "senha-bench" | "$server" admin "${args[@]}" user-add BENCH "$u" >/dev/null
  done
}

# An instance on data folder $1 and database $2 (may be empty); its port goes in $3.
start_instance() {
  local args=(--data "$1" --listen 127.0.0.1:0 --cert "$cert" --key "$work/key.pem" --port-file "$3")
  [ -z "$2" ] || args+=(--database "$2")
  rm -f "$3"
  "$server" "${args[@]}" 2>>"$3.log" &
  pids+=($!)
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
  "$(command -v haproxy || echo /usr/sbin/haproxy)" -db -q -f "$work/haproxy.cfg" &
  pids+=($!)
  for _ in $(seq 100); do (echo >"/dev/tcp/127.0.0.1/$hport") 2>/dev/null && break; sleep 0.1; done
  qport=$hport
}

# The senders against the service at $qport: "name seconds" lines into $1.
send_all() {
  local out="$1" t k
  bench_api_config
  local common=(--config "$work/api.ini" --context BENCH --recipient BETA:senha-bench)
  local spids=() pid
  t=$(now_ns)
  for k in $(seq 0 $((senders - 1))); do
    "$bench" send "${common[@]}" --sender "ANA$((k / 16 + 1)):senha-bench" \
      --small-dir "$work/src/small" --share "$k/$senders" >>"$out.senders" &
    spids+=($!)
  done
  for pid in "${spids[@]}"; do wait "$pid"; done
  echo "small_seconds $(($(now_ns) - t))e-9" >>"$out"
  "$bench" send "${common[@]}" --sender ANA1:senha-bench --large "$work/src/large.bin" >>"$out"
}

echo "$small_count files of 4 KiB from $senders senders at once, then one file of $large_mib MiB; work folder on $tmp_root"
prepare_store "$work/sqlite" ""
start_instance "$work/sqlite" "" "$work/sqlite.port"
qport=$(cat "$work/sqlite.port")
send_all "$work/sqlite.txt"

for n in $instances; do
  prepare_store "$work/pg$n" "$(database "db$n")"
  ports=()
  for i in $(seq "$n"); do
    start_instance "$work/pg$n" "$(database "db$n")" "$work/pg$n-$i.port"
    ports+=("$(cat "$work/pg$n-$i.port")")
  done
  start_haproxy "${ports[@]}"
  send_all "$work/pg$n.txt"
done

echo
echo "machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
python3 - "$work" "$small_count" "$large_mib" $instances <<'PY'
import sys
work, small, mib = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
counts = [int(n) for n in sys.argv[4:]]
def load(name):
    values = {}
    for line in open(f"{work}/{name}.txt"):
        key, value = line.split()
        values[key] = float(value)
    return values
rows = [("1 instance, SQLite", load("sqlite"))]
rows += [(f"{n} instance{'s' if n > 1 else ''}, PostgreSQL, HAProxy", load(f"pg{n}")) for n in counts]
print()
print(f"{'setup':34} {'small files/s':>14} {'small MiB/s':>12} {'large MiB/s':>12}")
for name, v in rows:
    fps = small / v["small_seconds"]
    print(f"{name:34} {fps:14.1f} {fps * 4096 / 1048576:12.2f} {mib / v['large_up_seconds']:12.1f}")
one, most = rows[1][1], rows[-1][1]
print()
print(f"growth from {counts[0]} to {counts[-1]} instances on PostgreSQL: small files "
      f"x{one['small_seconds'] / most['small_seconds']:.2f}, "
      f"large file x{one['large_up_seconds'] / most['large_up_seconds']:.2f}; "
      f"{counts[-1]} instances against SQLite's one: small files "
      f"x{rows[0][1]['small_seconds'] / most['small_seconds']:.2f}")
PY
