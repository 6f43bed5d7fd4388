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

# A compiler cache outside the clone: a second run, or a fresh clone on the same machine, rebuilds only what
# changed. Paths are taken relative to the build dir, so clones in other folders share it.
CACHE_ARGS=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/veyra-arena/ccache}
  export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  CACHE_ARGS=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# lld links the many test executables several times faster than the default linker.
LINK_ARGS=()
if command -v ld.lld >/dev/null; then
  LINK_ARGS=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
fi

configure() { # dir, build type, extra cmake args...
  local dir=$1 type=$2; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${CACHE_ARGS[@]}" "${LINK_ARGS[@]}" "$@" >/dev/null
}

configure_build() { # dir, build type, extra cmake args...
  configure "$@"
  cmake --build "$1" -j "$JOBS"
}

build_release() { configure_build build/release Release; }

# Each build tree's tests keep their scratch files in a folder of its own (googletest's TempDir), so two trees
# tested at once, or two clones, never share a file.
scratch_for() { mkdir -p "$ROOT/$1/test-tmp"; export TEST_TMPDIR="$ROOT/$1/test-tmp/"; }

test_release() {
  scratch_for build/release
  # The desktop tests need a display: under Xvfb when there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir build/release -j "$JOBS" --output-on-failure --timeout 600
  else
    ctest --test-dir build/release -j "$JOBS" --output-on-failure --timeout 600
  fi
}

sanitizer_type() { case $1 in asan) echo Asan ;; tsan) echo Tsan ;; debug) echo Debug ;; esac; }

build_sanitized() { # asan|tsan|debug
  configure_build "build/$1" "$(sanitizer_type "$1")" -DVEYRA_BUILD_BENCH=OFF -DVEYRA_BUILD_DESKTOP=OFF
}

test_sanitized() { # asan|tsan|debug
  scratch_for "build/$1"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  # Sanitized binaries run several times slower: fewer at once keeps the interop time-outs honest.
  local jobs=$(( JOBS > 8 ? 8 : JOBS ))
  ctest --test-dir "build/$1" -j "$jobs" --output-on-failure --timeout 900 -LE 'node|desktop|nosan'
}

build_fuzz() {
  cmake -S "$ROOT" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release "${CACHE_ARGS[@]}" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVEYRA_BUILD_FUZZ=ON -DVEYRA_BUILD_TESTS=OFF -DVEYRA_BUILD_BENCH=OFF -DVEYRA_BUILD_DESKTOP=OFF >/dev/null
  # Only the fuzz targets and what they link: nothing else needs the fuzzer's instrumentation.
  local targets
  targets=$(cmake --build build/fuzz --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
  [ -z "$targets" ] || cmake --build build/fuzz -j "$JOBS" --target $targets
}

fuzz_one() { # binary: a short run from the committed seeds; prints its last line, or the log's end on failure
  local f=$1 name corpus log
  name=$(basename "$f")
  corpus="fuzz/corpus/${name#fuzz_}"
  log="build/fuzz/$name.log"
  mkdir -p "build/fuzz/corpus-$name"
  if ! "$f" -runs=20000 -max_len=4096 -rss_limit_mb=1024 -malloc_limit_mb=64 "build/fuzz/corpus-$name" \
    $( [ -d "$corpus" ] && echo "$corpus" ) >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name FAILED (log: $log)"
    return 1
  fi
  echo "fuzz: $name $(tail -n 1 "$log")"
}

run_fuzz() { # the targets side by side, as many at once as there are jobs
  local targets=() pids=() failed=0
  for f in build/fuzz/fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$f"); done
  if [ ${#targets[@]} = 0 ]; then echo "fuzz: no targets"; return 0; fi
  for f in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || failed=1; done
    fuzz_one "$f" &
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
  return $failed
}

# A build in the background at low priority, while a suite runs in front: the suites mostly wait on sockets and
# timers, so the next build takes the idle cores. Its log is shown only if it fails.
BG_PID="" BG_LOG=""
background_build() { # log name, build function and its arguments...
  BG_LOG="build/$1.log"; shift
  mkdir -p build
  ( renice -n 15 "$BASHPID" >/dev/null; "$@" ) >"$BG_LOG" 2>&1 &
  BG_PID=$!
}
await_background_build() {
  if ! wait "$BG_PID"; then
    tail -n 80 "$BG_LOG"
    echo "build failed (log: $BG_LOG)" >&2
    exit 1
  fi
}

run_all() { # every build once, each built while the previous suite runs
  build_release
  background_build build-asan build_sanitized asan
  test_release
  await_background_build
  background_build build-tsan build_sanitized tsan
  test_sanitized asan
  await_background_build
  background_build build-fuzz build_fuzz
  test_sanitized tsan
  await_background_build
  run_fuzz
}

case ${1:-release} in
  release) build_release; test_release ;;
  asan|tsan|debug) build_sanitized "$1"; test_sanitized "$1" ;;
  fuzz) build_fuzz; run_fuzz ;;
  all) run_all ;;
  *) echo "usage: scripts/test.sh [release|debug|asan|tsan|fuzz|all]" >&2; exit 2 ;;
esac
