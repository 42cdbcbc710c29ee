#!/usr/bin/env bash
# Builds one flavour (release by default) and runs every test in it with CTest.
# Usage: tools/test.sh [release|sanitize|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
tools/build.sh "$flavour"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "build/$flavour" --output-on-failure -j "${VELKOR_JOBS:-$(nproc)}" --timeout 600
