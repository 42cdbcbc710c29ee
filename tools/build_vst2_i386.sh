#!/usr/bin/env bash
# Builds the 32-bit (i386) VST 2.4 module into build/vst2-i386/vst2/Velkor.so (folder:
# VELKOR_I386_BUILD). The whole core is compiled with -m32. The build-time generators run as
# 64-bit programs (a kernel without 32-bit support cannot run i386 ones), so the factory sound
# ROM and the glyph generator come from the 64-bit release build (the ROM container is the same
# bytes on both; VELKOR_ROM_FILE and VELKOR_GLYPHGEN name others), which is built first when
# they are missing. Needs, as root once:
#   dpkg --add-architecture i386 && apt-get update &&
#   apt-get install gcc-multilib g++-multilib libfreetype-dev:i386 libx11-dev:i386 libxext-dev:i386 \
#     libsoxr-dev:i386   (the last only so that the ROM tools configure; they are not built)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VELKOR_JOBS:-$(nproc)}
out=${VELKOR_I386_BUILD:-build/vst2-i386}
rom=$(realpath -m "${VELKOR_ROM_FILE:-build/release/tools/rombuild/factory_sound_rom.qzd}")
glyphgen=$(realpath -m "${VELKOR_GLYPHGEN:-build/release/editor/velkor-glyphgen}")
if [ ! -f "$rom" ] || [ ! -x "$glyphgen" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$jobs" --target velkor_factory_rom velkor_glyphgen
fi
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/i386_toolchain.cmake" \
  -DVELKOR_TESTS=OFF -DVELKOR_BENCH=OFF -DVELKOR_ROM_FILE="$rom" -DVELKOR_GLYPHGEN="$glyphgen" >/dev/null
cmake --build "$out" -j "$jobs" --target velkor_vst2
file "$out/vst2/Velkor.so"
