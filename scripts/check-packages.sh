#!/usr/bin/env bash
# The Debian packages end to end, as root on a Debian 12 machine: builds them from the release
# tree, runs lintian, installs them, verifies the units, starts quorvaneld from its installed
# unit (where systemd is not process 1, the unit's ExecStart line as the unit's user), has two
# agents of the installed program move a file through it with the configuration the demo writes,
# then removes and purges the packages and checks what each step leaves.
#
#   ./scripts/check-packages.sh [RELEASE_TREE]     (default build/release, already built)
#
# It refuses to run where any of the packages is installed already, and removes what it
# installed even when a step fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$(cd "${1:-$root/build/release}" && pwd)"
packages=(qorvex-desktop qorvex quorvaneld)

step() { echo "== $*"; }
fail() {
    echo "check-packages: $*" >&2
    exit 1
}

[[ "$(id -u)" -eq 0 ]] || fail "run as root (it installs and removes packages)"
for p in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv 'not-installed'; then
        fail "$p is installed on this machine already; this check would remove it"
    fi
done

work="$(mktemp -d /tmp/qorvex-packages.XXXXXX)"
chmod 0755 "$work"
pids=()
service_pid=""
with_systemd=0
[[ "$(ps -p 1 -o comm=)" == systemd ]] && with_systemd=1

