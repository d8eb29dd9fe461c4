#!/usr/bin/env bash
# Times the FTP and SFTP component (bench/ftp_bench) and the service client control
# (bench/quorvanel_bench against quorvaneld) over a link with a real round trip, beside the tools
# a user would pick instead, moving the same bytes to and from the same servers: lftp, curl and
# rclone for FTP (proftpd), OpenSSH's sftp, curl and rclone for SFTP (sshd), curl against nginx
# for the service path. Rounds alternate the tools' order; the table gives each tool's median
# and the component's median as a ratio of the best other tool's.
#
# The link: the servers in a network namespace of their own behind a veth pair, whose other end
# is bridged with tap device A; a hub (vde_switch) holds A, and a wire with a delay (wirefilter)
# joins the hub to tap device B in the clients' namespace. The kernel has no netem, so the delay
# is added in user space. Everything the script makes (three namespaces, two taps, the two
# daemons, the servers, the work folder) goes on exit, Ctrl-C included. Needs root.
#
# Usage: bench/wan.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON; default
#                                       build/release)
# Settings (environment): DELAY_MS (each way, default 25: a 50 ms round trip), LARGE_MIB (256),
# SMALL_COUNT (200), ROUNDS (3), CASES (default every case: ftp-small-put ftp-small-get
# ftp-large-put ftp-large-get sftp-small-put sftp-small-get sftp-large-put sftp-large-get
# svc-small svc-large), TOOLS (default every tool; the component always runs; "none" for the
# component alone), BENCH_TMP (work files, default /dev/shm), OURS_WRAP (a command the component's
# runs go through, e.g. "strace -f -tt -e trace=network -o /tmp/ftp.trace", to see its waits),
# RESULTS (the file each figure goes to as it comes, default /tmp/wan-results.PID.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
ftp_bench="$build/bench/ftp_bench"
svc_bench="$build/bench/quorvanel_bench"
server="$build/bin/quorvaneld"
delay_ms=${DELAY_MS:-25}
large_mib=${LARGE_MIB:-256}
small_count=${SMALL_COUNT:-200}
rounds=${ROUNDS:-3}
cases=${CASES:-ftp-small-put ftp-small-get ftp-large-put ftp-large-get sftp-small-put
  sftp-small-get sftp-large-put sftp-large-get svc-small svc-large}
only_tools=${TOOLS:-}
for f in "$ftp_bench" "$svc_bench" "$server"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
done
[ "$(id -u)" = 0 ] || { echo "wan.sh makes namespaces and tap devices: run it as root" >&2; exit 1; }

# Addresses from the range set aside for benchmarking networks, only ever inside the namespaces.
bench_host=198.18.0.1
client_ip=198.18.0.2
. bench/lib.sh
bench_require proftpd /usr/sbin/sshd nginx curl lftp sftp rclone vde_switch wirefilter ping \
  ssh-keygen openssl python3

ns_srv=qwan-srv-$$
ns_link=qwan-link-$$
ns_cli=qwan-cli-$$
bench_in_server=(ip netns exec "$ns_srv")
bench_in_client=(ip netns exec "$ns_cli")

