#!/usr/bin/env bash
# Runs the agent's main job on the embedded default: one agent sends, another receives, through a
# file-exchange service of its own on this machine.
#
#   ./scripts/demo.sh [DEMO_FOLDER]      installs, builds, runs everything until Ctrl+C
#                                         (DEMO_FOLDER defaults to ./qorvex-demo; with
#                                         $QORVEX_BIN_DIR set, its programs are used as they are)
#   ./scripts/demo.sh --config-only DEMO_FOLDER PORT CA_FILE CONTEXT SENDER RECEIVER [SLOTS]
#                                         only writes the two agents' configuration for a service
#                                         already running (the two passwords on standard input,
#                                         one a line; SLOTS files in work at once, default 1); the
#                                         programs are taken from $QORVEX_BIN_DIR (default
#                                         build/release/bin)
#   ./scripts/demo.sh --help             this text
#
# It installs only the build group of scripts/install-deps.sh (compiler, CMake and the
# libraries of the agent and the service; sudo apt-get when missing) and builds three programs
# into build/demo/; the first build takes up to about 35 minutes on two busy cores.
# One demo at a time per folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# The two agents' data folders and a program folder each: a link to the agent with a
# "Quorvanel.ini" beside it that names the agent's data folder.
write_agents() { # demo port ca context sender receiver, passwords on stdin
    local demo="$1" bin="${QORVEX_BIN_DIR:-$root/build/release/bin}" side
    "$bin/qorvex-demo" "$@"
    for side in envia recebe; do
        mkdir -p "$demo/$side/bin"
        ln -f "$bin/qorvex" "$demo/$side/bin/qorvex" 2>/dev/null ||
            cp -f "$bin/qorvex" "$demo/$side/bin/qorvex"
        printf '[Paths]\nData=%s\n' "$demo/$side/data" >"$demo/$side/bin/Quorvanel.ini"
    done
}

usage() { sed -n '4,/^[^#]/p' "$0" | sed -n 's/^# \{0,1\}//p'; }

if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
    usage
    exit 0
fi
if [[ "${1:-}" == -* && "${1:-}" != "--config-only" ]]; then
    echo "demo.sh: unknown option $1" >&2
    usage >&2
    exit 2
fi

