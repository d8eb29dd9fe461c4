# What the comparison scripts share: tool checks, a work folder that goes on exit together with
# every server started, a loopback certificate, free ports, and nginx serving a folder over TLS
# with GET and PUT. Sourced from the project root: `. bench/lib.sh`.
#
# The servers listen on bench_host (default 127.0.0.1). A script whose servers and clients live in
# network namespaces sets bench_host to the server's address and bench_in_server and
# bench_in_client to the command prefixes that run a program on either side.
bench_host=${bench_host:-127.0.0.1}
bench_in_server=()
bench_in_client=()

now_ns() { date +%s%N; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Exits naming the first tool that is missing (a name on PATH or in /usr/sbin, or a path).
bench_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
      { echo "$tool is missing: scripts/install-deps.sh" >&2; exit 1; }
  done
}

# Sets bin to the programs folder of build tree $1 (default build/release) and exits unless it
# holds the agents' programs: quorvaneld, qorvex and qorvex-demo.
bench_agent_programs() {
  bin="$(cd "${1:-build/release}" && pwd)/bin"
  local f
  for f in quorvaneld qorvex qorvex-demo; do
    [ -x "$bin/$f" ] || { echo "missing $bin/$f" >&2; exit 1; }
  done
}

# Sets work to a fresh folder named after $1 below tmp_root: BENCH_TMP, by default /dev/shm so the
# disk stays out of the figures. On exit every pid in pids is stopped and the folder removed.
bench_work_folder() {
  tmp_root=${BENCH_TMP:-/dev/shm}
  [ -d "$tmp_root" ] || tmp_root=${TMPDIR:-/tmp}
  work=$(mktemp -d -p "$tmp_root" "$1.XXXXXX")
  pids=()
  trap bench_cleanup EXIT
}

bench_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# COUNT files of 4 KiB of random bytes in FOLDER (made if missing): s00000.bin, s00001.bin...
bench_small_files() {
  mkdir -p "$1"
  python3 - "$1" "$2" <<'PY'
import os, sys
for i in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], "s%05d.bin" % i), "wb") as f:
        f.write(os.urandom(4096))
PY
}

# Waits for a server started with --port-file FILE to write it; sets qport.
bench_wait_port() {
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.1; done
  qport=$(cat "$1")
}

# The client control's settings file $work/api.ini for the quorvaneld at $qport, over TLS,
# trusting $cert.
bench_api_config() {
  cat >"$work/api.ini" <<INI
[Conexao]
Servidor=$bench_host
PortaTcp=$qport
Tls=Sim
CaArquivo=$cert
[Cifragem]
TipoCript=0
INI
}

# $work/proftpd.conf for a standalone proftpd on bench_host:$1 whose one user, ana with password
# senha-bench, is kept in folder $2 as the current user; the caller appends its own lines.
bench_proftpd_config() {
  local hash
  hash=$(openssl passwd -6 -salt benchsalt senha-bench)
  echo "ana:$hash:$(id -u):$(id -g)::$2:/bin/false" >"$work/passwd"
  echo "grupo:x:$(id -g):" >"$work/group"
  chmod 600 "$work/passwd" "$work/group"
  cat >"$work/proftpd.conf" <<EOF
ServerType standalone
Port $1
DefaultAddress $bench_host
SocketBindTight on
UseIPv6 off
PidFile $work/proftpd.pid
ScoreboardFile $work/proftpd.scoreboard
DelayTable none
WtmpLog off
UseReverseDNS off
AuthOrder mod_auth_file.c
AuthUserFile $work/passwd
AuthGroupFile $work/group
RequireValidShell off
AllowOverwrite on
TransferLog none
SystemLog $work/proftpd.log
EOF
  if [ "$(id -u)" = 0 ]; then
    printf 'User root\nGroup root\nRootLogin on\nDefaultRoot ~\n' >>"$work/proftpd.conf"
  fi
}

