#!/usr/bin/env bash
# By-hand check of the LV2 bundle in a real host: jalv (package jalv) runs Velkor under a JACK
# dummy server of its own (jackd2), jack_midiseq plays a looping two-note phrase into it and
# jack_rec records its outputs for three seconds; the WAV must not be silent. Everything
# started here is stopped by its PID.
# Usage: tools/lv2/jalv_check.sh [BUILD_DIR]   (default build/release; needs jackd, jalv)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
export LV2_PATH="$PWD/$build/lv2-path"
export JACK_DEFAULT_SERVER="velkor-lv2-check-$$"
work=$(mktemp -d /tmp/velkor-jalv-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
sleep 2
# jalv reads commands from stdin; the FIFO keeps it open until we are done.
mkfifo "$work/jalv.in"
sleep 60 >"$work/jalv.in" &
pids+=($!)
jalv -n velkor -c vol=0.9 urn:velkor:instrument <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  jack_lsp 2>/dev/null | grep -q '^velkor:out_r$' && break
  sleep 0.2
done
jack_lsp 2>/dev/null | grep '^velkor:' || { cat "$work/jalv.log"; echo "jalv did not come up" >&2; exit 1; }
# A 0.5 s loop at 48 kHz: C4 for 0.25 s, then E4 for 0.25 s.
jack_midiseq seq 24000 0 60 12000 12000 64 12000 >"$work/midiseq.log" 2>&1 &
pids+=($!)
sleep 1
jack_connect seq:out velkor:events
jack_rec -f "$work/velkor.wav" -d 3 -b 16 velkor:out_l velkor:out_r >"$work/rec.log" 2>&1
python3 - "$work/velkor.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    frames = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    peak = max(abs(s) for s in samples) / 32768 if samples else 0.0
    print("recorded %d frames at %d Hz, %d channels, peak %.3f" % (w.getnframes(), w.getframerate(), w.getnchannels(), peak))
    sys.exit(0 if peak > 0.001 else 1)
PY
echo "jalv check passed ($work/velkor.wav)"
