#!/usr/bin/env bash
# Installs what is missing, builds and plays the game against the local dev stack.
# With a display it opens the window; without one it plays a few levels headless.
# Extra arguments go to veyra-arena (see veyra-arena --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${JOBS:-$(nproc)}" --target veyra-arena

STATE=${VEYRA_DEVSTACK_STATE:-$PWD/devstack/.state}
if [ -z "${VEYRA_SETTINGS:-}" ]; then
  node devstack/stack.js start --state-dir "$STATE"
  trap 'node devstack/stack.js stop --state-dir "$STATE"' EXIT
  export VEYRA_SETTINGS=$STATE/settings.json
fi

if [ $# -gt 0 ]; then
  build/release/app/veyra-arena "$@"
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/release/app/veyra-arena
else
  build/release/app/veyra-arena --headless --levels 3 --seed 1
fi