bench_work_folder wan-bench
link_teardown() {
  local pidfile pid ns
  for pidfile in "$work/wire.pid" "$work/hub.pid"; do
    [ -s "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    # The wire runs in a session of its own under sh, fed by sleep: the whole group goes.
    kill -- "-$(ps -o pgid= "$pid" | tr -d ' ')" 2>/dev/null || kill "$pid" 2>/dev/null || true
  done
  for ns in "$ns_cli" "$ns_link" "$ns_srv"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
  done
  sleep 0.2
  for ns in "$ns_cli" "$ns_link" "$ns_srv"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}
on_exit() {
  bench_cleanup_pids_only
  link_teardown
  rm -rf "$work"
}
bench_cleanup_pids_only() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- The link -----------------------------------------------------------------------------
ip netns add "$ns_srv"
ip netns add "$ns_link"
ip netns add "$ns_cli"
ip link add qwan-s type veth peer name qwan-l netns "$ns_link"
ip link set qwan-s netns "$ns_srv"
ip -n "$ns_srv" addr add "$bench_host/24" dev qwan-s
ip -n "$ns_srv" link set qwan-s up
ip -n "$ns_srv" link set lo up
ip -n "$ns_link" link add qwan-br type bridge
ip -n "$ns_link" tuntap add dev qwan-a mode tap
for dev in qwan-l qwan-a; do ip -n "$ns_link" link set "$dev" master qwan-br up; done
ip -n "$ns_link" link set qwan-br up
ip -n "$ns_cli" tuntap add dev qwan-b mode tap
ip -n "$ns_cli" addr add "$client_ip/24" dev qwan-b
ip -n "$ns_cli" link set qwan-b up
ip -n "$ns_cli" link set lo up
ip netns exec "$ns_link" vde_switch --daemon --hub --tap qwan-a --sock "$work/hub" \
  --pidfile "$work/hub.pid" </dev/null >"$work/hub.log" 2>&1
for _ in $(seq 50); do [ -s "$work/hub.pid" ] && [ -e "$work/hub/ctl" ] && break; sleep 0.1; done
# wirefilter keeps a console on its standard input and stops when it ends: sleep holds it open.
ip netns exec "$ns_cli" setsid -f sh -c "sleep infinity | exec wirefilter -v '$work/hub:tap://qwan-b' \
  -d $delay_ms --pidfile '$work/wire.pid'" </dev/null >"$work/wire.log" 2>&1
for _ in $(seq 50); do [ -s "$work/wire.pid" ] && break; sleep 0.1; done
"${bench_in_client[@]}" ping -q -c 3 -W 2 "$bench_host" >/dev/null ||
  { echo "the link does not carry: $(cat "$work/hub.log" "$work/wire.log")" >&2; exit 1; }

# --- The bytes every tool moves -------------------------------------------------------------
home="$work/home"
mkdir -p "$work/src/small" "$work/out" "$home"
head -c $((large_mib * 1048576)) /dev/urandom >"$work/src/large.bin"
bench_small_files "$work/src/small" "$small_count"
small_names=()
for f in "$work/src/small"/*; do small_names+=("$(basename "$f")"); done

wait_port() { # port
  for _ in $(seq 200); do
    "${bench_in_client[@]}" bash -c "exec 3<>/dev/tcp/$bench_host/$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "nothing listens on $bench_host:$1" >&2
  exit 1
}

# --- The servers, all in the server's namespace ---------------------------------------------
bench_certificate
chmod 600 "$work/key.pem"
ftp_port=2121
bench_proftpd_config "$ftp_port" "$home"
cat >>"$work/proftpd.conf" <<EOF
MaxInstances 64
EOF
"${bench_in_server[@]}" proftpd -n -q -c "$work/proftpd.conf" &
pids+=($!)
wait_port "$ftp_port"

ssh-keygen -q -t ecdsa -b 256 -m PEM -N "" -f "$work/host_key"
ssh-keygen -q -t ecdsa -b 256 -m PEM -N "" -f "$work/id_bench"
cp "$work/id_bench.pub" "$work/authorized_keys"
ssh_port=2222
cat >"$work/sshd_config" <<EOF
Port $ssh_port
ListenAddress $bench_host
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
StrictModes no
UsePAM no
UseDNS no
PasswordAuthentication no
PermitRootLogin prohibit-password
MaxSessions 64
MaxStartups 64
Subsystem sftp internal-sftp
EOF
mkdir -p /run/sshd
"${bench_in_server[@]}" /usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
pids+=($!)
wait_port "$ssh_port"
echo "[$bench_host]:$ssh_port $(cut -d' ' -f1,2 "$work/host_key.pub")" >"$work/known_hosts"
host_sha256=$(ssh-keygen -lf "$work/host_key.pub" -E sha256 | sed 's/.*SHA256:\([^ ]*\).*/\1/')

data="$work/data"
mkdir -p "$data"
admin() { "$server" admin --data "$data" "$@" >/dev/null; }
admin --create context-add BENCH
for u in ANA BETA; do echo "senha-bench" | admin user-add BENCH "$u"; done
"${bench_in_server[@]}" "$server" --data "$data" --listen "$bench_host:0" --cert "$cert" \
  --key "$work/key.pem" --port-file "$work/qport" 2>"$work/quorvaneld.log" &
pids+=($!)
bench_wait_port "$work/qport"
bench_api_config
bench_start_nginx

export FTP_BENCH_HOST=$bench_host FTP_BENCH_KEY="$work/id_bench"
export FTP_BENCH_KNOWN_HOSTS="$work/known_hosts"
export RCLONE_CONFIG=/dev/null
rclone_ftp=":ftp,host=$bench_host,port=$ftp_port,user=ana,pass=$(rclone obscure senha-bench):"
rclone_sftp=":sftp,host=$bench_host,port=$ssh_port,user=root,key_file=$work/id_bench"
rclone_sftp+=",known_hosts_file=$work/known_hosts:"

# --- The round trip, idle and under load ------------------------------------------------------
# A large download runs while ping measures, so a queue in the wire or the hub would show here.
echo "link: $delay_ms ms each way (ping from the clients' side)"
"${bench_in_client[@]}" ping -q -c 10 -i 0.2 "$bench_host" | tail -1 | sed 's/^/  idle:       /'
cp "$work/src/large.bin" "$home/load.bin"
"${bench_in_client[@]}" curl -sS -o /dev/null "ftp://ana:senha-bench@$bench_host:$ftp_port/load.bin" &
load_pid=$!
sleep 2
loaded=$("${bench_in_client[@]}" ping -q -c 10 -i 0.2 "$bench_host" | tail -1)
wait "$load_pid" || true
rm -f "$home/load.bin"
echo "  under load: $loaded"
loaded_avg=$(echo "$loaded" | cut -d/ -f5)
awk -v a="$loaded_avg" -v d="$delay_ms" 'BEGIN { exit !(a >= 2 * d && a < 4 * d) }' || {
  echo "round trip under load is $loaded_avg ms, not about $((2 * delay_ms)) ms: no figures" >&2
  exit 1
}

# --- The tools --------------------------------------------------------------------------------
remote_dir() { # tool case -> the folder on disk, fresh
  local dir="$home/$1-$2"
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}
cli() { "${bench_in_client[@]}" "$@"; }
timed() { # command... -> seconds; a failure is told and leaves no figure (run in $(...))
  local t0
  t0=$(now_ns)
  # Waited for in the background, so that Ctrl-C ends the run at once: a tool that outlives it
  # (lftp retries for minutes once its server went with the same Ctrl-C) would hold the run,
  # and the clean-up ends it with everything else in the namespaces.
  trap 'exit 130' INT TERM
  "$@" >/dev/null 2>>"$work/errors.log" &
  wait $! || {
    echo "failed: $*" >&2
    tail -3 "$work/errors.log" >&2
    return 1
  }
  awk -v a="$t0" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}

ours_ftp() { # proto op remote local names...
  local proto=$1 op=$2 remote=$3 local=$4
  shift 4
  # shellcheck disable=SC2086 # OURS_WRAP is a command line of its own
  if [ "$proto" = sftp ]; then
    cli ${OURS_WRAP:-} "$ftp_bench" sftp "$op" "$ssh_port" root "" "$remote" "$local" "$@"
  else
    cli ${OURS_WRAP:-} "$ftp_bench" ftp "$op" "$ftp_port" ana senha-bench "$remote" "$local" "$@"
  fi
}

curl_many() { # proto op remote local names... : one curl, one connection, every transfer
  local proto=$1 op=$2 remote=$3 local=$4 cfg="$work/curl.cfg" port=$ftp_port
  shift 4
  [ "$proto" = sftp ] && port=$ssh_port
  : >"$cfg"
  for n in "$@"; do
    if [ "$op" = put ]; then
      printf 'upload-file = "%s/%s"\nurl = "%s://%s:%s%s/%s"\n' \
        "$local" "$n" "$proto" "$bench_host" "$port" "$remote" "$n" >>"$cfg"
    else
      printf 'url = "%s://%s:%s%s/%s"\noutput = "%s/%s"\n' \
        "$proto" "$bench_host" "$port" "$remote" "$n" "$local" "$n" >>"$cfg"
    fi
  done
  if [ "$proto" = sftp ]; then
    cli curl -sS --fail -u root: --key "$work/id_bench" --pubkey "$work/id_bench.pub" \
      --hostpubsha256 "$host_sha256" -K "$cfg"
  else
    cli curl -sS --fail -u ana:senha-bench -K "$cfg"
  fi
}

lftp_many() { # op remote local names...
  local op=$1 remote=$2 local=$3 verb=mget
  shift 3
  [ "$op" = put ] && verb=mput
  cli lftp -u ana,senha-bench -p "$ftp_port" \
    -e "set ftp:ssl-allow no; set net:max-retries 2; cd $remote; lcd $local; $verb $*; quit" \
    "$bench_host"
}

sftp_many() { # op remote local names...
  local op=$1 remote=$2 local=$3 batch="$work/sftp.batch"
  shift 3
  printf 'cd %s\nlcd %s\n' "$remote" "$local" >"$batch"
  for n in "$@"; do echo "$op $n" >>"$batch"; done
  cli sftp -q -b "$batch" -i "$work/id_bench" -o UserKnownHostsFile="$work/known_hosts" \
    -o StrictHostKeyChecking=yes -P "$ssh_port" "root@$bench_host"
}

rclone_copy() { # proto op remote local names... : rclone's own defaults (transfers at once)
  local proto=$1 op=$2 remote=$3 local=$4 base=$rclone_ftp
  shift 4
  [ "$proto" = sftp ] && base=$rclone_sftp
  # Past its cut-off (250 MiB) rclone reads a file over FTP in four streams at once and ends
  # each early, which proftpd answers with 426 and rclone takes for a failed copy.
  local streams=()
  [ "$proto" = ftp ] && streams=(--multi-thread-streams 0)
  if [ "$op" = put ] && [ $# = 1 ]; then
    cli rclone copyto "$local/$1" "$base$remote/$1"
  elif [ "$op" = put ]; then
    cli rclone copy "$local" "$base$remote"
  else
    cli rclone copy "${streams[@]}" "$base$remote" "$local"
  fi
}

# Every tool must have moved every byte, or its figure is worth nothing.
check_copy() { # from-folder to-folder names...
  local from=$1 to=$2 n
  shift 2
  for n in "$@"; do
    cmp -s "$from/$n" "$to/$n" || { echo "$tool $case: $n differs" >&2; exit 1; }
  done
}

# Kept after the run: a long run's figures outlive a failure at its end.
results=${RESULTS:-/tmp/wan-results.$$.txt}
: >"$results"
echo "figures, one per line as they come: $results"

# One FTP or SFTP case for one tool: the case's files only, in a fresh folder on each side.
run_file_case() { # case tool
  local case=$1 tool=$2 proto=${1%%-*} size op
  size=$(echo "$case" | cut -d- -f2)
  op=${case##*-}
  local names=(large.bin) from="$work/src"
  [ "$size" = small ] && names=("${small_names[@]}") && from="$work/src/small"
  local disk remote
  disk=$(remote_dir "$tool" "$case")
  remote=${disk#"$home"}
  [ "$proto" = sftp ] && remote=$disk
  rm -rf "$work/out" && mkdir -p "$work/out"
  local local_dir=$from
  if [ "$op" = get ]; then
    for n in "${names[@]}"; do cp "$from/$n" "$disk/"; done
    local_dir="$work/out"
  fi
  local secs=failed
  case $tool in
  qorvex) secs=$(timed ours_ftp "$proto" "$op" "$remote" "$local_dir" "${names[@]}") ;;
  lftp) secs=$(timed lftp_many "$op" "$remote" "$local_dir" "${names[@]}") ;;
  sftp) secs=$(timed sftp_many "$op" "$remote" "$local_dir" "${names[@]}") ;;
  curl) secs=$(timed curl_many "$proto" "$op" "$remote" "$local_dir" "${names[@]}") ;;
  rclone) secs=$(timed rclone_copy "$proto" "$op" "$remote" "$local_dir" "${names[@]}") ;;
  esac || true
  if [ "$secs" != failed ]; then
    if [ "$op" = put ]; then check_copy "$from" "$disk" "${names[@]}"; else
      check_copy "$from" "$work/out" "${names[@]}"
    fi
  fi
  rm -rf "$disk"
  echo "$case $tool $secs" >>"$results"
}

