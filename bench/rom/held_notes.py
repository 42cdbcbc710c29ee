#!/usr/bin/env python3
"""Held raw notes of the factory ROM beside FluidSynth playing the same soundfont preset.

For each keymap and key (C2, C4, C6) it prints the level at 3 s relative to the note's loudest
0.1 s in its first half second, once for the ROM sample played raw (one layer, no envelope, no
filter) and once for FluidSynth (reverb and chorus off), and the difference in dB.

Usage: held_notes.py VELKOR_ROM_TOOL CONTAINER KEYMAPS.tsv [KEYMAP_INDEX ...]
Needs fluidsynth and /usr/share/sounds/sf2/FluidR3_GM.sf2. Standard library only (slow, so pass
a few keymap indices)."""
import math, os, struct, subprocess, sys, tempfile, wave

SF2 = "/usr/share/sounds/sf2/FluidR3_GM.sf2"

def read_tables(path):
    d = open(path, "rb").read()
    pos = 8
    banks = struct.unpack_from("<I", d, pos)[0]; pos += 4
    for _ in range(banks):
        pos += 12
        size = struct.unpack_from("<I", d, pos)[0]; pos += 4 + size
    n = struct.unpack_from("<I", d, pos)[0]; pos += 4
    headers = [struct.unpack_from("<BBhIII", d, pos + 16 * i) for i in range(n)]
    pos += 16 * n
    n = struct.unpack_from("<I", d, pos)[0]; pos += 4
    keymaps = []
    for _ in range(n):
        pos += 24
        zones = struct.unpack_from("<I", d, pos)[0]; pos += 4
        keymaps.append(struct.unpack_from("<128h", d, pos)); pos += 256 * zones
    return headers, keymaps

def read_wav(path):
    w = wave.open(path)
    ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
    raw = struct.unpack("<%dh" % (n * ch), w.readframes(n))
    return [sum(raw[i * ch:(i + 1) * ch]) / ch for i in range(n)], rate

def level_db(x, rate, t, span=0.1):
    a, b = int(t * rate), int((t + span) * rate)
    seg = x[a:b]
    if not seg: return -200.0
    return 10 * math.log10(sum(v * v for v in seg) / len(seg) + 1e-12)

def relative_level(x, rate):
    first = max(level_db(x, rate, t / 100.0) for t in range(0, 50, 5))
    return level_db(x, rate, 2.95) - first

def rom_note(tool, container, header, key, tmp):
    bank, loops, root, start, loop_start, end = header
    out = os.path.join(tmp, "s.wav")
    subprocess.run([tool, "export-sample", str(header_index[0]), out, "--file", container], check=True,
                   stdout=subprocess.DEVNULL)
    x, rate = read_wav(out)
    step = 2 ** ((key * 100 - root) / 1200.0)
    played, pos, ls = [], 0.0, loop_start - start
    for _ in range(int(3.2 * rate)):
        i = int(pos)
        if i >= len(x):
            if not loops: break
            pos = ls + (pos - len(x)) % (len(x) - ls); i = int(pos)
        played.append(x[i]); pos += step
    return relative_level(played, rate)

def midi_file(bank, program, key, path):
    # 480 ticks per beat at 120 bpm: the note is held 3840 ticks (4 s).
    ev = bytes([0x00, 0xB0, 0x00, min(bank, 127), 0x00, 0xC0, program, 0x00, 0x90, key, 100,
                0x9E, 0x00, 0x80, key, 0, 0x00, 0xFF, 0x2F, 0x00])
    drum = bank == 128
    if drum: ev = ev.replace(bytes([0xB0]), bytes([0xB9])).replace(bytes([0xC0]), bytes([0xC9]))
    open(path, "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(ev)) + ev)

def fluid_note(bank, program, key, tmp):
    mid, out = os.path.join(tmp, "n.mid"), os.path.join(tmp, "f.wav")
    midi_file(bank, program, key, mid)
    subprocess.run(["fluidsynth", "-ni", "-R", "0", "-C", "0", "-g", "1", "-F", out, "-r", "44100", SF2, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    x, rate = read_wav(out)
    return relative_level(x, rate)

header_index = [0]
if __name__ == "__main__":
    tool, container, listing = sys.argv[1:4]
    headers, keymaps = read_tables(container)
    rows = [l.rstrip("\n").split("\t") for l in open(listing) if l[0].isdigit()]
    wanted = [int(a) for a in sys.argv[4:]] or range(len(rows))
    with tempfile.TemporaryDirectory() as tmp:
        for k in wanted:
            row = rows[k]
            if row[3] != "pitched" or row[8].endswith(" right"): continue
            bank, program = map(int, row[8].split(" ")[0].split(":"))
            for key in (36, 60, 84):
                header_index[0] = keymaps[k][key]
                rom = rom_note(tool, container, headers[header_index[0]], key, tmp)
                fs = fluid_note(bank, program, key, tmp)
                print("%3d %-15s key %3d  rom %7.1f dB  fluidsynth %7.1f dB  diff %6.1f" % (k, row[1], key, rom, fs, rom - fs))
