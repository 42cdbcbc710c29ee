#!/usr/bin/env bash
# Builds the plug-in modules in Release and installs them where Linux hosts look:
# Velkor.vst3 into ~/.vst3, the VST 2.4 Velkor.so into ~/.vst and Velkor.clap into ~/.clap
# (with --system, into /usr/local/lib/vst3, /usr/local/lib/vst and /usr/local/lib/clap for
# every user). --uninstall removes them again.
# Usage: tools/install.sh [--system] [--uninstall]
set -euo pipefail
cd "$(dirname "$0")/.."
vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"
clap_dir="$HOME/.clap"
uninstall=0
for arg in "$@"; do
  case "$arg" in
    --system) vst3_dir=/usr/local/lib/vst3; vst2_dir=/usr/local/lib/vst; clap_dir=/usr/local/lib/clap ;;
    --uninstall) uninstall=1 ;;
    *) echo "usage: tools/install.sh [--system] [--uninstall]" >&2; exit 2 ;;
  esac
done
if [ "$uninstall" = 1 ]; then
  rm -rf "$vst3_dir/Velkor.vst3"
  rm -f "$vst2_dir/Velkor.so"
  rm -f "$clap_dir/Velkor.clap"
  echo "Removed $clap_dir/Velkor.clap"
  echo "Removed $vst3_dir/Velkor.vst3 and $vst2_dir/Velkor.so"
  exit 0
fi
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${VELKOR_JOBS:-$(nproc)}" --target velkor_vst3 velkor_vst2 velkor_clap
mkdir -p "$vst3_dir" "$vst2_dir"
# Copy beside the target, then swap it in, so a host scanning meanwhile never sees half a bundle.
rm -rf "$vst3_dir/.Velkor.vst3.new"
cp -r "$build/Velkor.vst3" "$vst3_dir/.Velkor.vst3.new"
rm -rf "$vst3_dir/Velkor.vst3"
mv "$vst3_dir/.Velkor.vst3.new" "$vst3_dir/Velkor.vst3"
install -m 644 "$build/vst2/Velkor.so" "$vst2_dir/.Velkor.so.new"
mv -f "$vst2_dir/.Velkor.so.new" "$vst2_dir/Velkor.so"
echo "Installed $vst3_dir/Velkor.vst3"
echo "Installed $vst2_dir/Velkor.so"
mkdir -p "$clap_dir"
install -m 644 "$build/clap/Velkor.clap" "$clap_dir/.Velkor.clap.new"
mv -f "$clap_dir/.Velkor.clap.new" "$clap_dir/Velkor.clap"
echo "Installed $clap_dir/Velkor.clap"
