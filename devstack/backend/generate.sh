#!/bin/sh
# Regenerates gen-nodejs/ from the service IDL in platform/rpc/ with the Debian thrift compiler (0.17,
# the version of the npm thrift package). The output is committed so the stack runs without the
# compiler; scripts/check-idl.sh fails when it no longer matches the IDL.
set -eu
cd "$(dirname "$0")"
command -v thrift >/dev/null || { echo "thrift compiler not found (apt-get install thrift-compiler)" >&2; exit 1; }
OUT=${1:-.}
rm -rf "$OUT/gen-nodejs"
thrift --gen js:node -o "$OUT" ../../platform/rpc/veyra_service.thrift
echo "generated: $(ls "$OUT/gen-nodejs" | tr '\n' ' ')"
