#!/usr/bin/env bash
# The man pages render without a single groff warning, and each documents every switch its
# program's --help lists; the pages written from the key tables document every key the
# configuration program writes.
#   man_pages_test.sh BIN_DIR MAN_DIR KEY_PAGES_DIR
set -uo pipefail
bin="$1"
man_dir="$2"
key_dir="$3"
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

for page in "$man_dir"/*.[1-8] "$key_dir"/qorvex.ini.5 "$key_dir"/qorvex-task.5; do
    [[ -f "$page" ]] || { fail "no page $page"; continue; }
    warnings="$(groff -ww -man -Tutf8 -z "$page" 2>&1)"
    [[ -z "$warnings" ]] || fail "groff -ww $page: $warnings"
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l -Tutf8 --warnings=w "$page" 2>&1 >/dev/null)"
    [[ -z "$warnings" ]] || fail "man -l $page: $warnings"
done

# The switches a program's --help names, one a line: "--word" options and "/WORD" switches.
switches() {
    "$@" --help | grep -oE '(^|[ ,(])(--[a-z][a-z-]*|/[A-Z?][A-Z_?-]*|-\?)' |
        sed -E 's/^[ ,(]//' | sort -u
}

# A page's text as a reader sees it, with "\-" and font escapes gone.
page_text() {
    sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$1"
}

check() { # page program [words...]
    local page="$man_dir/$1" text switch
    shift
    [[ -f "$page" ]] || { fail "no page $page"; return; }
    [[ -x "$1" ]] || return 0 # a program this tree does not build (qorvex-config without Qt)
    text="$(page_text "$page")"
    while IFS= read -r switch; do
        grep -qF -- "$switch" <<<"$text" || fail "$page does not document $switch"
    done < <(switches "$@")
}

check qorvex.8 "$bin/qorvex"
check qorvwatch.8 "$bin/qorvwatch"
check quorvaneld.8 "$bin/quorvaneld"
check quorvaneld.8 "$bin/quorvaneld" admin
check qorvex-config.1 "$bin/qorvex-config"
check orbel.1 "$bin/orbel"
check lumic.1 "$bin/lumic"
check orbel-web.8 "$bin/orbel-web"

# Every key the service's configuration file takes is in quorvaneld.conf(5).
for key in listen cert key data database purge-days content-days max-connections idle-seconds \
    head-seconds workers session-minutes drain-seconds proxy-from metrics listing-wait-seconds \
    max-waiting-listings notify-database; do
    grep -qE "^\.B $(sed 's/-/\\\\-/g' <<<"$key")\$" "$man_dir/quorvaneld.conf.5" ||
        fail "quorvaneld.conf.5 does not document $key"
done

# Every key of the demo's files, as the configuration code saves them, has its entry (the
# activation window cells are one family entry).
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
printf 'a\nb\n' | "$bin/qorvex-demo" "$demo" 4443 "$demo/ca.pem" DEMO ENVIA RECEBE ||
    fail "qorvex-demo could not write the demo"
entries() { grep -E '^\.B ' "$1" | sed -E 's/^\.B //; s/\\-/-/g'; }
documents() { # page file [task key]
    local key known
    known="$(entries "$1")"
    while IFS= read -r key; do
        [[ "$key" =~ ^ck[0-6]_[0-9]+$ ]] && key="ckD_H"
        [[ -n "$3" && "$key" == "$3" ]] && key="TAREFA"
        grep -qxF -- "$key" <<<"$known" || fail "$(basename "$1") does not document $key"
    done < <(grep -E '^[^[;#].*=' "$2" | sed -E 's/=.*//' | sort -u)
}
documents "$key_dir/qorvex.ini.5" "$demo/envia/data/Qorvex.ini" ""
documents "$key_dir/qorvex-task.5" "$demo/envia/data/Qorvex.tsk/DEMO.ini" DEMO

exit "$failed"
