#!/usr/bin/env bash
# Configures and builds one flavour of the tree: release (default), sanitize (ASan+UBSan), tsan or fuzz.
# Usage: tools/build.sh [release|sanitize|tsan|fuzz]   (build folder: build/<flavour>)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
jobs=${VELKOR_JOBS:-$(nproc)}
case "$flavour" in
  release)  opts=(-DCMAKE_BUILD_TYPE=Release) ;;
  sanitize) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_SANITIZE=ON -DVELKOR_BENCH=OFF) ;;
  tsan)     opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_TSAN=ON -DVELKOR_BENCH=OFF) ;;
  fuzz)     opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_FUZZ=ON -DVELKOR_BENCH=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -G Ninja "${opts[@]}" >/dev/null
cmake --build "build/$flavour" -j "$jobs"
