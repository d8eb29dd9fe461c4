#!/usr/bin/env bash
# Times the FTP, FTPS and SFTP component (bench/ftp_bench) against the tools a user would pick
# instead, moving the same bytes on loopback to and from the same servers: curl and lftp for FTP
# and FTPS (proftpd, explicit TLS with protected data), OpenSSH's sftp and curl's SFTP (libcurl
# over libssh2, the other way the component could have been built) for SFTP (sshd). One large
# file each way and many 4 KiB files each way, every tool keeping one connection for all the
# small files. Prints seconds per tool and the component's time as a ratio of each other tool's.
#
# Usage: bench/compare_ftp.sh [build-folder]   (a Release build with -DQORVEX_BENCH=ON;
#                                                default build/release)
# Settings (environment): LARGE_MIB (default 1024), SMALL_COUNT (1000), PROTOCOLS
# ("ftp ftps sftp"), CURL_SMALL (1; 0 leaves curl out of the small-file cases over FTP and FTPS,
# where libcurl 7.88 waits up to a second per file and a run takes many minutes), BENCH_TMP
# (folder for the work files, default /dev/shm so the disk stays out), CASES (default
# "large-put large-get small-put small-get") and TOOLS (default every tool; the component always
# runs) to time only some of them, ROUNDS (1) to repeat each case with the tools alternating.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
bench="$build/bench/ftp_bench"
large_mib=${LARGE_MIB:-1024}
small_count=${SMALL_COUNT:-1000}
protocols=${PROTOCOLS:-ftp ftps sftp}
curl_small=${CURL_SMALL:-1}
cases=${CASES:-large-put large-get small-put small-get}
only_tools=${TOOLS:-}
rounds=${ROUNDS:-1}
[ -x "$bench" ] || { echo "missing $bench: build with -DQORVEX_BENCH=ON" >&2; exit 1; }
. bench/lib.sh
bench_require proftpd /usr/sbin/sshd curl lftp sftp ssh-keygen openssl python3

bench_work_folder ftp-bench

wait_port() {
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "nothing listens on $1" >&2
  exit 1
}

# The bytes every tool moves, and the server's folder (shared by proftpd and sshd).
home="$work/home"
mkdir -p "$work/src/small" "$work/out" "$home"
head -c $((large_mib * 1048576)) /dev/urandom >"$work/src/large.bin"
python3 - "$work/src/small" "$small_count" <<'PY'
import os, sys
for i in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], "s%05d.bin" % i), "wb") as f:
        f.write(os.urandom(4096))
PY
small_names=()
for f in "$work/src/small"/*; do small_names+=("$(basename "$f")"); done

# proftpd with explicit TLS on request, user ana / senha-bench kept in $home.
bench_certificate
chmod 600 "$work/key.pem"
ftp_port=$(free_port)
bench_proftpd_config "$ftp_port" "$home"
cat >>"$work/proftpd.conf" <<EOF
ModulePath /usr/lib/proftpd
LoadModule mod_tls.c
TLSEngine on
TLSProtocol TLSv1.2 TLSv1.3
TLSECCertificateFile $work/cert.pem
TLSECCertificateKeyFile $work/key.pem
TLSRequired off
TLSOptions NoSessionReuseRequired
EOF
proftpd -n -q -c "$work/proftpd.conf" &
pids+=($!)
wait_port "$ftp_port"

# sshd as the current user, keys only, starting in $home.
ssh-keygen -q -t ecdsa -b 256 -m PEM -N "" -f "$work/host_key"
ssh-keygen -q -t ecdsa -b 256 -m PEM -N "" -f "$work/id_bench"
cp "$work/id_bench.pub" "$work/authorized_keys"
ssh_port=$(free_port)
cat >"$work/sshd_config" <<EOF
Port $ssh_port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp -d $home
EOF
[ "$(id -u)" = 0 ] && mkdir -p /run/sshd
/usr/sbin/sshd -D -f "$work/sshd_config" -E "$work/sshd.log" &
pids+=($!)
wait_port "$ssh_port"
echo "[127.0.0.1]:$ssh_port $(cut -d' ' -f1,2 "$work/host_key.pub")" >"$work/known_hosts"
ssh_user=$(id -un)
host_sha256=$(ssh-keygen -lf "$work/host_key.pub" -E sha256 | sed 's/.*SHA256:\([^ ]*\).*/\1/')
export FTP_BENCH_CA="$work/cert.pem" FTP_BENCH_KEY="$work/id_bench"
export FTP_BENCH_KNOWN_HOSTS="$work/known_hosts"