# One self-signed certificate for bench_host in $work/cert.pem (key in $work/key.pem); sets cert.
# Servers present it and clients trust it as their only authority.
bench_certificate() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 \
    -subj "/CN=$bench_host" -addext "subjectAltName=IP:$bench_host" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  cert="$work/cert.pem"
}

# nginx over TLS with $cert serving $work/www: GET and PUT, one worker, connections kept for as
# many requests as the small-file sets make. Sets base to its address once it answers.
bench_start_nginx() {
  local nginx_bin nport user_line=""
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  nport=$(free_port)
  mkdir -p "$work/www" "$work/nginx"
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen $bench_host:$nport ssl;
    ssl_certificate $cert;
    ssl_certificate_key $work/key.pem;
    root $work/www;
    client_max_body_size 0;
    location / {
      dav_methods PUT;
      create_full_put_path on;
    }
  }
}
CONF
  "${bench_in_server[@]}" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
  pids+=($!)
  base="https://$bench_host:$nport"
  for _ in $(seq 100); do
    "${bench_in_client[@]}" curl -s -o /dev/null --cacert "$cert" "$base/" && break
    sleep 0.1
  done
}

# proftpd on bench_host for user ana / senha-bench kept in $home, with the configuration lines $1
# added; sets ftp_port and adds its pid to pids (the caller waits for the port).
bench_proftpd() {
  ftp_port=$(free_port)
  bench_proftpd_config "$ftp_port" "$home"
  printf 'ModulePath /usr/lib/proftpd\n%s\n' "$1" >>"$work/proftpd.conf"
  proftpd -n -q -c "$work/proftpd.conf" &
  pids+=($!)
}

# quorvaneld over TLS with $cert on a fresh store in $work/data: context BENCH with the users
# named (password "senha-bench"), listening on a free loopback port written to $work/qport, its
# log in $work/quorvaneld.log. Sets qport once it listens.
bench_start_quorvaneld() {
  local data="$work/data" user
  mkdir -p "$data"
  "$bin/quorvaneld" admin --data "$data" --create context-add BENCH >/dev/null
  for user in "$@"; do
    echo "senha-bench" | "$bin/quorvaneld" admin --data "$data" user-add BENCH "$user" >/dev/null
  done
  "$bin/quorvaneld" --data "$data" --listen 127.0.0.1:0 --cert "$cert" --key "$work/key.pem" \
    --port-file "$work/qport" 2>"$work/quorvaneld.log" &
  pids+=($!)
  bench_wait_port "$work/qport"
}

# Renames ROUNDS files of SIZE random bytes one at a time into the agent's sending folder OUTBOX
# (written beside it first), each once the one before is done, and prints the seconds of each,
# then min / median / max. A file is done once the log LOG has the line "==> Envio OK: <path>. "
# (WHAT "sent"), or once it shows in the folder INBOX (WHAT "received": an agent gives a received
# file its name only once it is whole and on the disk).
#   bench_drops OUTBOX ROUNDS SIZE sent LOG | received INBOX
bench_drops() {
  python3 - "$@" <<'PY'
import os, statistics, sys, time
outbox, rounds, size, what, where = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
def done(name):
    if what == "received":
        return os.path.exists(where + name)
    if not os.path.exists(where):
        return False
    with open(where, "rb") as f:
        return ("==> Envio OK: " + outbox + name + ". ").encode() in f.read()
times = []
for i in range(rounds):
    name = "w%03d.bin" % i
    beside = os.path.join(os.path.dirname(outbox.rstrip("/")), name)
    with open(beside, "wb") as f:
        f.write(os.urandom(size))
    start = time.monotonic()
    os.rename(beside, outbox + name)
    give_up = start + 120
    while not done(name):
        if time.monotonic() > give_up:
            sys.exit("not %s within 120 s: %s" % (what, name))
        time.sleep(0.005)
    times.append(time.monotonic() - start)
    time.sleep(0.3)
print(" ".join("%.2f" % t for t in times))
print("min %.2f s, median %.2f s, max %.2f s" % (min(times), statistics.median(times), max(times)))
PY
}
