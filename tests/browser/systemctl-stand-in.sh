#!/bin/sh
# The service manager as the console's tests see it: `start` runs the unit's program
# ($QORVEX_UNITS_DIR/<unit>.exec) in the background, `stop` sends it SIGTERM as systemd does,
# `show` reports whether it still runs. A <unit>.refuse file makes `start` fail the way systemd
# refuses a user without the right (exit code 4, the file's text as the reason).
d=${QORVEX_UNITS_DIR:?}
echo "$*" >>"$d/calls"
for u; do :; done
p="$d/$u"
alive() {
    [ -f "$p.pid" ] || return 1
    s=$(sed 's/^.*) //' "/proc/$(cat "$p.pid")/stat" 2>/dev/null | cut -c1)
    [ -n "$s" ] && [ "$s" != Z ]
}
case $1 in
show)
    if [ ! -f "$p.exec" ]; then
        printf 'LoadState=not-found\nActiveState=inactive\nSubState=dead\n'
        exit 0
    fi
    if alive; then
        if [ -f "$p.stopping" ]; then a=deactivating; else a=active; fi
    else
        rm -f "$p.stopping"
        a=inactive
    fi
    printf 'LoadState=loaded\nActiveState=%s\nSubState=x\nFreezerState=running\n' "$a"
    ;;
start)
    [ -f "$p.exec" ] || { echo "Failed to start $u: Unit $u not found." >&2; exit 5; }
    if [ -f "$p.refuse" ]; then
        cat "$p.refuse" >&2
        exit 4
    fi
    alive && exit 0
    rm -f "$p.stopping"
    sh -c "exec $(cat "$p.exec")" </dev/null >>"$p.log" 2>&1 &
    echo $! >"$p.pid"
    ;;
stop)
    if alive; then
        touch "$p.stopping"
        kill -TERM "$(cat "$p.pid")"
    fi
    ;;
esac
exit 0
