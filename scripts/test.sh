#!/usr/bin/env bash
# Installs what is missing, builds and runs the test suite.
#   scripts/test.sh            release build: every test (unit, interop with the dev stack, node, desktop)
#   scripts/test.sh asan|tsan|debug   that build type: the C++ tests
#   scripts/test.sh fuzz       clang libFuzzer targets, a short run each
#   scripts/test.sh all        release, asan, tsan and fuzz in turn (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

bash scripts/deps.sh

configure_build() { # dir, build type, extra cmake args...
  local dir=$1 type=$2; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

run_release() {
  configure_build build/release Release
  # The desktop tests need a display: under Xvfb when there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir build/release -j "$JOBS" --output-on-failure --timeout 600
  else
    ctest --test-dir build/release -j "$JOBS" --output-on-failure --timeout 600
  fi
}

run_sanitized() { # asan|tsan|debug
  local name=$1 type
  case $name in asan) type=Asan ;; tsan) type=Tsan ;; debug) type=Debug ;; esac
  configure_build "build/$name" "$type" -DVEYRA_BUILD_BENCH=OFF -DVEYRA_BUILD_DESKTOP=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  # Sanitized binaries run several times slower: fewer at once keeps the interop time-outs honest.
  local jobs=$(( JOBS > 8 ? 8 : JOBS ))
  ctest --test-dir "build/$name" -j "$jobs" --output-on-failure --timeout 900 -LE 'node|desktop|nosan'
}

run_fuzz() {
  cmake -S "$ROOT" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVEYRA_BUILD_FUZZ=ON -DVEYRA_BUILD_TESTS=OFF -DVEYRA_BUILD_BENCH=OFF -DVEYRA_BUILD_DESKTOP=OFF >/dev/null
  # Only the fuzz targets and what they link: nothing else needs the fuzzer's instrumentation.
  local targets
  targets=$(cmake --build build/fuzz --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
  [ -n "$targets" ] && cmake --build build/fuzz -j "$JOBS" --target $targets
  local found=0
  for f in build/fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    found=1
    local name corpus
    name=$(basename "$f")
    corpus="fuzz/corpus/${name#fuzz_}"
    mkdir -p "build/fuzz/corpus-$name"
    echo "fuzz: $name"
    local log="build/fuzz/$name.log"
    if ! "$f" -runs=20000 -max_len=4096 -rss_limit_mb=1024 -malloc_limit_mb=64 "build/fuzz/corpus-$name" \
      $( [ -d "$corpus" ] && echo "$corpus" ) >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz: $name FAILED (log: $log)"
      return 1
    fi
    tail -n 1 "$log"
  done
  [ $found = 1 ] || echo "fuzz: no targets"
}

case ${1:-release} in
  release) run_release ;;
  asan|tsan|debug) run_sanitized "$1" ;;
  fuzz) run_fuzz ;;
  all) run_release; run_sanitized asan; run_sanitized tsan; run_fuzz ;;
  *) echo "usage: scripts/test.sh [release|debug|asan|tsan|fuzz|all]" >&2; exit 2 ;;
esac
