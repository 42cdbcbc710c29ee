#!/usr/bin/env python3
# Prints an exported 16-bit WAV's format, length and peak; fails when it is silent (peak 0.01 or below).
# Usage: check_export.py file.wav
import array, sys, wave
w = wave.open(sys.argv[1])
frames = w.getnframes()
samples = array.array('h', w.readframes(frames))
peak = max(abs(s) for s in samples) / 32768
print(f"export: {sys.argv[1].rsplit('/', 1)[1]}, {w.getnchannels()} ch, {w.getframerate()} Hz, "
      f"{frames / w.getframerate():.2f} s, peak {peak:.4f}")
sys.exit(0 if peak > 0.01 else 1)
