#!/usr/bin/env bash
# Scripted, headless run of the VST3 module in Ardour (Debian package ardour, dummy backend):
# scan the bundle, load it on a MIDI track, export played notes to a WAV that must not be
# silent, change a parameter, save, reopen in a new process and check the value came back.
# Usage: tools/ardour/vst3_check.sh [path/to/Velkor.vst3]   (default build/release/Velkor.vst3)
# Runs in a temporary HOME; needs ardour7-lua (apt-get install ardour) and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bundle=$(realpath "${1:-$here/../../build/release/Velkor.vst3}")
[ -f "$bundle/Contents/x86_64-linux/Velkor.so" ] || { echo "no bundle at $bundle" >&2; exit 2; }
command -v ardour7-lua >/dev/null || { echo "ardour7-lua missing: apt-get install ardour" >&2; exit 2; }

work=$(mktemp -d /tmp/velkor-ardour-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/scripts" "$work/export"
cp -r "$bundle" "$HOME/.vst3/"
cp "$here/velkor_test_notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
export VELKOR_SESSION_DIR=$work/session VELKOR_EXPORT_DIR=$work/export VELKOR_PARAM=0 VELKOR_VALUE=0.3125
# Ardour 7.3's session tool sometimes aborts in its own teardown after quit() ("double free or
# corruption"), with Ardour's own ACE Reasonable Synth as well; what counts is what it wrote.
lua() {
  local status=0
  ardour7-lua "$@" 2>&1 | quiet || status=$?
  [ "$status" -eq 0 ] || echo "(ardour7-lua exited with status $status at shutdown; results are checked below)"
}
quiet() { grep -v -e 'midnam' -e '^\^' -e '^$' -e 'encoder is not available' -e 'Ignored automation data for non-automatable' || true; }

echo "== scan"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Velkor.vst3" 2>&1 | quiet
echo "== play, export, change parameter $VELKOR_PARAM to $VELKOR_VALUE, save"
lua "$here/play_and_save.lua"
python3 "$here/check_export.py" "$work/export/velkor-notes.wav"
python3 - "$VELKOR_SESSION_DIR/velkor.ardour" <<'PY'
import base64, re, sys
text = open(sys.argv[1]).read()
for blob in re.findall(r'>([A-Za-z0-9+/=\s]{200,})<', text):
    try:
        chunk = base64.b64decode(blob).decode('utf-8', 'replace')
    except Exception:
        continue
    if 'VELKORSTATE=1' in chunk:
        vol = re.search(r'^p\.vol=(.*)$', chunk, re.M)
        print("saved plug-in state:", chunk.count('\n'), "lines, p.vol =", vol.group(1) if vol else '?')
        break
else:
    print("no Velkor state chunk found in the session file")
PY
echo "== reopen"
lua "$here/reopen.lua" | tee "$work/reopen.log"
grep -q "reopened parameter $VELKOR_PARAM = $VELKOR_VALUE" "$work/reopen.log" && echo "PASS: parameter came back"
