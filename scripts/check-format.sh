#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the root .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
CF=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}
bad=0
while IFS= read -r -d '' f; do
  if ! "$CF" --style=file "$f" | cmp -s "$f" -; then
    echo "format: $f is not formatted (run: $CF -i $f)"
    bad=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ $bad = 0 ] && echo "format: ok"
exit $bad
