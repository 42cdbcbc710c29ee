#!/usr/bin/env bash
# Builds the plug-in modules and the standalone application in Release and installs them where
# Linux hosts and desktops look: Velkor.vst3 into ~/.vst3, the VST 2.4 Velkor.so into ~/.vst and
# ~/.lxvst (Ardour scans ~/.lxvst but not ~/.vst), the LV2 bundle Velkor.lv2 into ~/.lv2,
# Velkor.clap into ~/.clap, and the JACK application velkor into ~/.local/bin with its desktop
# entry. With --system: /usr/local/lib/{vst3,vst,lxvst,lv2,clap}, /usr/local/bin and
# /usr/local/share/applications for every user. --uninstall removes them again.
# Usage: tools/install.sh [--system] [--uninstall]
set -euo pipefail
cd "$(dirname "$0")/.."
vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"
lxvst_dir="$HOME/.lxvst"
lv2_dir="$HOME/.lv2"
clap_dir="$HOME/.clap"
bin_dir="$HOME/.local/bin"
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
uninstall=0
for arg in "$@"; do
  case "$arg" in
    --system) vst3_dir=/usr/local/lib/vst3; vst2_dir=/usr/local/lib/vst; lxvst_dir=/usr/local/lib/lxvst
              lv2_dir=/usr/local/lib/lv2; clap_dir=/usr/local/lib/clap
              bin_dir=/usr/local/bin; apps_dir=/usr/local/share/applications ;;
    --uninstall) uninstall=1 ;;
    *) echo "usage: tools/install.sh [--system] [--uninstall]" >&2; exit 2 ;;
  esac
done
if [ "$uninstall" = 1 ]; then
  rm -rf "$vst3_dir/Velkor.vst3" "$lv2_dir/Velkor.lv2"
  rm -f "$vst2_dir/Velkor.so" "$lxvst_dir/Velkor.so" "$clap_dir/Velkor.clap"
  rm -f "$bin_dir/velkor" "$apps_dir/velkor.desktop"
  echo "Removed $vst3_dir/Velkor.vst3, $vst2_dir/Velkor.so and $lxvst_dir/Velkor.so"
  echo "Removed $lv2_dir/Velkor.lv2 and $clap_dir/Velkor.clap"
  echo "Removed $bin_dir/velkor and $apps_dir/velkor.desktop"
  exit 0
fi
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${VELKOR_JOBS:-$(nproc)}" \
  --target velkor_vst3 velkor_vst2 velkor_lv2 velkor_clap velkor
mkdir -p "$vst3_dir" "$vst2_dir" "$lxvst_dir" "$lv2_dir" "$clap_dir" "$bin_dir" "$apps_dir"
# Copy beside the target, then swap it in, so a host scanning meanwhile never sees half a bundle.
swap_in_bundle() {  # swap_in_bundle SOURCE_DIR DEST_DIR NAME
  rm -rf "$2/.$3.new"
  cp -r "$1" "$2/.$3.new"
  rm -rf "${2:?}/$3"
  mv "$2/.$3.new" "$2/$3"
  echo "Installed $2/$3"
}
swap_in_file() {  # swap_in_file MODE SOURCE DEST_DIR NAME
  install -m "$1" "$2" "$3/.$4.new"
  mv -f "$3/.$4.new" "$3/$4"
  echo "Installed $3/$4"
}
swap_in_bundle "$build/Velkor.vst3" "$vst3_dir" Velkor.vst3
swap_in_file 644 "$build/vst2/Velkor.so" "$vst2_dir" Velkor.so
swap_in_file 644 "$build/vst2/Velkor.so" "$lxvst_dir" Velkor.so
swap_in_bundle "$build/lv2-path/Velkor.lv2" "$lv2_dir" Velkor.lv2
swap_in_file 644 "$build/clap/Velkor.clap" "$clap_dir" Velkor.clap
swap_in_file 755 "$build/standalone/velkor" "$bin_dir" velkor
# A desktop entry that starts the standalone application (with its window) from menus.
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
echo "Installed $apps_dir/velkor.desktop"
