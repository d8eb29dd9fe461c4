#!/usr/bin/env bash
# Installs the Debian packages the project needs, by group; the one place that knows them.
#
#   ./scripts/install-deps.sh [GROUP...]   the groups named, or every group without one
#   ./scripts/install-deps.sh --list GROUP...   only prints the packages of those groups
#
# Groups: build (the agent, the service and their libraries), desktop (the Qt programs),
# test (the checked build, the servers the tests start, and the browser and Node.js the web
# console's tests drive it with; their npm packages, pinned in tests/browser/package-lock.json,
# are installed by `npm ci` there), bench (the tools the benchmarks
# compare with), package (building and checking the Debian packages and man pages).
# Idempotent: packages already present are skipped, so a second run costs a dpkg query.
set -euo pipefail

declare -A groups=(
  [build]="
    cmake ninja-build g++ pkg-config
    libssl-dev libcurl4-openssl-dev libssh2-1-dev libzip-dev libsqlite3-dev libpq-dev
    libasio-dev nlohmann-json3-dev
    openssl"
  # Qt 6 Widgets; Qt's own dialog and menu texts in Portuguese; xdg-utils and file for opening
  # documents (xdg-open, xdg-mime, MIME types)
  [desktop]="qt6-base-dev qt6-translations-l10n xdg-utils file"
  [test]="
    clang-format libgtest-dev libgmock-dev
    clang libclang-rt-14-dev
    systemd crudini unzip
    postgresql haproxy pgbouncer
    python3-aiosmtpd
    proftpd-core proftpd-mod-crypto openssh-server openssh-client python3-pyftpdlib
    python3-paramiko
    xvfb xauth trayer poppler-utils
    strace prometheus logrotate
    chromium nodejs"
  # nginx, lftp, curl and rclone are what the transfer benchmarks compare against, libxml2 and
  # pugixml what the XML model's benchmark compares against; vde2 (a switch and a wire with a
  # delay) and ping give the slow-link bench its link, as this kernel has no netem
  [bench]="libbenchmark-dev nginx lftp curl openssh-client rclone vde2 iputils-ping
    libxml2-dev libpugixml-dev"
  # curl: the package check asks the installed web console for its page and a logon
  [package]="dpkg-dev fakeroot lintian file groff man-db curl"
)
all_groups=(build desktop test bench package)

list_only=0
if [[ "${1:-}" == "--list" ]]; then
  list_only=1
  shift
fi
chosen=("$@")
if [ ${#chosen[@]} -eq 0 ]; then chosen=("${all_groups[@]}"); fi

packages=()
for g in "${chosen[@]}"; do
  if [[ -z "${groups[$g]+set}" ]]; then
    echo "install-deps.sh: no group $g (groups: ${all_groups[*]})" >&2
    exit 2
  fi
  # shellcheck disable=SC2206 # the lists are plain words
  packages+=(${groups[$g]})
done

if [ "$list_only" -eq 1 ]; then
  printf '%s\n' "${packages[@]}" | sort -u
  exit 0
fi

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
updated=0
apt_install() {
  if [ "$updated" -eq 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    updated=1
  fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@"
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing from Debian (${chosen[*]}): ${missing[*]}"
  apt_install "${missing[@]}"
fi

# The browser tests' npm packages. Debian's nodejs comes without npm, which is a package of its
# own there; a Node.js that brings its own npm needs none. Playwright is the core package only:
# it drives Debian's chromium and never downloads a browser of its own.
if [[ " ${chosen[*]} " == *" test "* ]]; then
  if ! command -v npm >/dev/null; then
    apt_install npm
  fi
  browser="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
  if [[ ! -d "$browser/node_modules" || "$browser/package-lock.json" -nt "$browser/node_modules" ]]; then
    echo "Installing the browser tests' npm packages (tests/browser/package-lock.json)"
    (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error && touch node_modules)
  fi
fi
