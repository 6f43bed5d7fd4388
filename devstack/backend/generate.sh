#!/bin/sh
# Regenerates gen-nodejs/ from the IDL with the Debian thrift compiler (0.17, the version of the
# npm thrift package). The output is committed so the stack runs without the compiler.
set -eu
cd "$(dirname "$0")"
command -v thrift >/dev/null || { echo "thrift compiler not found (apt-get install thrift-compiler)" >&2; exit 1; }
rm -rf gen-nodejs
thrift --gen js:node -o . veyra_service.thrift
echo "generated: $(ls gen-nodejs | tr '\n' ' ')"
