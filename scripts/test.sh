#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${KAVO_BUILD_DIR:-build/test}
JOBS=${KAVO_JOBS:-$(nproc)}
source scripts/ccache-env.sh

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DKAVO_SANITIZE=ON \
  -DKAVO_WERROR=ON \
  -DKAVO_UNITY=ON \
  ${KAVO_CMAKE_ARGS:-}
ccache_zero_stats
cmake --build "$BUILD_DIR" -j "$JOBS"
ccache_print_stats "sanitizer build"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
