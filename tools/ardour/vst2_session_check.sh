#!/usr/bin/env bash
# Loads the VST 2.4 module into Ardour headless (Debian's ardour package: its Lua session tool
# with the dummy backend), plays a phrase into a WAV, saves the session, reopens it and checks
# that the sound and a changed parameter come back. Uses a temporary HOME; run by hand:
#   tools/ardour/vst2_session_check.sh [path/to/Velkor.so]   (default build/release/vst2/Velkor.so)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
module=$(realpath "${1:-$here/../../build/release/vst2/Velkor.so}")
[ -f "$module" ] || { echo "no module at $module" >&2; exit 2; }
command -v ardour7-lua >/dev/null || { echo "ardour7-lua missing (apt-get install ardour)" >&2; exit 2; }

work=$(mktemp -d /tmp/velkor-ardour-vst2.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$work/vst" "$work/export" "$XDG_CONFIG_HOME/ardour7/scripts"
cp "$module" "$work/vst/Velkor.so"
cp "$here/velkor_test_notes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"

# Ardour only instantiates plug-ins its scanner has indexed.
LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
  ARDOUR_DLL_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$work/vst/Velkor.so"

# Debian's Ardour 7.3 session tool aborts now and then with heap corruption inside its own
# export and save code, with or without Velkor (a bare session with one audio track does it
# too), so a failed run is tried again from a clean start, up to three times.
run() {
  local attempt
  for attempt in 1 2 3; do
    if [ "$1" = create ]; then rm -rf "$work/session"; fi
    if VELKOR_MODE=$1 VELKOR_SESSION_DIR=$work/session VELKOR_EXPORT_DIR=$work/export \
      VELKOR_VST_DIR=$work/vst ardour7-lua "$here/vst2_session.lua" >"$work/$1.log" 2>&1; then
      grep -E "^(volume|exported)" "$work/$1.log"
      return 0
    fi
    echo "ardour run '$1' attempt $attempt failed: $(grep -E -m1 'free|corrupt|terminate|Error' "$work/$1.log")" >&2
  done
  cat "$work/$1.log" >&2
  exit 1
}
run create
run restore

grep -q "^volume restored 0.5\b" "$work/restore.log" || { echo "Volume did not come back" >&2; exit 1; }
python3 - "$work/export/velkor_vst2_created.wav" "$work/export/velkor_vst2_restored.wav" <<'PY'
import array, sys, wave
status = 0
for path in sys.argv[1:]:
    with wave.open(path) as w:
        samples = array.array("h", w.readframes(w.getnframes()))
        rate, channels = w.getframerate(), w.getnchannels()
    peak = max(abs(s) for s in samples) / 32768.0
    onset = next(i for i, s in enumerate(samples) if abs(s) > 64) // channels / rate
    print(f"{path.rsplit('/', 1)[1]}: {len(samples) // channels / rate:.2f} s, peak {peak:.3f}, "
          f"first sound at {onset:.3f} s")
    if peak < 0.01:
        print("silent", file=sys.stderr)
        status = 1
sys.exit(status)
PY
echo "ardour vst2 session check: passed"
