#!/usr/bin/env bash
# Renders the benchmark piano piece side by side: FluidSynth (Debian's package) from
# FluidR3_GM.sf2 (4-point interpolation, reverb and chorus off, 48 kHz) and Velkor from its
# built-in grand piano keymap (effects off, 48 kHz at 2x and 1x), alternating, and prints the
# median CPU time of each render without its start-up. FluidSynth's start-up is measured on a
# one-note file and subtracted. With PATHS, Velkor renders once per voice path (VELKOR_SIMD),
# and each path's 2x render is given as a ratio to FluidSynth's render of the same round.
# Not part of CI: a measurement to run by hand.
# PIECE orchestra renders the dense orchestral piece instead (strings, brass and choir; FluidSynth
# plays each note on its three GM channels, both players with chorus and reverb on).
# Usage: bench/voices/piano_versus_fluidsynth.sh [BUILD_DIR] [ROUNDS] [PATHS] [PIECE]
#        (defaults build/release, 3, auto, piano; PATHS e.g. "avx512 avx2 sse2")
set -euo pipefail
build=${1:-build/release}
rounds=${2:-3}
paths=${3:-auto}
piece=${4:-piano}
render=$build/bench/voices/piano-piece-render
sf2=/usr/share/sounds/sf2/FluidR3_GM.sf2
command -v fluidsynth >/dev/null || { echo "fluidsynth is not installed (apt-get install fluidsynth)" >&2; exit 2; }
[ -f "$sf2" ] || { echo "$sf2 is missing (apt-get install fluid-soundfont-gm)" >&2; exit 2; }
[ -x "$render" ] || { echo "$render is not built" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$render" --piece "$piece" --write-midi "$tmp/piece.mid"
python3 - "$render" "$sf2" "$tmp" "$rounds" "$paths" "$piece" <<'PY'
import os, re, resource, statistics, struct, subprocess, sys
render, sf2, tmp, rounds, paths, piece = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5].split(), sys.argv[6]
effects = "1" if piece == "orchestra" else "0"
# One quarter note: what FluidSynth spends before and after any rendering.
track = bytes([0, 0xFF, 0x51, 3, 7, 0xA1, 0x20, 0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0])
with open(f"{tmp}/one.mid", "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)

def cpu(cmd, simd=None):
    env = dict(os.environ, VELKOR_SIMD=simd) if simd else None
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, out

fluid = ["fluidsynth", "-ni", "-q", "-r", "48000", "-R", effects, "-C", effects, "-T", "wav",
         "-o", "synth.polyphony=1024", "-F", f"{tmp}/out.wav", sf2]
results = {"fluidsynth render": [], "fluidsynth start-up": []}
ratios = {}
for p in paths:
    results.update({f"velkor {p} 2x render": [], f"velkor {p} 1x render": [], f"velkor {p} start-up": []})
    ratios[p] = []
for _ in range(rounds):
    startup, _ = cpu(fluid + [f"{tmp}/one.mid"])
    whole, _ = cpu(fluid + [f"{tmp}/piece.mid"])
    results["fluidsynth start-up"].append(startup)
    results["fluidsynth render"].append(whole - startup)
    for p in paths:
        for factor in ("2", "1"):
            _, out = cpu([render, "--piece", piece, "--oversample", factor], p)
            seconds = float(re.search(r"render: ([0-9.]+) s CPU", out).group(1))
            results[f"velkor {p} {factor}x render"].append(seconds)
            if factor == "2":
                ratios[p].append(seconds / (whole - startup))
                results[f"velkor {p} start-up"].append(float(re.search(r"start-up: ([0-9.]+) ms CPU", out).group(1)) / 1000)
                print(out.strip())
for name, values in results.items():
    print(f"{name:28s} {statistics.median(values):6.3f} s CPU (median of {len(values)}: "
          + ", ".join(f"{v:.3f}" for v in values) + ")")
for p, values in ratios.items():
    print(f"velkor {p} 2x / fluidsynth: {statistics.median(values):.2f} (median of the rounds' ratios)")
PY