cleanup() {
    local status=$?
    trap - EXIT
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    if [[ -n "$service_pid" ]]; then kill -TERM "$service_pid" 2>/dev/null || true; fi
    if [[ $with_systemd -eq 1 ]]; then systemctl stop quorvaneld.service 2>/dev/null || true; fi
    for pid in "${pids[@]}" $service_pid; do wait "$pid" 2>/dev/null || true; done
    dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

step "cpack -G DEB"
(cd "$tree" && cpack -G DEB -B "$work/debs" >"$work/cpack.log") || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
debs=("$work"/debs/*.deb)
[[ ${#debs[@]} -ge 2 ]] || fail "cpack made ${#debs[@]} packages"
for deb in "${debs[@]}"; do
    echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done

step "lintian"
# Errors fail the check; every warning is either fixed or overridden, with its reason, in the
# package's override file, so a warning that shows here is a new one.
lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}" 2>&1 |
    { grep -v "running with root privileges" || true; }
[[ ${PIPESTATUS[0]} -eq 0 ]] || fail "lintian found errors or warnings"

step "dpkg -i"
dpkg -i "${debs[@]}"
for file in /etc/quorvaneld/quorvaneld.conf; do
    dpkg-query --showformat='${Conffiles}\n' -W quorvaneld | grep -q " $file " ||
        fail "$file is not a conffile"
done
dpkg-query --showformat='${Conffiles}\n' -W qorvex | grep -q " /etc/qorvex/orbel-web.conf " ||
    fail "/etc/qorvex/orbel-web.conf is not a conffile"
[[ "$(stat -c '%U %a' /var/lib/quorvaneld)" == "quorvanel 700" ]] ||
    fail "store: $(stat -c '%U %a' /var/lib/quorvaneld)"

step "systemd-analyze verify"
units=(/lib/systemd/system/quorvaneld.service /lib/systemd/system/Qorvex_Srvc.service
    /lib/systemd/system/Qorvex_Monitor.service /lib/systemd/system/orbel-web.service)
systemd-analyze verify "${units[@]}"
# The templates through an instance of each, as "systemctl enable Qorvex_Srvc@srv-a" would load.
instances="$work/instances"
mkdir -p "$instances"
for template in Qorvex_Srvc Qorvex_Monitor; do
    ln -s "/lib/systemd/system/$template@.service" "$instances/$template@srv-qorvex-a.service"
done
systemd-analyze verify "$instances"/*.service
for unit in quorvaneld.service Qorvex_Srvc.service Qorvex_Monitor.service; do
    [[ -L /etc/systemd/system/multi-user.target.wants/$unit ]] || fail "$unit is not enabled"
done
# The web console stays off until an account exists and the operator enables it.
[[ ! -e /etc/systemd/system/multi-user.target.wants/orbel-web.service ]] ||
    fail "installing enabled orbel-web"
if [[ $with_systemd -eq 1 ]]; then
    ! systemctl is-active --quiet quorvaneld.service || fail "installing started quorvaneld"
    ! systemctl is-active --quiet orbel-web.service || fail "installing started orbel-web"
fi

step "start quorvaneld"
if ss -Hltn 'sport = :7443' | grep -q .; then
    fail "port 7443, which the installed configuration listens on, is taken"
fi
if [[ $with_systemd -eq 1 ]]; then
    systemctl start quorvaneld.service
else
    exec_start="$(sed -n 's/^ExecStart=//p' /lib/systemd/system/quorvaneld.service)"
    user="$(sed -n 's/^User=//p' /lib/systemd/system/quorvaneld.service)"
    # shellcheck disable=SC2086 # the unit's line, split into words as systemd would here
    setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs \
        $exec_start 2>"$work/quorvaneld.log" &
    service_pid=$!
fi
for _ in $(seq 100); do
    ss -Hltn 'sport = :7443' | grep -q . && break
    sleep 0.1
done
ss -Hltn 'sport = :7443' | grep -q . || fail "quorvaneld did not listen: $(cat "$work/quorvaneld.log" 2>/dev/null)"

step "two installed agents move a file"
admin() { setpriv --reuid=quorvanel --regid=quorvanel --init-groups \
    quorvaneld admin --data /var/lib/quorvaneld "$@" >/dev/null; }
pw_envia="$(openssl rand -hex 16)"
pw_recebe="$(openssl rand -hex 16)"
admin --create context-add DEMO
printf '%s\n' "$pw_envia" | admin user-add DEMO envia envia
printf '%s\n' "$pw_recebe" | admin user-add DEMO recebe recebe
# The demo's configuration writer from the tree, the agent as installed.
mkdir -p "$work/bin"
cp /usr/bin/qorvex "$work/bin/qorvex"
cp "$tree/bin/qorvex-demo" "$work/bin/qorvex-demo"
demo="$work/demo"
printf '%s\n%s\n' "$pw_envia" "$pw_recebe" |
    QORVEX_BIN_DIR="$work/bin" "$root/scripts/demo.sh" --config-only "$demo" 7443 \
        /etc/quorvaneld/cert.pem DEMO envia recebe
cmp -s /usr/bin/qorvex "$demo/envia/bin/qorvex" || fail "the agent run is not the installed one"
"$demo/envia/bin/qorvex" /EXEC &
pids+=("$!")
"$demo/recebe/bin/qorvex" /EXEC &
pids+=("$!")
head -c 200000 /dev/urandom >"$demo/pedido.bin"
mv "$demo/pedido.bin" "$demo/envia/saida/pedido.bin"
for _ in $(seq 120); do
    [[ -f "$demo/recebe/entrada/pedido.bin" && -f "$demo/envia/enviados/pedido.bin" ]] && break
    sleep 1
done
cmp "$demo/recebe/entrada/pedido.bin" "$demo/envia/enviados/pedido.bin" ||
    fail "the file did not arrive whole; logs in $demo/*/data"
for pid in "${pids[@]}"; do kill -TERM "$pid"; done
for pid in "${pids[@]}"; do wait "$pid" || fail "an agent did not stop cleanly"; done
pids=()

step "installed web console"
# The installed program and configuration, with an accounts file of the check's own and the
# port the system picks (the installed 8470 may be in use here).
web_conf="$work/orbel-web.conf"
sed 's/^listen = .*/listen = 127.0.0.1:0/' /etc/qorvex/orbel-web.conf >"$web_conf"
echo "folder = $demo/envia/data/" >>"$web_conf"
web_pw="$(openssl rand -hex 16)"
printf '%s\n' "$web_pw" | orbel-web user add operador --role operator --accounts "$work/web.users" >/dev/null
[[ "$(stat -c '%a' "$work/web.users")" == 600 ]] || fail "accounts file: $(stat -c '%a' "$work/web.users")"
! grep -q "$web_pw" "$work/web.users" || fail "the accounts file holds the password"
orbel-web --config "$web_conf" --accounts "$work/web.users" --port-file "$work/web.port" \
    2>"$work/orbel-web.log" &
web_pid=$!
pids+=("$web_pid")
for _ in $(seq 100); do
    [[ -s "$work/web.port" ]] && break
    sleep 0.1
done
[[ -s "$work/web.port" ]] || fail "orbel-web did not listen: $(cat "$work/orbel-web.log")"
web="http://127.0.0.1:$(cat "$work/web.port")"
curl -fsS -D "$work/web.head" -o /dev/null "$web/" || fail "orbel-web did not serve its page"
grep -qi "^content-security-policy: default-src 'self'" "$work/web.head" ||
    fail "the page came without its Content-Security-Policy"
curl -fsS -c "$work/web.jar" --data-urlencode "user=operador" --data-urlencode "password=$web_pw" \
    "$web/api/logon" | grep -q '"role":"operator"' || fail "the logon to orbel-web failed"
curl -fsS -b "$work/web.jar" "$web/api/agents" | grep -q "\"data_folder\":\"$demo/envia/data/\"" ||
    fail "orbel-web did not show the agent's data folder"
kill -TERM "$web_pid"
wait "$web_pid" || fail "orbel-web did not stop cleanly: $(cat "$work/orbel-web.log")"
pids=()

step "remove"
if [[ $with_systemd -eq 0 ]]; then
    kill -TERM "$service_pid"
    wait "$service_pid" || fail "quorvaneld did not stop cleanly: $(cat "$work/quorvaneld.log")"
    service_pid=""
fi
listed="$work/files"
dpkg -L "${packages[@]}" 2>/dev/null | sort -u >"$listed"
dpkg -r "${packages[@]}"
if [[ $with_systemd -eq 1 ]]; then
    ! systemctl is-active --quiet quorvaneld.service || fail "removal left quorvaneld running"
fi
# What remove keeps: the conffile, the store with its files, the generated certificate.
kept=(/etc/quorvaneld/quorvaneld.conf /var/lib/quorvaneld /etc/quorvaneld/cert.pem
    /etc/quorvaneld/key.pem /etc/qorvex/orbel-web.conf)
for path in "${kept[@]}"; do [[ -e "$path" ]] || fail "remove deleted $path"; done
[[ -f /var/lib/quorvaneld/quorvanel.db ]] || fail "remove deleted the store's database"
while IFS= read -r path; do
    # Folders may be shared (and /lib is a link to usr/lib): only files count.
    [[ -d "$path" ]] && continue
    [[ -e "$path" || -L "$path" ]] || continue
    [[ "$path" == /etc/quorvaneld/quorvaneld.conf || "$path" == /etc/qorvex/orbel-web.conf ]] &&
        continue
    fail "remove left $path"
done <"$listed"

step "purge"
dpkg --purge "${packages[@]}"
for path in "${kept[@]}" /etc/quorvaneld; do
    [[ ! -e "$path" ]] || fail "purge left $path"
done
for unit in quorvaneld.service Qorvex_Srvc.service Qorvex_Monitor.service orbel-web.service; do
    [[ ! -e /etc/systemd/system/multi-user.target.wants/$unit ]] || fail "purge left $unit enabled"
done
# The account stays, as Debian recommends for system users.
getent passwd quorvanel >/dev/null || fail "purge removed the account quorvanel"
step "packages checked"
