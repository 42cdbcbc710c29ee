#!/usr/bin/env bash
# Builds the plug-in modules in Release and installs them where Linux hosts look:
# Velkor.vst3 into ~/.vst3, the VST 2.4 Velkor.so into ~/.vst and the LV2 bundle Velkor.lv2
# into ~/.lv2 (with --system, into /usr/local/lib/vst3, /usr/local/lib/vst and
# /usr/local/lib/lv2 for every user). --uninstall removes them again.
# Usage: tools/install.sh [--system] [--uninstall]
set -euo pipefail
cd "$(dirname "$0")/.."
vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"
lv2_dir="$HOME/.lv2"
uninstall=0
for arg in "$@"; do
  case "$arg" in
    --system) vst3_dir=/usr/local/lib/vst3; vst2_dir=/usr/local/lib/vst; lv2_dir=/usr/local/lib/lv2 ;;
    --uninstall) uninstall=1 ;;
    *) echo "usage: tools/install.sh [--system] [--uninstall]" >&2; exit 2 ;;
  esac
done
if [ "$uninstall" = 1 ]; then
  rm -rf "$vst3_dir/Velkor.vst3"
  rm -f "$vst2_dir/Velkor.so"
  rm -rf "$lv2_dir/Velkor.lv2"
  echo "Removed $vst3_dir/Velkor.vst3 and $vst2_dir/Velkor.so"
  echo "Removed $lv2_dir/Velkor.lv2"
  exit 0
fi
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${VELKOR_JOBS:-$(nproc)}" --target velkor_vst3 velkor_vst2 velkor_lv2
mkdir -p "$vst3_dir" "$vst2_dir" "$lv2_dir"
# Copy beside the target, then swap it in, so a host scanning meanwhile never sees half a bundle.
rm -rf "$vst3_dir/.Velkor.vst3.new"
cp -r "$build/Velkor.vst3" "$vst3_dir/.Velkor.vst3.new"
rm -rf "$vst3_dir/Velkor.vst3"
mv "$vst3_dir/.Velkor.vst3.new" "$vst3_dir/Velkor.vst3"
install -m 644 "$build/vst2/Velkor.so" "$vst2_dir/.Velkor.so.new"
mv -f "$vst2_dir/.Velkor.so.new" "$vst2_dir/Velkor.so"
echo "Installed $vst3_dir/Velkor.vst3"
echo "Installed $vst2_dir/Velkor.so"
rm -rf "$lv2_dir/.Velkor.lv2.new"
cp -r "$build/lv2-path/Velkor.lv2" "$lv2_dir/.Velkor.lv2.new"
rm -rf "$lv2_dir/Velkor.lv2"
mv "$lv2_dir/.Velkor.lv2.new" "$lv2_dir/Velkor.lv2"
echo "Installed $lv2_dir/Velkor.lv2"