# The service path: the client control against quorvaneld, curl against nginx, each way.
run_svc_case() { # case tool
  local case=$1 tool=$2 args=()
  if [ "$tool" = qorvex ]; then
    [ "$case" = svc-large ] && args=(--large "$work/src/large.bin")
    [ "$case" = svc-small ] && args=(--small-dir "$work/src/small")
    "${bench_in_client[@]}" "$svc_bench" run --config "$work/api.ini" --context BENCH \
      --sender ANA:senha-bench --recipient BETA:senha-bench --work "$work/ours" "${args[@]}" \
      >"$work/svc.txt" 2>>"$work/errors.log" || { tail -5 "$work/errors.log" >&2; exit 1; }
    # curl's figures include its connection and TLS set-up, so the logon counts here too: the
    # sender's with the uploads, the recipient's with the downloads.
    python3 - "$work/svc.txt" "$case" >>"$results" <<'PY'
import sys
v = dict((k, float(x)) for k, x in (l.split() for l in open(sys.argv[1])))
for key, secs in v.items():
    if key.endswith("_seconds") and not key.startswith("logon"):
        logon = v["logon_sender_seconds" if "_up" in key else "logon_recipient_seconds"]
        print(f"{sys.argv[2]}-{key[:-8]} qorvex {secs + logon:.3f}")
PY
    return
  fi
  local down="$work/out" cfg_up="$work/up.cfg" cfg_down="$work/down.cfg" n
  rm -rf "$work/www"/* "$down" && mkdir -p "$down" "$work/www"
  if [ "$case" = svc-large ]; then
    echo "$case-large_up curl $(timed cli curl -sS --fail --cacert "$cert" -T "$work/src/large.bin" \
      "$base/large.bin" -o /dev/null)" >>"$results"
    echo "$case-large_down curl $(timed cli curl -sS --fail --cacert "$cert" \
      -o "$down/large.bin" "$base/large.bin")" >>"$results"
    check_copy "$work/src" "$down" large.bin
    return
  fi
  : >"$cfg_up"
  : >"$cfg_down"
  for n in "${small_names[@]}"; do
    printf 'upload-file = "%s/small/%s"\nurl = "%s/%s"\noutput = "/dev/null"\n' \
      "$work/src" "$n" "$base" "$n" >>"$cfg_up"
    printf 'url = "%s/%s"\noutput = "%s/%s"\n' "$base" "$n" "$down" "$n" >>"$cfg_down"
  done
  echo "$case-small_up curl $(timed cli curl -sS --fail --cacert "$cert" -K "$cfg_up")" >>"$results"
  echo "$case-small_down curl $(timed cli curl -sS --fail --cacert "$cert" -K "$cfg_down")" \
    >>"$results"
  check_copy "$work/src/small" "$down" "${small_names[@]}"
}

tools_for() { # case -> the tools that can do its work
  local all
  case $1 in
  ftp-*) all="lftp curl rclone" ;;
  # curl's SFTP upload keeps one small write in flight: over this link 256 MiB take minutes a
  # round (8 MiB took 10.6 s), so it is left out unless TOOLS names it.
  sftp-large-put) all="sftp rclone" ;;
  sftp-*) all="sftp curl rclone" ;;
  svc-*) all="curl" ;;
  esac
  [[ " $only_tools " == *" curl "* ]] && [ "$1" = sftp-large-put ] && all+=" curl"
  local kept="qorvex" t
  for t in $all; do
    if [ -z "$only_tools" ] || [[ " $only_tools " == *" $t "* ]]; then kept+=" $t"; fi
  done
  echo "$kept"
}

echo "$small_count x 4 KiB, $large_mib MiB, $rounds round(s), work files on $tmp_root," \
  "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
  for case in $cases; do
    read -r -a order <<<"$(tools_for "$case")"
    # Each round starts one tool further on, so no tool always runs first or last.
    local_order=()
    for i in "${!order[@]}"; do local_order+=("${order[$(((i + r - 1) % ${#order[@]}))]}"); done
    for tool in "${local_order[@]}"; do
      if [[ $case == svc-* ]]; then run_svc_case "$case" "$tool"; else
        run_file_case "$case" "$tool"
      fi
    done
    echo "round $r $case: $(grep -c "^$case" "$results") figures so far" >&2
  done
done

python3 - "$results" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    case, tool, secs = line.split()
    if secs == "failed":
        print(f"{case} {tool}: a round failed")
        continue
    runs.setdefault(case, {}).setdefault(tool, []).append(float(secs))
print()
print(f"{'case':36} {'tool':8} {'median s':>9}  rounds")
for case, tools in runs.items():
    med = {t: statistics.median(v) for t, v in tools.items()}
    others = {t: m for t, m in med.items() if t != "qorvex"}
    best = min(others, key=others.get) if others else None
    for t, m in med.items():
        print(f"{case:36} {t:8} {m:9.3f}  " + " ".join(f"{x:.2f}" for x in tools[t]))
    if best and "qorvex" in med:
        print(f"{case:36} {'ratio':8} {med['qorvex'] / others[best]:9.2f}  qorvex / {best}")
PY