# Remote folder per tool and case; the server's folder is a local one, so it is made here.
remote_dir() { # tool case -> path as the client sees it
  local dir="$home/$1-$2"
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$3" = sftp ]; then echo "$dir"; else echo "/$1-$2"; fi
}
seed_remote() { # dir-on-disk: the files the downloads read
  cp "$work/src/large.bin" "$1/"
  cp "$work/src/small"/* "$1/"
}
clear_out() { rm -rf "$work/out" && mkdir -p "$work/out"; }
timed() { # command... -> seconds
  local t0
  t0=$(now_ns)
  "$@" >/dev/null 2>>"$work/errors.log"
  awk -v a="$t0" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}

curl_tls() { [ "$1" = ftps ] && echo "--ssl-reqd --cacert $work/cert.pem"; true; }
lftp_tls() {
  if [ "$1" = ftps ]; then
    echo "set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:ca-file $work/cert.pem;"
  else
    echo "set ftp:ssl-allow no;"
  fi
}

ours() { # protocol op remote local names...
  local proto=$1 op=$2 remote=$3 local=$4
  shift 4
  if [ "$proto" = sftp ]; then
    "$bench" sftp "$op" "$ssh_port" "$ssh_user" "" "$remote" "$local" "$@"
  else
    "$bench" "$proto" "$op" "$ftp_port" ana senha-bench "$remote" "$local" "$@"
  fi
}

curl_many() { # proto op remote local names... : one curl, one connection, many transfers
  local proto=$1 op=$2 remote=$3 local=$4 cfg="$work/curl.cfg" scheme=ftp port=$ftp_port
  shift 4
  [ "$proto" = sftp ] && scheme=sftp && port=$ssh_port
  : >"$cfg"
  for n in "$@"; do
    if [ "$op" = put ]; then
      printf 'upload-file = "%s/%s"\nurl = "%s://127.0.0.1:%s%s/%s"\n' \
        "$local" "$n" "$scheme" "$port" "$remote" "$n" >>"$cfg"
    else
      printf 'url = "%s://127.0.0.1:%s%s/%s"\noutput = "%s/%s"\n' \
        "$scheme" "$port" "$remote" "$n" "$local" "$n" >>"$cfg"
    fi
  done
  if [ "$proto" = sftp ]; then
    curl -sS --fail -u "$ssh_user:" --key "$work/id_bench" --pubkey "$work/id_bench.pub" \
      --hostpubsha256 "$host_sha256" -K "$cfg"
  else
    # shellcheck disable=SC2046
    curl -sS --fail -u ana:senha-bench $(curl_tls "$proto") -K "$cfg"
  fi
}

lftp_many() { # proto op remote local names...
  local proto=$1 op=$2 remote=$3 local=$4
  shift 4
  local cmds
  cmds="$(lftp_tls "$proto") cd $remote; lcd $local;"
  if [ "$op" = put ]; then cmds+=" mput $*;"; else cmds+=" mget $*;"; fi
  lftp -u ana,senha-bench -p "$ftp_port" -e "$cmds quit" 127.0.0.1
}

sftp_many() { # op remote local names...
  local op=$1 remote=$2 local=$3 batch="$work/sftp.batch"
  shift 3
  printf 'cd %s\nlcd %s\n' "$remote" "$local" >"$batch"
  for n in "$@"; do
    if [ "$op" = put ]; then echo "put $n" >>"$batch"; else echo "get $n" >>"$batch"; fi
  done
  sftp -q -b "$batch" -i "$work/id_bench" -o UserKnownHostsFile="$work/known_hosts" \
    -o StrictHostKeyChecking=yes -P "$ssh_port" "$ssh_user@127.0.0.1"
}

# The first large file written into the server's fresh folder in /dev/shm took up to three
# times as long as the same upload later in the run; one copy written and removed there before
# anything is timed keeps that out of the first tool's figure.
cp "$work/src/large.bin" "$home/warm-up.bin"
rm -f "$home/warm-up.bin"

printf '%-5s %-22s %-7s %9s %9s\n' proto case tool seconds "qorvex/x"
for proto in $protocols; do
  if [ "$proto" = sftp ]; then tools="qorvex sftp curl"; else tools="qorvex curl lftp"; fi
  if [ -n "$only_tools" ]; then
    kept="qorvex"
    for tool in ${tools#qorvex}; do [[ " $only_tools " == *" $tool "* ]] && kept+=" $tool"; done
    tools=$kept
  fi
  for case in $cases; do for _ in $(seq "$rounds"); do
    op=${case#*-}
    if [ "${case%-*}" = large ]; then
      names=(large.bin)
      label="$large_mib MiB $op"
    else
      names=("${small_names[@]}")
      label="$small_count x 4 KiB $op"
    fi
    declare -A secs=()
    case_tools=$tools
    if [ "${case%-*}" = small ] && [ "$curl_small" = 0 ] && [ "$proto" != sftp ]; then
      case_tools=${tools/ curl/}
    fi
    for tool in $case_tools; do
      remote=$(remote_dir "$tool" "$proto-$case" "$proto")
      [ "$op" = get ] && seed_remote "$home/$tool-$proto-$case"
      clear_out
      local_dir="$work/src"
      [ "${case%-*}" = small ] && local_dir="$work/src/small"
      [ "$op" = get ] && local_dir="$work/out"
      if [ "$tool" = lftp ]; then
        secs[$tool]=$(timed lftp_many "$proto" "$op" "$remote" "$local_dir" "${names[@]}")
      elif [ "$tool" = sftp ]; then
        secs[$tool]=$(timed sftp_many "$op" "$remote" "$local_dir" "${names[@]}")
      elif [ "$tool" = curl ]; then
        secs[$tool]=$(timed curl_many "$proto" "$op" "$remote" "$local_dir" "${names[@]}")
      else
        secs[$tool]=$(timed ours "$proto" "$op" "$remote" "$local_dir" "${names[@]}")
      fi
      # Every tool must have moved every byte.
      if [ "$op" = put ]; then check="$home/$tool-$proto-$case"; else check="$work/out"; fi
      for n in "${names[0]}" "${names[-1]}"; do
        src="$work/src/$n"
        [ "${case%-*}" = small ] && src="$work/src/small/$n"
        cmp -s "$src" "$check/$n" || {
          echo "$tool $proto $case: $n differs" >&2
          tail -5 "$work/errors.log" >&2
          exit 1
        }
      done
      rm -rf "$home/$tool-$proto-$case"
    done
    for tool in $case_tools; do
      ratio=""
      [ "$tool" != qorvex ] &&
        ratio=$(awk -v a="${secs[qorvex]}" -v b="${secs[$tool]}" 'BEGIN { printf "%.2f", a / b }')
      printf '%-5s %-22s %-7s %9s %9s\n' "$proto" "$label" "$tool" "${secs[$tool]}" "$ratio"
    done
    unset secs
  done; done
done
