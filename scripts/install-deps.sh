#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and benchmark.
# Idempotent: packages already present are skipped, so a second run costs a dpkg query.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  # libraries
  libssl-dev libcurl4-openssl-dev libssh2-1-dev libzip-dev libsqlite3-dev libpq-dev
  libasio-dev libsystemd-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # sanitizer and fuzzing runtime
  clang libclang-rt-14-dev
  # tools the tests and benchmarks drive
  systemd crudini unzip
  # the PostgreSQL server the generic-upload tests start on loopback
  postgresql
  # the SMTP server the error-mail tests send through
  python3-aiosmtpd
  # the web server the Quorvanel transfer benchmark compares against
  nginx
  # the XML libraries the XML model's benchmark compares against
  libxml2-dev libpugixml-dev
  # desktop document opening (xdg-open, xdg-mime; file gives the MIME types)
  xdg-utils file
  # FTP, FTPS and SFTP servers of the transfer tests, and the clients the benchmark compares
  proftpd-core proftpd-mod-crypto openssh-server openssh-client python3-pyftpdlib lftp curl
  # the scripted SSH server of the keyboard-interactive login test
  python3-paramiko
  # the desktop programs (Qt 6 Widgets), their screenshots and the tray panel's tests under a
  # virtual X server with a tray host, and the PDF text check of the printing tests
  qt6-base-dev xvfb xauth trayer poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
