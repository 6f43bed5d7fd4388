#!/usr/bin/env bash
# Makes the README's pictures (docs/screenshots/) from the current build, in a window on an X server of its own
# at a laptop's 1280x720, with the dev stack for the SDK panel's steps. Usage: scripts/screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-docs/screenshots}
BUILD=${BUILD_DIR:-build/release}
cmake --build "$BUILD" --target veyra-arena >/dev/null
ARENA=$PWD/$BUILD/app/veyra-arena
WORK=$(mktemp -d)
trap 'node devstack/stack.js stop --state-dir "$WORK/stack" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# One picture after a fixed number of 60 Hz frames: the same frames on any machine.
shot() { # name frames [arguments...]
  local name=$1 frames=$2
  shift 2
  xvfb-run -a -s "-screen 0 1280x720x24" "$ARENA" --data-dir "$WORK/data-$name" --seed 3 --frames "$frames" \
    --screenshot "$OUT/$name.png" "$@" 2>/dev/null
}
shot front-end 60
shot level-start 100 --autoplay
shot play 420 --autoplay
shot play-landscape 420 --autoplay --window 1280x720

# A level's end as the autoplay reaches it: seeds are tried until one ends in a win and one in a loss.
for name in victory defeat; do
  want=$([ $name = victory ] && echo win || echo loss)
  rm -f "$OUT/$name.png"
  for seed in $(seq 1 40); do
    got=$(xvfb-run -a -s "-screen 0 1280x720x24" "$ARENA" --data-dir "$WORK/data-$name-$seed" --seed "$seed" \
      --autoplay --level-end-screenshot "$WORK/$name.png" 2>/dev/null || true)
    if [ "$got" = "level end: $want" ]; then
      cp "$WORK/$name.png" "$OUT/$name.png"
      break
    fi
  done
  [ -f "$OUT/$name.png" ] || { echo "no seed up to 40 ended in a $want" >&2; exit 1; }
done

# The SDK panel: the window's wallet road against the dev stack, one picture per step.
node devstack/stack.js start --state-dir "$WORK/stack" >/dev/null
VEYRA_SETTINGS=$WORK/stack/settings.json xvfb-run -a -s "-screen 0 1280x720x24" "$ARENA" --data-dir "$WORK/data-sdk" \
  --autoplay --wallet-app --connect-wallet --select-nft 7 --screenshots "$WORK/road" 2>/dev/null
for pair in 1-collapsed:sdk-widget 2-not-connected:sdk-not-connected 3-nft-list:sdk-nft-list \
  4-nft-selected:sdk-nft-selected 5-reward:sdk-reward; do
  cp "$WORK/road/${pair%%:*}.png" "$OUT/${pair##*:}.png"
done
echo "pictures in $OUT"
