#!/usr/bin/env bash
# Installs what the build, the tests and the dev stack need (Debian/Ubuntu, run as root or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

PKGS=(
  build-essential cmake ninja-build pkg-config clang-14 clang-format-14 libclang-rt-14-dev lld-14 lld
  libbullet-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
  libboost-dev libboost-system-dev libgtest-dev libgmock-dev libbenchmark-dev
  libthrift-dev thrift-compiler zlib1g-dev libpng-dev libqrencode-dev libzbar-dev zbar-tools
  libsdl2-dev libimgui-dev libgl-dev libgl1-mesa-dri libegl-dev xvfb xauth fonts-dejavu-core
  openssl ca-certificates curl ccache x11-apps x11-utils xclip
)
# The machine's own Node.js 20 serves; take Debian's only where none is installed.
command -v node >/dev/null 2>&1 || PKGS+=(nodejs)
command -v npm >/dev/null 2>&1 || PKGS+=(npm)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node packages of the dev stack, pinned by its package-lock.json.
if [ -f devstack/package-lock.json ]; then
  if [ ! -d devstack/node_modules ] || [ devstack/package-lock.json -nt devstack/node_modules/.package-lock.json ]; then
    (cd devstack && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
