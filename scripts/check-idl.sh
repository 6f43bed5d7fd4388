#!/usr/bin/env bash
# Fails when the service IDL is not the one file in platform/rpc/, or when the dev stack's committed backend code
# (devstack/backend/gen-nodejs) is no longer what the thrift compiler makes of it. The benchmark's reference
# encoder is generated from the same file at build time, so it cannot drift.
set -euo pipefail
cd "$(dirname "$0")/.."
IDL=platform/rpc/veyra_service.thrift
bad=0
others=$(git ls-files '*.thrift' | grep -vx "$IDL" || true)
if [ -n "$others" ]; then
  echo "idl: the service IDL lives only in $IDL; also found: $others"
  bad=1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh devstack/backend/generate.sh "$tmp" >/dev/null
if ! diff -r "$tmp/gen-nodejs" devstack/backend/gen-nodejs; then
  echo "idl: devstack/backend/gen-nodejs differs from what $IDL generates (run: sh devstack/backend/generate.sh)"
  bad=1
fi
[ $bad = 0 ] && echo "idl: ok"
exit $bad
