#!/usr/bin/env bash
# Builds the 32-bit (i386) VST 2.4 module into build/vst2-i386/vst2/Velkor.so (folder:
# VELKOR_I386_BUILD). The whole core is compiled with -m32; the factory sound ROM is taken from
# the 64-bit release build (the container is the same bytes on both; VELKOR_ROM_FILE names
# another), which is built first when missing. Needs, as root once:
#   dpkg --add-architecture i386 && apt-get update &&
#   apt-get install gcc-multilib g++-multilib libfreetype-dev:i386 libx11-dev:i386 libxext-dev:i386 \
#     libsoxr-dev:i386   (the last only so that the ROM tools configure; they are not built)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VELKOR_JOBS:-$(nproc)}
out=${VELKOR_I386_BUILD:-build/vst2-i386}
rom=$(realpath -m "${VELKOR_ROM_FILE:-build/release/tools/rombuild/factory_sound_rom.qzd}")
if [ ! -f "$rom" ] && [ -z "${VELKOR_ROM_FILE:-}" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$jobs" --target velkor_factory_rom
fi
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/i386_toolchain.cmake" \
  -DVELKOR_TESTS=OFF -DVELKOR_BENCH=OFF -DVELKOR_ROM_FILE="$rom" >/dev/null
cmake --build "$out" -j "$jobs" --target velkor_vst2
file "$out/vst2/Velkor.so"
