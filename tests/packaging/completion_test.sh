#!/usr/bin/env bash
# The bash completions offer what the programs take: every "--" option a command's --help lists,
# and the words of its commands.
#   completion_test.sh BIN_DIR COMPLETION_DIR
set -uo pipefail
bin="$1"
completions="$2"
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# What the completion of the program named first offers for the last word, one a line.
offered() {
    (
        # shellcheck disable=SC1090 # the file under test
        source "$completions/$1"
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        "$(complete -p "$1" | awk '{print $3}')"
        printf '%s\n' "${COMPREPLY[@]}"
    )
}

expect() { # word program words...: the word is offered
    local word="$1"
    shift
    grep -qxF -- "$word" < <(offered "$@") || fail "'$*' does not offer $word"
}

options() { # the "--" options a command's --help lists
    "$@" --help 2>&1 | grep -oE '(^|[ [,(])--[a-z][a-z-]*' | sed -E 's/^[ [,(]//' | sort -u
}

# The agent's --help comes before its commands, so history's options come from its synopsis in
# the operators' documentation.
while IFS= read -r option; do
    expect "$option" qorvex history --
done < <(grep -A1 '^    qorvex history \[' "$completions/../../docs/configuration.md" |
    grep -oE '\[--[a-z-]+' | tr -d '[' | sort -u)
expect --file qorvex history --
# status takes no more than --json and the data folder.
expect --json qorvex status --
for command in status history; do
    expect "$command" qorvex "${command:0:2}"
    expect "$command" qorvex ""
done
expect /EXEC qorvex /ex
expect TrUplEsp qorvex history --kind TrU
expect today qorvex history --since t
[[ -z "$(offered qorvex /EXEC st)" ]] || fail "a command word offered after a switch"

while IFS= read -r option; do
    grep -qxF -- "$option" < <(offered orbel-web --; offered orbel-web user add NOME --) ||
        fail "orbel-web does not offer $option"
done < <(options "$bin/orbel-web")
expect user orbel-web ""
for action in add remove list; do
    expect "$action" orbel-web user ""
done
expect --role orbel-web user add NOME --
expect operator orbel-web user add NOME --role o
exit "$failed"