if [[ "${1:-}" == "--config-only" ]]; then
    shift
    [[ $# -eq 6 || $# -eq 7 ]] || { usage >&2; exit 2; }
    mkdir -p "$1"
    demo="$(cd "$1" && pwd)"
    shift
    write_agents "$demo" "$@"
    exit 0
fi

mkdir -p "${1:-./qorvex-demo}"
demo="$(cd "${1:-./qorvex-demo}" && pwd)"

# A second demo on the same folder would start a second service and pair of agents on the same
# files; the lock goes with this process, so a demo that died leaves nothing to clean.
exec {demo_lock}>"$demo/.demo.lock"
if ! flock -n "$demo_lock"; then
    echo "demo.sh: a demo is already running on $demo (stop it with Ctrl+C first)" >&2
    exit 1
fi

cd "$root"
if [[ -z "${QORVEX_BIN_DIR:-}" ]]; then
    echo "Checking the Debian packages needed to build the demo:" \
        "$(./scripts/install-deps.sh --list build | tr '\n' ' ')"
    ./scripts/install-deps.sh build
    # A tree of its own without the desktop programs and the tests, so the demo needs neither
    # Qt nor the test tools, and the test command's trees keep their own settings.
    cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVEX_TESTS=OFF \
        -DQORVEX_UI=OFF >/dev/null
    if [[ ! -x build/demo/bin/qorvex ]]; then
        echo "Building quorvaneld, qorvex and qorvex-demo into build/demo/" \
            "(the first build takes up to about 35 minutes on two busy cores)..."
    fi
    if ! cmake --build build/demo -j "$(nproc)" --target quorvaneld qorvex qorvex-demo \
        >build/demo/build.log 2>&1; then
        tail -n 40 build/demo/build.log >&2
        echo "demo.sh: the build failed; the whole output is in build/demo/build.log" >&2
        exit 1
    fi
    export QORVEX_BIN_DIR="$root/build/demo/bin"
fi
bin="$QORVEX_BIN_DIR"

# The service: a store under the demo folder, a certificate of its own for 127.0.0.1, one
# context with a sending and a receiving user. Their passwords are made here and only ever
# stored hashed by the service and coded in the agents' settings.
store="$demo/servidor"
mkdir -p "$store"
if [[ ! -f "$store/cert.pem" ]]; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
        -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
        -keyout "$store/key.pem" -out "$store/cert.pem" 2>/dev/null
    chmod 600 "$store/key.pem"
fi
pw_envia="$(openssl rand -hex 16)"
pw_recebe="$(openssl rand -hex 16)"
admin() { "$bin/quorvaneld" admin --data "$store/dados" "$@" >/dev/null; }
mkdir -p "$store/dados"
admin --create context-add DEMO 2>/dev/null || true
for user in envia recebe; do
    pw="pw_$user"
    printf '%s\n' "${!pw}" | admin user-add DEMO "$user" "$user" 2>/dev/null ||
        printf '%s\n' "${!pw}" | admin password DEMO "$user"
done

pids=()
stop_all() {
    trap - INT TERM EXIT
    echo
    echo "Stopping..."
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    echo "Stopped. Logs are in $demo/envia/data and $demo/recebe/data."
}
trap stop_all INT TERM EXIT

rm -f "$store/porta"
"$bin/quorvaneld" --data "$store/dados" --listen 127.0.0.1:0 --cert "$store/cert.pem" \
    --key "$store/key.pem" --port-file "$store/porta" 2>>"$store/servidor.log" &
pids+=("$!")
for _ in $(seq 100); do
    [[ -s "$store/porta" ]] && break
    sleep 0.1
done
[[ -s "$store/porta" ]] || { echo "quorvaneld did not start; see $store/servidor.log" >&2; exit 1; }
port="$(cat "$store/porta")"

printf '%s\n%s\n' "$pw_envia" "$pw_recebe" |
    write_agents "$demo" "$port" "$store/cert.pem" DEMO envia recebe
unset pw_envia pw_recebe

"$demo/envia/bin/qorvex" /EXEC &
pids+=("$!")
"$demo/recebe/bin/qorvex" /EXEC &
pids+=("$!")

# One line per file as it leaves (the original lands in envia/enviados/) and as it arrives
# (recebe/entrada/); what was there before the demo started is not announced.
report_files() {
    local sent="$demo/envia/enviados" received="$demo/recebe/entrada"
    mkdir -p "$sent" "$received"
    local -A seen=()
    local f
    for f in "$sent"/* "$received"/*; do [[ -e "$f" ]] && seen["$f"]=1; done
    while sleep 1; do
        for f in "$sent"/* "$received"/*; do
            [[ -e "$f" && -z "${seen["$f"]+x}" ]] || continue
            seen["$f"]=1
            if [[ "$f" == "$sent"/* ]]; then
                echo "$(date +%T) enviado:  ${f#"$sent"/}"
            else
                echo "$(date +%T) recebido: ${f#"$received"/}"
            fi
        done
    done
}
report_files &
pids+=("$!")

cat <<EOF

Quorvanel service on 127.0.0.1:$port, two agents running.

  Drop a file into:    $demo/envia/saida/
  It will appear in:   $demo/recebe/entrada/
  (the sent original moves to $demo/envia/enviados/; it takes 10 to 25 seconds)

  Event logs:          $demo/envia/data/Eventos1.log, $demo/recebe/data/Eventos0.log

Press Ctrl+C to stop everything. One line follows for each file sent and received:
EOF
wait "${pids[0]}"
