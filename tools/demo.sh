#!/usr/bin/env bash
# Builds Velkor in Release and renders the demo MIDI file: once with the default program to
# build/demo.wav, then with a handful of factory programs from different categories, one WAV
# each in build/demo/. Prints the path of every file written.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh release
render=build/release/cli/velkor-render
out=build/demo.wav
"$render" tests/data/demo.mid "$out" >/dev/null
echo "Wrote $(pwd)/$out"
mkdir -p build/demo
programs=(
  "Royal Concert"        # Piano
  "Tine EP Strings"      # E.Piano
  "Drawbar Organ Chorus" # Organ
  "String Section Hall"  # Strings
  "Brass Section Hall"   # Brass
  "Warm Pad Choir"       # Pad
  "Saw Lead Octave"      # Lead
  "Analog Bass Sub"      # Bass
  "Vibraphone Plate"     # Mallet & Bell
  "Studio Kit 2"         # Percussion
  "Arp Saw Pluck 16"     # Arpeggio
)
for name in "${programs[@]}"; do
  file="build/demo/$(echo "$name" | tr ' A-Z' '_a-z').wav"
  "$render" --program "$name" tests/data/demo.mid "$file" >/dev/null
  echo "Wrote $(pwd)/$file"
done
