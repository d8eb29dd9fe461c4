#!/bin/sh
# Renders every window of the configuration program and of Orbel, and the tray panel in a tray
# host, under a virtual X server into build/screenshots/<window>.png, for a reviewer to look at;
# then the configuration forms again on the small screens operators have, into
# build/screenshots/<width>x<height>/, failing when a form or its buttons do not fit; then the
# web console's pages in a real Chromium, against the real orbel-web and agents, into
# build/screenshots/console/. `screenshots.sh console` takes only the console's.
# Builds what it needs in build/check (configure that tree first, as the README says).
set -eu
cd "$(dirname "$0")/.."
tree=${QORVEX_BUILD_TREE:-build/check}
out=$(pwd)/build/screenshots
console_shots() {
    cmake --build "$tree" --target orbel-web qorvex quorvaneld qorvex-demo
    rm -rf "$out/console"
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} QORVEX_BIN_DIR="$(cd "$tree" && pwd)/bin" \
        node tests/browser/screenshots.mjs "$out/console"
}
if [ "${1:-}" = console ]; then
    console_shots
    exit 0
fi
cmake --build "$tree" --target ui_screenshots
rm -rf "$out"
mkdir -p "$out"
# The screenshots are a look at the windows, not a leak check of the toolkit.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
        trayer --edge bottom --align right --widthtype pixel --width 160 --height 32 &
        "$1/tests/ui_screenshots" "$2"' sh "$tree" "$out"
for screen in 1366x768 1024x768; do
    mkdir -p "$out/$screen"
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 ${screen}x24" "$tree/tests/ui_screenshots" "$out/$screen" forms
done
console_shots
ls "$out"
