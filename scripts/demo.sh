#!/usr/bin/env bash
# Runs the agent's main job on the embedded default: one agent sends, another receives,
# through a local file-exchange service.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVEX_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

echo "The end-to-end demo (a file dropped into one agent's upload folder appearing in the"
echo "other's input folder) arrives with the network sessions. The programs built so far are in"
echo "build/release/bin/."
