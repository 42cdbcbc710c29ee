#!/usr/bin/env bash
# Scripted, headless run of the LV2 bundle in Ardour (Debian package ardour, dummy backend): load
# it as an LV2 instrument on a MIDI track, export played notes to a WAV that must not be silent,
# change a parameter, save, reopen in a new process and check the value came back.
# Usage: tools/ardour/lv2_check.sh [path/to/Velkor.lv2]   (default build/release/lv2-path/Velkor.lv2)
# Runs in a temporary HOME; needs ardour7-lua (apt-get install ardour) and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(realpath "${1:-$here/../../build/release/lv2-path/Velkor.lv2}")
[ -f "$bundle/Velkor.so" ] || { echo "no bundle at $bundle" >&2; exit 2; }
command -v ardour7-lua >/dev/null || { echo "ardour7-lua missing: apt-get install ardour" >&2; exit 2; }

work=$(mktemp -d /tmp/velkor-ardour-lv2-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/.lv2" "$XDG_CONFIG_HOME/ardour7/scripts" "$work/export"
cp -r "$bundle" "$HOME/.lv2/"
export LV2_PATH="$HOME/.lv2:/usr/lib/lv2"
cp "$here/velkor_test_notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
export VELKOR_SESSION_DIR=$work/session VELKOR_EXPORT_DIR=$work/export VELKOR_PARAM=0 VELKOR_VALUE=0.3125
export VELKOR_PLUGIN_TYPE=LV2
# As in vst3_check.sh: Ardour 7.3's session tool may abort in its own teardown after quit()
# (glibc's "double free or corruption" or "free(): invalid size"). One such abort caught under
# gdb was in Session::~Session, where SimpleExport drops its ExportProfileManager and a
# PortExportChannel destructor frees twice, with no frame of Velkor's on any thread. What
# counts is what the session tool wrote before.
lua() {
  local status=0
  ardour7-lua "$@" 2>&1 | quiet || status=$?
  [ "$status" -eq 0 ] || echo "(ardour7-lua exited with status $status at shutdown; results are checked below)"
}
quiet() { grep -v -e 'midnam' -e '^\^' -e '^$' -e 'encoder is not available' || true; }

echo "== play, export, change parameter $VELKOR_PARAM to $VELKOR_VALUE, save"
lua "$here/play_and_save.lua"
python3 "$here/check_export.py" "$work/export/velkor-notes.wav"
grep -rl "urn:velkor:state:chunk" "$VELKOR_SESSION_DIR" | head -1 | sed 's/^/saved LV2 state: /' || true
echo "== reopen"
lua "$here/reopen.lua" | tee "$work/reopen.log"
grep -q "reopened parameter $VELKOR_PARAM = $VELKOR_VALUE" "$work/reopen.log" && echo "PASS: parameter came back"
