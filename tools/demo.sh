#!/usr/bin/env bash
# Builds Velkor in Release and renders the demo MIDI file to build/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh release
out=build/demo.wav
build/release/cli/velkor-render tests/data/demo.mid "$out"
echo "Wrote $(pwd)/$out"
