#!/usr/bin/env bash
# Builds both plug-in modules in Release and installs them where Linux hosts look:
# Velkor.vst3 into ~/.vst3 and the VST 2.4 Velkor.so into ~/.vst (with --system, into
# /usr/local/lib/vst3 and /usr/local/lib/vst for every user), and the standalone JACK
# application velkor into ~/.local/bin with its desktop entry (--system: /usr/local/bin and
# /usr/local/share/applications). --uninstall removes them again.
# Usage: tools/install.sh [--system] [--uninstall]
set -euo pipefail
cd "$(dirname "$0")/.."
vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"
uninstall=0
bin_dir="$HOME/.local/bin"
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
for arg in "$@"; do
  case "$arg" in
    --system) vst3_dir=/usr/local/lib/vst3; vst2_dir=/usr/local/lib/vst
              bin_dir=/usr/local/bin; apps_dir=/usr/local/share/applications ;;
    --uninstall) uninstall=1 ;;
    *) echo "usage: tools/install.sh [--system] [--uninstall]" >&2; exit 2 ;;
  esac
done
if [ "$uninstall" = 1 ]; then
  rm -rf "$vst3_dir/Velkor.vst3"
  rm -f "$vst2_dir/Velkor.so"
  echo "Removed $vst3_dir/Velkor.vst3 and $vst2_dir/Velkor.so"
  rm -f "$bin_dir/velkor" "$apps_dir/velkor.desktop"
  echo "Removed $bin_dir/velkor and $apps_dir/velkor.desktop"
  exit 0
fi
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${VELKOR_JOBS:-$(nproc)}" --target velkor_vst3 velkor_vst2 velkor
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
# The standalone application and a desktop entry that starts it (with its window) from menus.
mkdir -p "$bin_dir" "$apps_dir"
install -m 755 "$build/standalone/velkor" "$bin_dir/.velkor.new"
mv -f "$bin_dir/.velkor.new" "$bin_dir/velkor"
cat >"$apps_dir/.velkor.desktop.new" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Velkor
Comment=Sample-and-synthesis workstation instrument (JACK)
Exec="$bin_dir/velkor"
Terminal=false
Categories=AudioVideo;Audio;Midi;Music;
DESKTOP
mv -f "$apps_dir/.velkor.desktop.new" "$apps_dir/velkor.desktop"
echo "Installed $bin_dir/velkor"
echo "Installed $apps_dir/velkor.desktop"
