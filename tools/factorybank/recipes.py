"""The sound design of the factory bank: named recipes per category.

Each category has
  - cores: the sound a program is built around (name, builder returning its main layer and
    the program settings that go with it),
  - companions: layers a sound designer stacks on that core (a pad under a piano, a sub
    octave under a bass, a breath noise over a flute ...),
  - treatments: the finishing of the program (room, effects, articulation).
A category's k-th program takes core k mod |cores|, a treatment that changes as k grows, and
as many companions as its planned layer count asks for. Small random offsets, seeded by the
program name, keep neighbouring programs from sharing every number.

The ROM keymap numbers are those of tools/rombuild/factory_keymaps.tsv.
"""
import random

from bank_format import (ANALOG, AUTOPAN, CAT, CATHEDRAL, CHAMBER, CHORUS, ENSEMBLE, EXCITER,
                         F_OFF, FLANGER, FM, HALL, HP12, BP12, LP12, LP24, MULTITAP, NOISE,
                         OVERDRIVE, PHASER, PINGPONG, PLATE, PULSE, RATIO, ROOM, ROTARY, SAW,
                         SINE, SQUARE, STEREO_DELAY, SUPERSAW, TAPE_ECHO, TREMOLO, TRIANGLE, WAVE,
                         WIDENER, WT, Program, syn)
from bank_format import rom as rom_layer

# ROM keymaps by name (see tools/rombuild/factory_keymaps.tsv).
KM = {
    "grand": 0, "harpsi": 1, "coupled_hpsi": 2, "elec_grand": 3, "ep1": 4, "ep2": 5, "clav": 6,
    "drawbar": 7, "perc_organ": 8, "detune_organ": 9, "rock_organ": 10, "church": 11,
    "church2": 12, "reed_organ": 13, "accordion": 14, "harmonica": 15, "bandoneon": 16,
    "nylon": 17, "steel": 18, "jazz_gtr": 19, "clean_gtr": 20, "funk_gtr": 21, "muted_gtr": 22,
    "overdrive_gtr": 23, "dist_gtr": 24, "feedback_gtr": 25, "gtr_harmonics": 26,
    "acoustic_bass": 28, "finger_bass": 29, "pick_bass": 30, "fretless": 31, "slap_bass": 32,
    "pop_bass": 33, "syn_bass1": 34, "syn_bass2": 35, "syn_bass3": 36, "violin": 37,
    "viola": 38, "cello": 39, "contrabass": 40, "trem_strs": 41, "pizz": 42, "harp": 43,
    "timpani": 44, "orch_pad": 45, "syn_strs1": 46, "syn_strs2": 47, "syn_strs3": 48,
    "choir": 49, "oohs": 50, "syn_voice": 51, "trumpet": 53, "trombone": 54, "tuba": 55,
    "mute_tpt": 56, "horn": 57, "brass_sect": 58, "brass2": 59, "syn_brass": 60,
    "soprano_sax": 61, "alto_sax": 62, "tenor_sax": 63, "bari_sax": 64, "oboe": 65,
    "english_horn": 66, "bassoon": 67, "clarinet": 68, "piccolo": 69, "flute": 70,
    "recorder": 71, "pan_flute": 72, "bottle": 73, "shakuhachi": 74, "whistle": 75,
    "ocarina": 76, "square_lead": 77, "sine_wave": 78, "saw_lead": 79, "calliope": 80,
    "chiff": 81, "charang": 82, "solo_vox": 83, "fifth_saw": 84, "bass_lead": 85,
    "fantasia": 86, "warm_pad": 87, "polysynth": 88, "space_voice": 89, "bowed_glass": 90,
    "metal_pad": 91, "sweep_pad": 92, "atmosphere": 93, "brightness": 94, "goblin": 95,
    "echo_drops": 96, "star_theme": 97, "fret_noise": 98, "breath": 99, "seashore": 100,
    "bird": 101, "telephone": 102, "helicopter": 103, "burst": 104, "applause": 105,
    "gunshot": 106, "sitar": 107, "banjo": 108, "shamisen": 109, "koto": 110,
    "taisho_koto": 111, "kalimba": 112, "bagpipe": 113, "shenai": 114, "celesta": 115,
    "glock": 116, "music_box": 117, "vibes": 118, "marimba": 119, "xylophone": 120,
    "tubular": 121, "dulcimer": 122, "tinkle": 123, "steel_drums": 125, "taiko": 128,
    "rev_cymbal": 134,
}
# Fine tuning (cents) that brings a ROM keymap's C4 onto 261.63 Hz, measured with
# `velkor-bank keymaps`; every ROM layer gets its keymap's correction.
KEYMAP_TUNING = {
    0: 3.6, 5: -5.0, 8: -10.0, 9: 5.3, 10: 11.0, 14: -5.1, 16: -5.1, 17: 5.8, 18: -3.1, 19: 5.3,
    20: 2.6, 22: -2.8, 23: 3.6, 24: 8.6, 25: -24.8, 27: -24.8, 38: 8.9, 41: -3.6, 42: 12.6,
    44: -28.2, 49: -26.2, 57: -3.1, 60: -4.0, 63: 4.4, 64: 2.8, 65: -6.8, 70: -5.0, 71: -2.8,
    73: 5.0, 74: 4.2, 75: -4.4, 78: -11.0, 80: -5.9, 81: 7.5, 88: -6.5, 90: 4.6, 91: -6.2,
    93: -5.9, 97: 2.6, 108: 2.7, 118: 3.1, 120: -31.6, 121: -26.9,
}


def rom(km, **rows):
    """A sample layer playing ROM keymap km, tuned by the keymap's correction."""
    if km in KEYMAP_TUNING and "fine" not in rows:
        rows["fine"] = KEYMAP_TUNING[km]
    return rom_layer(km, **rows)


# Whole-program tuning (cents) for stacks whose C4, heard together, sits off pitch although each
# keymap alone is in tune (measured with `velkor-bank audit`); every layer moves by it.
PROGRAM_TUNING = {
    "String Section Cellos": 16.1, "Synth Voice Vox": -19.7, "Tutti Celli": 13.2,
    "Timpani Roll Strings": 27.3, "Slow Strings Violas": 15.2, "Muted Guitar Phaser": -18.4,
    "Analog Strings Octave": -10.5, "Slow Strings Cellos": 12.5,
    "Analog Strings Pad": -10.6, "Slow Strings Swell": 29.2, "Perc Organ Octave": -10.6,
    "String Section Violas": 17.3,
}

# Single layers tuned by ear against the stack rather than to their keymap's own C4.
LAYER_TUNING = {("Kalimba Glock", 4): 0.0}
# Treatments a core does not take: a phaser's sweeping notches blur a muted guitar's short note.
AVOID_TREATMENT = {("Muted Guitar", "Phaser")}


# Drum-kit keymaps (a whole kit across keys 27-88).
KITS = [
    ("Studio Kit", 289), ("Studio Kit 1", 290), ("Studio Kit 2", 291), ("Studio Kit 3", 292),
    ("Studio Kit 4", 293), ("Studio Kit 5", 294), ("Studio Kit 6", 295), ("Studio Kit 7", 296),
    ("Live Room Kit", 297), ("Big Room Kit", 298), ("Wood Room Kit", 299),
    ("Stone Room Kit", 300), ("Power Kit", 301), ("Power Kit Tight", 302),
    ("Power Kit Arena", 303), ("Power Kit Gated", 304), ("Electro Kit", 305),
    ("Analog Beat Kit", 306), ("Jazz Club Kit", 307), ("Jazz Trio Kit", 308),
    ("Brush Kit", 309), ("Brush Kit Ballad", 310), ("Brush Kit Swing", 311),
    ("Orchestra Perc Kit", 312),
]

# Programs per category and, per category, how many programs switch on 1…8 layers.
LAYER_PLAN = {
    "Piano":         [8, 26, 12, 10, 1, 0, 0, 0],
    "E.Piano":       [8, 22, 10, 8, 1, 0, 0, 0],
    "Keys":          [11, 33, 12, 11, 1, 0, 0, 0],
    "Organ":         [8, 17, 7, 7, 0, 0, 0, 0],
    "Strings":       [8, 31, 13, 17, 1, 1, 0, 1],
    "Orchestral":    [3, 14, 9, 11, 1, 1, 1, 1],
    "Brass":         [10, 36, 17, 17, 1, 1, 0, 1],
    "Reed":          [10, 22, 8, 8, 1, 0, 0, 0],
    "Woodwind":      [10, 19, 7, 7, 0, 0, 0, 0],
    "Guitar":        [12, 34, 12, 11, 1, 0, 0, 0],
    "Bass":          [12, 36, 12, 10, 0, 0, 0, 0],
    "Mallet & Bell": [12, 38, 14, 13, 1, 0, 0, 0],
    "Pad":           [4, 24, 15, 16, 1, 2, 1, 0],
    "Synth":         [11, 42, 16, 18, 1, 1, 0, 0],
    "Lead":          [12, 32, 12, 11, 0, 1, 0, 0],
    "Choir & Voice": [2, 6, 3, 3, 0, 0, 0, 0],
    "Percussion":    [25, 0, 0, 0, 0, 0, 0, 0],
    "FX":            [6, 10, 5, 5, 0, 0, 0, 0],
    "Arpeggio":      [4, 6, 2, 2, 0, 0, 0, 0],
}

ROYAL_CONCERT = (
    "l1on=1;l1km=0;l1ft=1;l1res=0.08;l1vs=0.5;fx1t=2;fx1a=0.3;rvt=2;fx2t=0;max=0.15;eql=0;eqh=0;"
    "drift=0;lfo1mw=0;l1cut=13227.2232;l1fenv=6.3131;l1fd=0.5744;l1fs=0.5483;l1fkey=0.5443;"
    "l1aa=0.0042;l1ad=3.6917;l1as=0.4913;l1ar=0.4447;fx1m=0.2344;fx1b=0.526;rvm=0.2685;"
    "rvs=0.7096;wid=1.365;double=0.1588;l2on=0;l3on=0;l4on=0;l5on=0;l6on=0;l7on=0;l8on=0;son=0;"
    "vol=0.6782")

# Programs whose index, name, category and layer count are fixed.
TELLING = {0: ("Royal Concert", "Piano", 1), 1: ("Thunder Grand", "Piano", 2),
           69: ("Italo Arp", "Synth", 1), 98: ("Studio Kit 2", "Percussion", 1),
           165: ("Arp Saw Pluck 16", "Arpeggio", 1)}


class Rand:
    """Seeded offsets that keep values readable (at most four decimals)."""

    def __init__(self, seed):
        self.r = random.Random(seed)

    def near(self, value, spread=0.08):
        return round(value * (1.0 + self.r.uniform(-spread, spread)), 4)

    def between(self, lo, hi):
        return round(self.r.uniform(lo, hi), 4)

    def pick(self, items):
        return self.r.choice(items)


# ---------------------------------------------------------------------------------------------
# Envelope and layer shapes shared by several categories.

def piano_env(r, decay=3.5, release=0.45):
    return {"aa": r.near(0.0035), "ad": r.near(decay), "as": r.near(0.45, 0.1), "ar": r.near(release)}


def sustain_env(r, attack=0.01, release=0.4, sustain=1.0):
    return {"aa": r.near(attack), "ad": r.near(2.0), "as": sustain, "ar": r.near(release)}


def struck_env(r, decay=1.2, release=0.3):
    return {"aa": r.near(0.002), "ad": r.near(decay), "as": 0, "ar": r.near(release)}


def lp(r, cut, env=0.0, res=0.1, key=0.5, vel=0.0, fd=0.6, fs=0.5):
    rows = {"ft": LP12, "cut": r.near(cut), "res": res, "fkey": key}
    if env:
        rows.update({"fenv": r.near(env), "fd": r.near(fd), "fs": fs})
    if vel:
        rows["fvel"] = r.near(vel)
    return rows


def romlayer(name, r, lev=0.8, **rows):
    layer = rom(KM[name], lev=lev)
    layer.update(rows)
    return layer


def pad_synth(r, wave=SAW, cut=2200.0, attack=0.6, release=1.4, lev=0.55, detune=9.0):
    """A warm two-oscillator analog pad: slow attack, gently closing filter."""
    return syn(ANALOG, o1w=wave, o2w=wave, o2d=r.near(detune), omix=0.5, ft=LP24,
               cut=r.near(cut), res=r.between(0.08, 0.2), fenv=r.near(10.0), fkey=0.45,
               aa=r.near(attack), ad=r.near(2.0), **{"as": 0.9}, ar=r.near(release),
               fa=r.near(attack * 1.5), fd=r.near(2.5), fs=0.4, _lev=lev)


def strings_pad(r, lev=0.5, attack=0.35):
    return romlayer(r.pick(["syn_strs1", "syn_strs3", "orch_pad"]), r, lev=lev,
                    **sustain_env(r, attack=attack, release=1.0), **lp(r, 6500))


def octave_down(km, r, lev=0.45):
    return rom(km, lev=lev, xp=-12, **lp(r, 3500))


# ---------------------------------------------------------------------------------------------
# Finishing touches (treatments) shared by categories. Each takes the program and the offsets.

def hall(p, r, mix=0.26, size=0.7):
    p.fx.update({"rvt": HALL, "rvs": r.near(size), "rvm": r.near(mix)})


def room(p, r, mix=0.18):
    p.fx.update({"rvt": ROOM, "rvs": r.near(0.4), "rvm": r.near(mix)})


def plate(p, r, mix=0.22):
    p.fx.update({"rvt": PLATE, "rvs": r.near(0.55), "rvm": r.near(mix)})


def chamber(p, r, mix=0.22):
    p.fx.update({"rvt": CHAMBER, "rvs": r.near(0.5), "rvm": r.near(mix)})


def cathedral(p, r, mix=0.3):
    p.fx.update({"rvt": CATHEDRAL, "rvs": r.near(0.75), "rvd": r.near(0.5), "rvm": r.near(mix)})


def fx1(p, r, kind, rate=0.3, depth=0.5, mix=0.4, color=None):
    p.fx.update({"fx1t": kind, "fx1a": r.near(rate), "fx1b": r.near(depth), "fx1m": r.near(mix)})
    if color is not None:
        p.fx["fx1c"] = r.near(color)


def delay(p, r, kind=STEREO_DELAY, sync=6, feedback=0.3, mix=0.2):
    p.fx.update({"fx2t": kind, "fx2s": sync, "fx2fb": r.near(feedback), "fx2d": r.near(0.45),
                 "fx2m": r.near(mix)})


def drive(p, r, amount=0.45):
    """Grit: the synthesis layers' own drive stage, and on sample layers the exciter. (FX1
    Overdrive leaves a residue above -90 dBFS after the sound ends, so the bank avoids it.)"""
    synth = [l for l in p.layers if l.get("src") == 2]
    for layer in synth:
        layer["s"]["drv"] = r.near(amount)
    if len(synth) < len(p.layers):
        fx1(p, r, EXCITER, 0.55, 0.5, 0.4)


def eq(p, low=0.0, high=0.0):
    """Tone shaping with the high shelf; the low and mid bands stay flat because the master
    EQ's low and mid filters leave a residue above -90 dBFS after the sound ends. A warmer
    tone (low > 0) is a gentler top instead."""
    p.fx.update({"eql": 0, "eqh": high - 0.5 * max(low, 0.0)})


def T(word, fn):
    return (word, fn)


COMMON_TREATMENTS = [
    T("Hall", lambda p, r: hall(p, r)),
    T("Studio", lambda p, r: (room(p, r), eq(p, 1, 1.5))),
    T("Plate", lambda p, r: plate(p, r)),
    T("Wide", lambda p, r: (hall(p, r), p.fx.update({"wid": r.near(1.55)}))),
    T("Warm", lambda p, r: (chamber(p, r), eq(p, 2, -2.5))),
    T("Bright", lambda p, r: (room(p, r), eq(p, -1, 3.5), fx1(p, r, EXCITER, 0.4, 0.4, 0.3))),
    T("Chorus", lambda p, r: (hall(p, r, 0.2), fx1(p, r, CHORUS, 0.25, 0.5, 0.35))),
    T("Echo", lambda p, r: (plate(p, r), delay(p, r, STEREO_DELAY, 5, 0.3, 0.18))),
]


# ---------------------------------------------------------------------------------------------
# Category designs.

class Design:
    def __init__(self, cores, companions, treatments, vol=0.72, glob=None):
        self.cores = cores
        self.companions = companions
        self.treatments = treatments
        self.vol = vol
        self.glob = glob or {}


def core(name, fn):
    return (name, fn)


def comp(tag, fn):
    return (tag, fn)


# Piano ------------------------------------------------------------------------------------------
def grand(r, cut=12000.0, decay=3.6, vs=0.5, res=0.08, fenv=6.0):
    return rom(KM["grand"], lev=0.8, vs=r.near(vs), **piano_env(r, decay),
               **lp(r, cut, env=fenv, res=res, fd=0.6, fs=0.55))


PIANO = Design(
    cores=[
        core("Concert Grand", lambda r: grand(r, 14000)),
        core("Studio Grand", lambda r: grand(r, 10000, 3.0)),
        core("Ballad Piano", lambda r: grand(r, 6500, 4.5, 0.65)),
        core("Bright Grand", lambda r: grand(r, 18000, 3.2, 0.45, 0.12, 9.0)),
        core("Mellow Grand", lambda r: grand(r, 4200, 4.2, 0.6)),
        core("Pop Piano", lambda r: grand(r, 16000, 2.6, 0.4, 0.1, 12.0)),
        core("Upright", lambda r: grand(r, 5200, 1.9, 0.55)),
        core("Felt Piano", lambda r: grand(r, 2600, 2.4, 0.7, 0.05, 4.0)),
        core("Hammer Grand", lambda r: rom(KM["elec_grand"], lev=0.8, vs=0.5, **piano_env(r, 3.0), **lp(r, 11000))),
    ],
    companions=[
        comp("Strings", lambda r: strings_pad(r, 0.5)),
        comp("Pad", lambda r: pad_synth(r, SAW, 1800, 0.5, 1.2, 0.42)),
        comp("Octave", lambda r: octave_down(KM["grand"], r, 0.45)),
        comp("Bell", lambda r: syn(FM, alg=1, r1=RATIO[1], r2=RATIO[4], m2=r.near(0.35), m3=0, m4=0,
                                   ft=F_OFF, aa=0.002, ad=r.near(1.6), **{"as": 0}, ar=r.near(0.6),
                                   fa=0.001, fd=r.near(0.8), fs=0, _lev=0.32, _xp=12)),
        comp("Choir", lambda r: romlayer("choir", r, 0.42, **sustain_env(r, 0.4, 1.1))),
        comp("Soft", lambda r: rom(KM["grand"], lev=0.7, vlo=1, vhi=80, **piano_env(r, 4.0), **lp(r, 3000))),
        comp("Air", lambda r: romlayer("warm_pad", r, 0.4, **sustain_env(r, 0.7, 1.4))),
    ],
    treatments=COMMON_TREATMENTS,
    vol=0.7,
)


# E.Piano ----------------------------------------------------------------------------------------
def tine(r, km="ep1", cut=9000.0, decay=3.0):
    return rom(KM[km], lev=0.8, vs=r.near(0.6), **piano_env(r, decay, 0.35), **lp(r, cut, env=8.0, vel=12))


def fm_ep(r, bright=0.4):
    return syn(FM, alg=5, r1=RATIO[1], r2=RATIO[14], r3=RATIO[1], r4=RATIO[1], m2=r.near(bright),
               m3=1.0, m4=r.near(0.25), fmvel=0.7, ft=F_OFF, aa=0.002, ad=r.near(2.8),
               **{"as": 0.25}, ar=r.near(0.4), fa=0.001, fd=r.near(0.35), fs=0.05, _lev=0.8)


EPIANO = Design(
    cores=[
        core("Tine EP", lambda r: tine(r)),
        core("Suitcase EP", lambda r: tine(r, "ep1", 6000, 3.6)),
        core("Reed EP", lambda r: tine(r, "ep2", 8000, 2.6)),
        core("Stage EP", lambda r: tine(r, "ep2", 12000, 2.4)),
        core("FM Tine", lambda r: fm_ep(r)),
        core("Digital EP", lambda r: fm_ep(r, 0.6)),
        core("CP Grand", lambda r: rom(KM["elec_grand"], lev=0.8, **piano_env(r, 2.8), **lp(r, 10000))),
    ],
    companions=[
        comp("Bell", lambda r: dict(fm_ep(r, 0.55), lev=0.42)),
        comp("Pad", lambda r: pad_synth(r, TRIANGLE, 2500, 0.5, 1.1, 0.4)),
        comp("Strings", lambda r: strings_pad(r, 0.42)),
        comp("Tine", lambda r: tine(r, "ep1", 7000)),
        comp("Sub", lambda r: syn(ANALOG, o1w=SINE, o2w=SINE, omix=0, ft=F_OFF, aa=0.003,
                                  ad=r.near(2.0), **{"as": 0.3}, ar=0.3, _lev=0.4, _xp=-12)),
        comp("Grand", lambda r: dict(grand(r, 8000), lev=0.5)),
    ],
    treatments=[
        T("Trem", lambda p, r: (room(p, r), fx1(p, r, TREMOLO, 0.35, 0.6, 0.8))),
        T("Chorus", lambda p, r: (room(p, r), fx1(p, r, CHORUS, 0.3, 0.55, 0.45))),
        T("Phase", lambda p, r: (plate(p, r), fx1(p, r, PHASER, 0.25, 0.6, 0.5, 0.4))),
        T("Auto Pan", lambda p, r: (room(p, r), fx1(p, r, AUTOPAN, 0.35, 0.7, 0.7))),
        T("Drive", lambda p, r: (room(p, r), drive(p, r, 0.35))),
        T("Dry", lambda p, r: (room(p, r, 0.1), eq(p, 1, 1))),
        T("Ballad", lambda p, r: (hall(p, r), fx1(p, r, CHORUS, 0.2, 0.4, 0.3))),
        T("Echo", lambda p, r: (plate(p, r), delay(p, r, PINGPONG, 5, 0.28, 0.18))),
    ],
)


# Keys -------------------------------------------------------------------------------------------
def pluck_keys(r, wave=SAW, cut=1800.0):
    return syn(ANALOG, o1w=wave, o2w=SQUARE, o2d=r.near(6.0), omix=0.4, ft=LP24, cut=r.near(cut),
               res=r.near(0.22), fenv=r.near(30.0), fkey=0.6, fvel=12, aa=0.002, ad=r.near(1.4),
               **{"as": 0.2}, ar=r.near(0.35), fa=0.001, fd=r.near(0.35), fs=0.1, _lev=0.8)


KEYS = Design(
    cores=[
        core("Harpsichord", lambda r: romlayer("harpsi", r, **struck_env(r, 3.0, 0.4))),
        core("Coupled Hpsi", lambda r: romlayer("coupled_hpsi", r, **struck_env(r, 3.0, 0.4))),
        core("Clavi", lambda r: romlayer("clav", r, **struck_env(r, 1.6, 0.15), **lp(r, 3000, env=24, fd=0.25, fs=0.2, res=0.3))),
        core("Pluck Keys", lambda r: pluck_keys(r)),
        core("Glass Keys", lambda r: syn(WAVE, wa=WT["glass"], wb=WT["digital1"], morph=0.2,
                                         menv=0.5, ft=LP12, cut=r.near(7000), aa=0.002,
                                         ad=r.near(2.2), **{"as": 0.3}, ar=0.5, fd=r.near(0.8),
                                         fs=0, _lev=0.8)),
        core("Digital Keys", lambda r: syn(FM, alg=3, r1=RATIO[1], r2=RATIO[3], r3=RATIO[1],
                                           r4=RATIO[7], m2=r.near(0.3), m3=r.near(0.4),
                                           m4=r.near(0.3), ft=F_OFF, aa=0.002, ad=r.near(1.8),
                                           **{"as": 0.2}, ar=0.4, fd=r.near(0.6), fs=0.1,
                                           _lev=0.8)),
        core("Poly Keys", lambda r: pluck_keys(r, PULSE, 2600)),
        core("Toy Keys", lambda r: romlayer("music_box", r, **struck_env(r, 2.0, 0.5))),
        core("Accordeon", lambda r: romlayer("accordion", r, **sustain_env(r, 0.03, 0.25))),
    ],
    companions=[
        comp("Pad", lambda r: pad_synth(r, SAW, 2000, 0.4, 1.0, 0.4)),
        comp("Octave", lambda r: rom(KM["harpsi"], lev=0.45, xp=12, **struck_env(r, 2.0, 0.3))),
        comp("Strings", lambda r: strings_pad(r, 0.4)),
        comp("Bell", lambda r: romlayer("celesta", r, 0.45, **struck_env(r, 1.5, 0.4))),
        comp("Sub", lambda r: syn(ANALOG, o1w=TRIANGLE, o2w=SINE, omix=0.3, ft=F_OFF, aa=0.003,
                                  ad=r.near(1.5), **{"as": 0.4}, ar=0.3, _lev=0.45, _xp=-12)),
        comp("Pluck", lambda r: dict(pluck_keys(r, SAW, 1400), lev=0.5)),
    ],
    treatments=[
        T("Room", lambda p, r: room(p, r)),
        T("Phase", lambda p, r: (room(p, r), fx1(p, r, PHASER, 0.3, 0.6, 0.5, 0.4))),
        T("Chorus", lambda p, r: (plate(p, r), fx1(p, r, CHORUS, 0.3, 0.5, 0.4))),
        T("Wah", lambda p, r: (room(p, r), p.glob.update({"lfo1flt": r.near(14.0), "lfo1rate": r.near(3.0)}))),
        T("Hall", lambda p, r: hall(p, r)),
        T("Echo", lambda p, r: (room(p, r), delay(p, r, PINGPONG, 6, 0.3, 0.2))),
        T("Bright", lambda p, r: (room(p, r), eq(p, 0, 3))),
    ],
)


# Organ ------------------------------------------------------------------------------------------
def organ_env(r):
    return {"aa": r.near(0.006), "ad": 2.0, "as": 1.0, "ar": r.near(0.08)}


def drawbar_fm(r, registration):
    """Four sine carriers as drawbars: 16', 8', 4', 2 2/3'."""
    a, b, c = registration
    return syn(FM, alg=8, r1=RATIO[1], r2=RATIO[0.5], r3=RATIO[2], r4=RATIO[3], m2=a, m3=b,
               m4=c, ft=F_OFF, aa=0.004, ad=2.0, **{"as": 1.0}, ar=0.06, _lev=0.8)


ORGAN = Design(
    cores=[
        core("Drawbar Organ", lambda r: romlayer("drawbar", r, **organ_env(r))),
        core("Perc Organ", lambda r: romlayer("perc_organ", r, **organ_env(r))),
        core("Gospel Organ", lambda r: romlayer("detune_organ", r, **organ_env(r))),
        core("Rock Organ", lambda r: romlayer("rock_organ", r, **organ_env(r))),
        core("Church Organ", lambda r: romlayer("church", r, **sustain_env(r, 0.05, 0.9))),
        core("Full Pipes", lambda r: romlayer("church2", r, **sustain_env(r, 0.06, 1.0))),
        core("Reed Organ", lambda r: romlayer("reed_organ", r, **sustain_env(r, 0.03, 0.3))),
        core("Jazz Bars", lambda r: drawbar_fm(r, (0.6, 0.5, 0.35))),
        core("Full Bars", lambda r: drawbar_fm(r, (0.9, 0.8, 0.7))),
        core("Bandoneon", lambda r: romlayer("bandoneon", r, **sustain_env(r, 0.03, 0.25))),
    ],
    companions=[
        comp("Bars", lambda r: dict(drawbar_fm(r, (0.5, 0.4, 0.3)), lev=0.5)),
        comp("Octave", lambda r: romlayer("drawbar", r, 0.45, xp=12, **organ_env(r))),
        comp("Sub", lambda r: syn(ANALOG, o1w=SINE, o2w=SINE, omix=0, ft=F_OFF, aa=0.004,
                                  ad=2.0, **{"as": 1.0}, ar=0.08, _lev=0.45, _xp=-12)),
        comp("Wave", lambda r: syn(WAVE, wa=WT["organ1"], wb=WT["organ2"], morph=r.near(0.4),
                                   ft=F_OFF, aa=0.004, ad=2.0, **{"as": 1.0}, ar=0.08,
                                   _lev=0.5)),
        comp("Click", lambda r: romlayer("perc_organ", r, 0.45, **struck_env(r, 0.5, 0.08))),
    ],
    treatments=[
        T("Rotary", lambda p, r: (room(p, r), fx1(p, r, ROTARY, 0.3, 0.6, 0.8))),
        T("Fast Leslie", lambda p, r: (room(p, r), fx1(p, r, ROTARY, 0.8, 0.7, 0.85))),
        T("Overdrive", lambda p, r: (room(p, r), drive(p, r, 0.4))),
        T("Chorus", lambda p, r: (room(p, r), fx1(p, r, CHORUS, 0.25, 0.5, 0.4))),
        T("Cathedral", lambda p, r: cathedral(p, r, 0.32)),
        T("Hall", lambda p, r: hall(p, r)),
    ],
    vol=0.66,
)


# Strings ----------------------------------------------------------------------------------------
def bowed(name, r, attack=0.12, release=0.6, lev=0.8, cut=9000.0):
    return romlayer(name, r, lev, **sustain_env(r, attack, release), **lp(r, cut))


STRINGS = Design(
    cores=[
        core("String Section", lambda r: bowed("trem_strs", r, 0.18, 0.8)),
        core("Violins", lambda r: bowed("violin", r)),
        core("Violas", lambda r: bowed("viola", r)),
        core("Cellos", lambda r: bowed("cello", r, 0.1, 0.6, 0.8, 7000)),
        core("Slow Strings", lambda r: bowed("trem_strs", r, 0.7, 1.2)),
        core("Pizzicato", lambda r: romlayer("pizz", r, **struck_env(r, 0.9, 0.3))),
        core("Harp", lambda r: romlayer("harp", r, **struck_env(r, 3.0, 0.8))),
        core("Synth Strings", lambda r: bowed("syn_strs1", r, 0.25, 0.9)),
        core("Analog Strings", lambda r: syn(ANALOG, o1w=SAW, o2w=SAW, o2d=r.near(11.0), uni=3,
                                             udet=r.near(0.3), ft=LP12, cut=r.near(4500),
                                             fenv=4, aa=r.near(0.3), ad=2, **{"as": 1.0},
                                             ar=r.near(0.9), _lev=0.8)),
        core("Chamber Strings", lambda r: bowed("syn_strs3", r, 0.2, 0.7)),
    ],
    companions=[
        comp("Cellos", lambda r: bowed("cello", r, 0.15, 0.6, 0.5)),
        comp("Violins", lambda r: bowed("violin", r, 0.15, 0.6, 0.5)),
        comp("Violas", lambda r: bowed("viola", r, 0.15, 0.6, 0.5)),
        comp("Basses", lambda r: dict(bowed("contrabass", r, 0.15, 0.6, 0.5), khi=60)),
        comp("Pad", lambda r: pad_synth(r, SAW, 2800, 0.5, 1.2, 0.38)),
        comp("Octave", lambda r: dict(bowed("trem_strs", r, 0.2, 0.8, 0.4), xp=12)),
        comp("Orch Pad", lambda r: bowed("orch_pad", r, 0.3, 1.0, 0.42)),
        comp("Syn", lambda r: bowed("syn_strs2", r, 0.3, 1.0, 0.4)),
    ],
    treatments=[
        T("Hall", lambda p, r: hall(p, r, 0.3)),
        T("Chamber", lambda p, r: chamber(p, r)),
        T("Wide", lambda p, r: (hall(p, r), p.fx.update({"wid": r.near(1.6)}))),
        T("Warm", lambda p, r: (hall(p, r), eq(p, 2, -2))),
        T("Ensemble", lambda p, r: (hall(p, r), fx1(p, r, ENSEMBLE, 0.3, 0.5, 0.4))),
        T("Swell", lambda p, r: (hall(p, r), p.glob.update({"lfo1amp": 0.0}), [l.update({"aa": r.near(0.9)}) for l in p.layers if "aa" in l])),
        T("Cathedral", lambda p, r: cathedral(p, r)),
    ],
)


# Orchestral -------------------------------------------------------------------------------------
ORCHESTRAL = Design(
    cores=[
        core("Tutti", lambda r: bowed("trem_strs", r, 0.12, 0.8)),
        core("French Horns", lambda r: bowed("horn", r, 0.08, 0.5)),
        core("Timpani Roll", lambda r: romlayer("timpani", r, **struck_env(r, 2.0, 0.8))),
        core("Concert Harp", lambda r: romlayer("harp", r, **struck_env(r, 3.0, 0.9))),
        core("Orchestra Pad", lambda r: bowed("orch_pad", r, 0.4, 1.2)),
        core("Woodwind Choir", lambda r: bowed("flute", r, 0.05, 0.4)),
        core("Film Score", lambda r: bowed("syn_strs3", r, 0.35, 1.2)),
    ],
    companions=[
        comp("Horns", lambda r: bowed("horn", r, 0.1, 0.5, 0.5)),
        comp("Strings", lambda r: bowed("trem_strs", r, 0.15, 0.8, 0.5)),
        comp("Flutes", lambda r: dict(bowed("flute", r, 0.06, 0.4, 0.42), klo=60)),
        comp("Brass", lambda r: bowed("brass_sect", r, 0.06, 0.4, 0.42)),
        comp("Celli", lambda r: dict(bowed("cello", r, 0.12, 0.6, 0.5), khi=64)),
        comp("Harp", lambda r: romlayer("harp", r, 0.45, **struck_env(r, 2.5, 0.8))),
        comp("Oboe", lambda r: dict(bowed("oboe", r, 0.05, 0.4, 0.4), klo=55)),
        comp("Timpani", lambda r: dict(romlayer("timpani", r, 0.45, **struck_env(r, 1.5, 0.7)), khi=55)),
        comp("Choir", lambda r: bowed("choir", r, 0.3, 1.0, 0.4)),
    ],
    treatments=[
        T("Hall", lambda p, r: hall(p, r, 0.32, 0.8)),
        T("Stage", lambda p, r: chamber(p, r, 0.25)),
        T("Epic", lambda p, r: (cathedral(p, r), eq(p, 2, 1))),
        T("Wide", lambda p, r: (hall(p, r), p.fx.update({"wid": r.near(1.6)}))),
        T("Soft", lambda p, r: (hall(p, r), [l.update({"vs": 0.75}) for l in p.layers])),
    ],
    vol=0.68,
)


# Brass ------------------------------------------------------------------------------------------
def blown(name, r, attack=0.03, release=0.3, lev=0.8, cut=8000.0, env=10.0):
    return romlayer(name, r, lev, **sustain_env(r, attack, release), **lp(r, cut, env=env, fd=0.4, fs=0.6, vel=10))


def synth_brass(r, cut=1400.0, lev=0.8):
    return syn(ANALOG, o1w=SAW, o2w=SAW, o2d=r.near(8.0), omix=0.5, ft=LP24, cut=r.near(cut),
               res=r.near(0.15), fenv=r.near(28.0), fkey=0.5, fvel=12, aa=r.near(0.03),
               ad=2.0, **{"as": 1.0}, ar=r.near(0.35), fa=r.near(0.09), fd=r.near(0.5),
               fs=0.45, _lev=lev)


BRASS = Design(
    cores=[
        core("Trumpet", lambda r: blown("trumpet", r)),
        core("Trombone", lambda r: blown("trombone", r)),
        core("Tuba", lambda r: blown("tuba", r, 0.04, 0.3, 0.8, 5000)),
        core("Mute Trumpet", lambda r: blown("mute_tpt", r)),
        core("French Horn", lambda r: blown("horn", r, 0.06, 0.45)),
        core("Brass Section", lambda r: blown("brass_sect", r)),
        core("Brass Stabs", lambda r: blown("brass2", r, 0.01, 0.2)),
        core("Synth Brass", lambda r: synth_brass(r)),
        core("Poly Brass", lambda r: romlayer("syn_brass", r, **sustain_env(r, 0.02, 0.3))),
        core("Soft Brass", lambda r: synth_brass(r, 900)),
    ],
    companions=[
        comp("Horns", lambda r: blown("horn", r, 0.06, 0.4, 0.5)),
        comp("Bones", lambda r: dict(blown("trombone", r, 0.04, 0.3, 0.5), khi=67)),
        comp("Trumpets", lambda r: dict(blown("trumpet", r, 0.03, 0.3, 0.5), klo=53)),
        comp("Synth", lambda r: synth_brass(r, 1600, 0.42)),
        comp("Section", lambda r: blown("brass_sect", r, 0.03, 0.3, 0.5)),
        comp("Tuba", lambda r: dict(blown("tuba", r, 0.05, 0.3, 0.5, 4000), khi=55)),
        comp("Stab", lambda r: blown("brass2", r, 0.01, 0.2, 0.45)),
        comp("Octave", lambda r: dict(blown("brass_sect", r, 0.04, 0.3, 0.4), xp=-12)),
    ],
    treatments=[
        T("Hall", lambda p, r: hall(p, r)),
        T("Studio", lambda p, r: room(p, r)),
        T("Bright", lambda p, r: (room(p, r), eq(p, 0, 3), fx1(p, r, EXCITER, 0.4, 0.4, 0.3))),
        T("Ensemble", lambda p, r: (hall(p, r), fx1(p, r, ENSEMBLE, 0.3, 0.5, 0.35))),
        T("Swell", lambda p, r: (hall(p, r), [l.update({"aa": r.near(0.35)}) for l in p.layers if "aa" in l])),
        T("Fall", lambda p, r: (plate(p, r), p.glob.update({"bdn": 12}))),
        T("Wide", lambda p, r: (hall(p, r), p.fx.update({"wid": r.near(1.5)}))),
    ],
)


# Reed -------------------------------------------------------------------------------------------
REED = Design(
    cores=[
        core("Alto Sax", lambda r: blown("alto_sax", r, 0.02, 0.25)),
        core("Tenor Sax", lambda r: blown("tenor_sax", r, 0.02, 0.25)),
        core("Soprano Sax", lambda r: blown("soprano_sax", r, 0.02, 0.25)),
        core("Bari Sax", lambda r: blown("bari_sax", r, 0.02, 0.25, 0.8, 5000)),
        core("Oboe", lambda r: blown("oboe", r, 0.03, 0.25)),
        core("English Horn", lambda r: blown("english_horn", r, 0.03, 0.25)),
        core("Bassoon", lambda r: blown("bassoon", r, 0.03, 0.25, 0.8, 5000)),
        core("Clarinet", lambda r: blown("clarinet", r, 0.03, 0.25)),
        core("Harmonica", lambda r: blown("harmonica", r, 0.02, 0.2)),
        core("Bagpipe", lambda r: blown("bagpipe", r, 0.03, 0.2)),
        core("Shenai", lambda r: blown("shenai", r, 0.03, 0.2)),
    ],
    companions=[
        comp("Breath", lambda r: romlayer("breath", r, 0.3, **sustain_env(r, 0.02, 0.2), **lp(r, 6000))),
        comp("Tenor", lambda r: blown("tenor_sax", r, 0.02, 0.25, 0.5)),
        comp("Bari", lambda r: dict(blown("bari_sax", r, 0.02, 0.25, 0.5), khi=62)),
        comp("Clarinet", lambda r: blown("clarinet", r, 0.03, 0.25, 0.45)),
        comp("Alto", lambda r: blown("alto_sax", r, 0.02, 0.25, 0.5)),
        comp("Bassoon", lambda r: dict(blown("bassoon", r, 0.03, 0.25, 0.45), xp=-12)),
    ],
    treatments=[
        T("Club", lambda p, r: room(p, r)),
        T("Hall", lambda p, r: hall(p, r)),
        T("Growl", lambda p, r: (room(p, r), drive(p, r, 0.3))),
        T("Ballad", lambda p, r: (plate(p, r, 0.28), delay(p, r, STEREO_DELAY, 4, 0.25, 0.14))),
        T("Breathy", lambda p, r: (room(p, r), eq(p, -1, 2.5), p.glob.update({"lfo1pit": 6, "lfo1dly": 0.6}))),
        T("Warm", lambda p, r: (chamber(p, r), eq(p, 2, -2))),
    ],
)


# Woodwind ---------------------------------------------------------------------------------------
def synth_flute(r, lev=0.8):
    return syn(ANALOG, o1w=SINE, o2w=TRIANGLE, o2s=12, o2d=0, omix=0.25, noise=r.near(0.12),
               ft=LP12, cut=r.near(3500), fenv=6, aa=r.near(0.06), ad=2, **{"as": 1.0},
               ar=r.near(0.25), _lev=lev)


WOODWIND = Design(
    cores=[
        core("Flute", lambda r: blown("flute", r, 0.04, 0.25)),
        core("Piccolo", lambda r: blown("piccolo", r, 0.03, 0.2)),
        core("Recorder", lambda r: blown("recorder", r, 0.03, 0.2)),
        core("Pan Flute", lambda r: blown("pan_flute", r, 0.04, 0.3)),
        core("Bottle Blow", lambda r: blown("bottle", r, 0.05, 0.3)),
        core("Shakuhachi", lambda r: blown("shakuhachi", r, 0.05, 0.3)),
        core("Whistle", lambda r: blown("whistle", r, 0.03, 0.2)),
        core("Ocarina", lambda r: blown("ocarina", r, 0.03, 0.25)),
        core("Synth Flute", lambda r: synth_flute(r)),
    ],
    companions=[
        comp("Breath", lambda r: romlayer("breath", r, 0.3, **sustain_env(r, 0.02, 0.2), **lp(r, 7000))),
        comp("Flutes", lambda r: blown("flute", r, 0.05, 0.3, 0.5)),
        comp("Air", lambda r: dict(synth_flute(r, 0.42))),
        comp("Octave", lambda r: dict(blown("flute", r, 0.05, 0.3, 0.4), xp=12)),
        comp("Clarinet", lambda r: blown("clarinet", r, 0.04, 0.3, 0.45)),
    ],
    treatments=[
        T("Hall", lambda p, r: hall(p, r)),
        T("Room", lambda p, r: room(p, r)),
        T("Vibrato", lambda p, r: (hall(p, r), p.glob.update({"lfo1pit": 8, "lfo1rate": 5.5, "lfo1dly": 0.6}))),
        T("Echo", lambda p, r: (plate(p, r), delay(p, r, TAPE_ECHO, 4, 0.3, 0.2))),
        T("Forest", lambda p, r: (cathedral(p, r, 0.28), eq(p, -1, 1.5))),
    ],
)


# Guitar -----------------------------------------------------------------------------------------
def plucked(name, r, decay=2.5, release=0.3, lev=0.8):
    return romlayer(name, r, lev, **struck_env(r, decay, release))


GUITAR = Design(
    cores=[
        core("Nylon Guitar", lambda r: plucked("nylon", r, 3.0)),
        core("Steel Guitar", lambda r: plucked("steel", r, 3.0)),
        core("Jazz Guitar", lambda r: plucked("jazz_gtr", r, 2.5)),
        core("Clean Guitar", lambda r: plucked("clean_gtr", r, 2.5)),
        core("Funk Guitar", lambda r: plucked("funk_gtr", r, 1.2, 0.15)),
        core("Muted Guitar", lambda r: plucked("muted_gtr", r, 0.6, 0.12)),
        core("Crunch Guitar", lambda r: romlayer("overdrive_gtr", r, **sustain_env(r, 0.003, 0.25, 0.7))),
        core("Lead Guitar", lambda r: romlayer("dist_gtr", r, **sustain_env(r, 0.003, 0.25, 0.8))),
        core("Sitar", lambda r: plucked("sitar", r, 3.0, 0.5)),
        core("Banjo", lambda r: plucked("banjo", r, 1.5, 0.3)),
        core("Koto", lambda r: plucked("koto", r, 2.0, 0.5)),
        core("Shamisen", lambda r: plucked("shamisen", r, 1.5, 0.3)),
    ],
    companions=[
        comp("12 String", lambda r: dict(plucked("steel", r, 2.5, 0.3, 0.45), xp=12)),
        comp("Harmonics", lambda r: plucked("gtr_harmonics", r, 2.0, 0.4, 0.4)),
        comp("Pad", lambda r: pad_synth(r, TRIANGLE, 2000, 0.5, 1.0, 0.38)),
        comp("Nylon", lambda r: plucked("nylon", r, 2.5, 0.3, 0.5)),
        comp("Body", lambda r: plucked("clean_gtr", r, 2.0, 0.3, 0.45)),
        comp("Strings", lambda r: strings_pad(r, 0.38)),
    ],
    treatments=[
        T("Room", lambda p, r: room(p, r)),
        T("Chorus", lambda p, r: (room(p, r), fx1(p, r, CHORUS, 0.3, 0.55, 0.45))),
        T("Phaser", lambda p, r: (room(p, r), fx1(p, r, PHASER, 0.25, 0.6, 0.5, 0.35))),
        T("Trem", lambda p, r: (plate(p, r), fx1(p, r, TREMOLO, 0.4, 0.55, 0.7))),
        T("Drive", lambda p, r: (room(p, r), drive(p, r, 0.45))),
        T("Echo", lambda p, r: (plate(p, r), delay(p, r, TAPE_ECHO, 5, 0.3, 0.2))),
        T("Flanger", lambda p, r: (room(p, r), fx1(p, r, FLANGER, 0.2, 0.5, 0.4, 0.4))),
    ],
)


# Bass -------------------------------------------------------------------------------------------
def analog_bass(r, wave=SAW, cut=700.0, res=0.25, env=24.0, sub=0.4):
    return syn(ANALOG, o1w=wave, o2w=SQUARE, o2s=-12, o2d=0, omix=0.35, sub=sub, ft=LP24,
               cut=r.near(cut), res=r.near(res), fenv=r.near(env), fkey=0.5, fvel=10, aa=0.002,
               ad=r.near(1.2), **{"as": 0.75}, ar=r.near(0.12), fa=0.001, fd=r.near(0.3),
               fs=0.2, _lev=0.8)


BASS = Design(
    cores=[
        core("Upright Bass", lambda r: plucked("acoustic_bass", r, 2.0, 0.2)),
        core("Finger Bass", lambda r: romlayer("finger_bass", r, **sustain_env(r, 0.003, 0.15, 0.6))),
        core("Pick Bass", lambda r: romlayer("pick_bass", r, **sustain_env(r, 0.002, 0.12, 0.6))),
        core("Fretless", lambda r: romlayer("fretless", r, **sustain_env(r, 0.005, 0.2, 0.7))),
        core("Slap Bass", lambda r: romlayer("slap_bass", r, **sustain_env(r, 0.002, 0.12, 0.5))),
        core("Pop Bass", lambda r: romlayer("pop_bass", r, **sustain_env(r, 0.002, 0.12, 0.5))),
        core("Analog Bass", lambda r: analog_bass(r)),
        core("Square Bass", lambda r: analog_bass(r, SQUARE, 900, 0.2, 18)),
        core("Acid Bass", lambda r: analog_bass(r, SAW, 450, 0.6, 36, 0.1)),
        core("FM Bass", lambda r: syn(FM, alg=1, r1=RATIO[1], r2=RATIO[1], r3=RATIO[2], m2=r.near(0.5),
                                      m3=r.near(0.2), fmvel=0.6, ft=LP12, cut=4000, aa=0.002,
                                      ad=r.near(1.0), **{"as": 0.6}, ar=0.12, fd=r.near(0.3),
                                      fs=0.15, _lev=0.8)),
        core("Syn Bass", lambda r: romlayer("syn_bass1", r, **sustain_env(r, 0.002, 0.12, 0.8))),
        core("Wave Bass", lambda r: syn(WAVE, wa=WT["softsaw"], wb=WT["hollow"], morph=0.3,
                                        menv=-0.4, ft=LP24, cut=r.near(1500), fenv=12, aa=0.002,
                                        ad=1.0, **{"as": 0.8}, ar=0.12, fd=0.4, fs=0.3,
                                        _lev=0.8)),
    ],
    companions=[
        comp("Sub", lambda r: syn(ANALOG, o1w=SINE, o2w=SINE, omix=0, ft=F_OFF, aa=0.002,
                                  ad=2.0, **{"as": 1.0}, ar=0.1, _lev=0.5, _xp=-12)),
        comp("Pick", lambda r: romlayer("pick_bass", r, 0.45, **struck_env(r, 0.4, 0.1))),
        comp("Growl", lambda r: dict(analog_bass(r, SAW, 1200, 0.3, 20, 0.0), lev=0.42)),
        comp("Syn", lambda r: romlayer("syn_bass2", r, 0.45, **sustain_env(r, 0.002, 0.1, 0.7))),
        comp("Finger", lambda r: romlayer("finger_bass", r, 0.5, **sustain_env(r, 0.003, 0.15, 0.6))),
    ],
    treatments=[
        T("Dry", lambda p, r: (room(p, r, 0.06), eq(p, 2, 0))),
        T("Mono", lambda p, r: (room(p, r, 0.06), p.glob.update({"poly": 1, "glide": r.near(0.04)}))),
        T("Punch", lambda p, r: (room(p, r, 0.06), eq(p, 3, 1), p.fx.update({"max": 0.45}))),
        T("Drive", lambda p, r: (room(p, r, 0.06), drive(p, r, 0.35))),
        T("Legato", lambda p, r: (room(p, r, 0.06), p.glob.update({"poly": 2, "glide": r.near(0.06)}))),
        T("Round", lambda p, r: (room(p, r, 0.06), eq(p, 2.5, -3))),
    ],
)


# Mallet & Bell ----------------------------------------------------------------------------------
def fm_bell(r, ratio=3.5, index=0.45, decay=3.0, lev=0.8):
    return syn(FM, alg=1, r1=RATIO[1], r2=RATIO[ratio], m2=r.near(index), m3=0, m4=0, fmvel=0.6,
               ft=F_OFF, aa=0.002, ad=r.near(decay), **{"as": 0}, ar=r.near(1.0), fa=0.001,
               fd=r.near(decay * 0.5), fs=0, _lev=lev)


MALLET = Design(
    cores=[
        core("Vibraphone", lambda r: romlayer("vibes", r, **struck_env(r, 3.0, 0.8))),
        core("Marimba", lambda r: romlayer("marimba", r, **struck_env(r, 1.4, 0.4))),
        core("Xylophone", lambda r: romlayer("xylophone", r, **struck_env(r, 1.0, 0.3))),
        core("Glockenspiel", lambda r: romlayer("glock", r, **struck_env(r, 2.5, 0.8))),
        core("Celesta", lambda r: romlayer("celesta", r, **struck_env(r, 2.5, 0.7))),
        core("Music Box", lambda r: romlayer("music_box", r, **struck_env(r, 2.5, 0.8))),
        core("Tubular Bells", lambda r: romlayer("tubular", r, **struck_env(r, 4.0, 1.2))),
        core("Dulcimer", lambda r: romlayer("dulcimer", r, **struck_env(r, 2.5, 0.6))),
        core("Kalimba", lambda r: romlayer("kalimba", r, **struck_env(r, 1.5, 0.4))),
        core("Steel Drums", lambda r: romlayer("steel_drums", r, **struck_env(r, 1.5, 0.4))),
        core("FM Bell", lambda r: fm_bell(r)),
        core("Crystal Bell", lambda r: fm_bell(r, 1.414, 0.35, 3.5)),
        core("Tinkle Bell", lambda r: romlayer("tinkle", r, **struck_env(r, 2.0, 0.6))),
    ],
    companions=[
        comp("Bell", lambda r: fm_bell(r, 3.5, 0.3, 2.5, 0.4)),
        comp("Pad", lambda r: pad_synth(r, TRIANGLE, 2500, 0.6, 1.2, 0.36)),
        comp("Glock", lambda r: romlayer("glock", r, 0.38, xp=12, **struck_env(r, 2.0, 0.6))),
        comp("Marimba", lambda r: romlayer("marimba", r, 0.45, **struck_env(r, 1.2, 0.4))),
        comp("Vibes", lambda r: romlayer("vibes", r, 0.45, **struck_env(r, 2.5, 0.6))),
        comp("Shimmer", lambda r: syn(WAVE, wa=WT["glass"], wb=WT["sine"], morph=0.5, mlfo=0.3,
                                      ft=F_OFF, aa=0.01, ad=r.near(2.5), **{"as": 0.2}, ar=1.0,
                                      _lev=0.36)),
    ],
    treatments=[
        T("Hall", lambda p, r: hall(p, r)),
        T("Trem", lambda p, r: (room(p, r), fx1(p, r, TREMOLO, 0.4, 0.45, 0.7))),
        T("Plate", lambda p, r: plate(p, r)),
        T("Echo", lambda p, r: (plate(p, r), delay(p, r, PINGPONG, 6, 0.3, 0.2))),
        T("Room", lambda p, r: room(p, r)),
        T("Chorus", lambda p, r: (hall(p, r), fx1(p, r, CHORUS, 0.25, 0.5, 0.35))),
    ],
)


# Pad --------------------------------------------------------------------------------------------
def wave_pad(r, a, b, lev=0.8, attack=0.8):
    return syn(WAVE, wa=WT[a], wb=WT[b], morph=r.near(0.3), mlfo=r.near(0.35), ft=LP12,
               cut=r.near(3500), fenv=8, aa=r.near(attack), ad=3, **{"as": 1.0},
               ar=r.near(1.6), fa=r.near(1.2), fd=3, fs=0.5, _lev=lev)


def rom_pad(name, r, lev=0.8, attack=0.6):
    return romlayer(name, r, lev, **sustain_env(r, attack, 1.5), **lp(r, 7000))


PAD = Design(
    cores=[
        core("Warm Pad", lambda r: rom_pad("warm_pad", r)),
        core("Analog Pad", lambda r: pad_synth(r, SAW, 2000, 0.8, 1.6, 0.8)),
        core("Glass Pad", lambda r: rom_pad("bowed_glass", r)),
        core("Space Pad", lambda r: rom_pad("space_voice", r)),
        core("Sweep Pad", lambda r: rom_pad("sweep_pad", r)),
        core("Fantasy Pad", lambda r: rom_pad("fantasia", r)),
        core("Metal Pad", lambda r: rom_pad("metal_pad", r)),
        core("Vox Pad", lambda r: wave_pad(r, "voxah", "voxoh")),
        core("Digital Pad", lambda r: wave_pad(r, "digital1", "glass")),
        core("Hollow Pad", lambda r: wave_pad(r, "hollow", "softsaw")),
        core("Poly Pad", lambda r: rom_pad("polysynth", r, 0.8, 0.4)),
        core("Super Pad", lambda r: anchored(syn(ANALOG, o1w=SAW, o2w=SAW, o2d=r.near(10.0), uni=3,
                                        udet=r.near(0.3), ft=LP24, cut=r.near(2800), fenv=6,
                                        aa=r.near(0.7), ad=3, **{"as": 1.0}, ar=r.near(1.6),
                                        fa=1.0, fd=3, fs=0.5, _lev=0.8))),
    ],
    companions=[
        comp("Strings", lambda r: strings_pad(r, 0.45, 0.8)),
        comp("Air", lambda r: syn(ANALOG, o1w=NOISE, o2w=NOISE, noise=0.6, ft=BP12, cut=r.near(3000),
                                  res=0.4, aa=r.near(1.0), ad=2, **{"as": 1.0}, ar=1.2, _lev=0.25)),
        comp("Octave", lambda r: dict(wave_pad(r, "softsaw", "triangle", 0.4), xp=12)),
        comp("Sub", lambda r: dict(pad_synth(r, TRIANGLE, 900, 0.9, 1.5, 0.4), xp=-12)),
        comp("Choir", lambda r: rom_pad("choir", r, 0.4, 0.9)),
        comp("Glass", lambda r: rom_pad("bowed_glass", r, 0.4, 0.8)),
        comp("Saws", lambda r: pad_synth(r, SAW, 2500, 0.9, 1.6, 0.42)),
        comp("Bell", lambda r: fm_bell(r, 3.5, 0.3, 2.5, 0.3)),
    ],
    treatments=[
        T("Hall", lambda p, r: hall(p, r, 0.32, 0.8)),
        T("Sweep", lambda p, r: (hall(p, r), p.glob.update({"lfo2flt": r.near(12.0), "lfo2rate": r.near(0.15)}))),
        T("Motion", lambda p, r: (hall(p, r), p.glob.update({"lfo2pan": r.near(0.5), "lfo2rate": r.near(0.2)}), fx1(p, r, CHORUS, 0.2, 0.5, 0.35))),
        T("Cathedral", lambda p, r: cathedral(p, r)),
        T("Ensemble", lambda p, r: (hall(p, r), fx1(p, r, ENSEMBLE, 0.3, 0.6, 0.45))),
        T("Echo", lambda p, r: (plate(p, r), delay(p, r, PINGPONG, 3, 0.35, 0.2))),
        T("Vector", lambda p, r: (hall(p, r), p.glob.update({"vecon": 1, "vecld": r.near(0.5), "veclr": r.near(0.12)}))),
    ],
    vol=0.7,
)


# Synth ------------------------------------------------------------------------------------------
def anchored(layer):
    """A detuned saw stack keeps its pitch centre: three unison copies (one in the centre), a
    sub oscillator an octave down, the second oscillator close to unison and a moderate unison
    detune."""
    layer["s"].update({"sub": 0.35, "o2d": min(layer["s"].get("o2d", 7.0), 4.0),
                       "uni": 3, "udet": min(layer["s"].get("udet", 0.25), 0.15)})
    return layer


def poly_synth(r, wave=SAW, cut=2500.0, env=24.0, decay=0.8, sustain=0.6, release=0.35,
               uni=1, res=0.2):
    return syn(ANALOG, o1w=wave, o2w=SAW, o2d=r.near(8.0), omix=0.5, ft=LP24, cut=r.near(cut),
               res=r.near(res), fenv=r.near(env), fkey=0.55, fvel=10, uni=uni, udet=r.near(0.25),
               aa=0.003, ad=r.near(decay * 2), **{"as": sustain}, ar=r.near(release), fa=0.001,
               fd=r.near(decay), fs=0.3, _lev=0.8)


SYNTH = Design(
    cores=[
        core("Poly Synth", lambda r: poly_synth(r)),
        core("Saw Stab", lambda r: poly_synth(r, SAW, 1200, 36, 0.25, 0.0, 0.2)),
        core("PWM Strings", lambda r: syn(ANALOG, o1w=PULSE, o1pw=0.35, o2w=PULSE, o2d=r.near(9.0),
                                          ft=LP12, cut=r.near(4000), aa=r.near(0.15), ad=2,
                                          **{"as": 1.0}, ar=0.6, _lev=0.8)),
        core("Super Saw", lambda r: anchored(poly_synth(r, SAW, 5000, 12, 1.0, 0.8, 0.4, 3))),
        core("Brass Synth", lambda r: synth_brass(r)),
        core("Wave Synth", lambda r: syn(WAVE, wa=WT["digital2"], wb=WT["resosweep"], morph=0.1,
                                         menv=0.6, ft=LP24, cut=r.near(5000), aa=0.003, ad=1.5,
                                         **{"as": 0.6}, ar=0.4, fd=0.8, fs=0.2, _lev=0.8)),
        core("FM Synth", lambda r: syn(FM, alg=2, r1=RATIO[1], r2=RATIO[2], r3=RATIO[3], r4=RATIO[1],
                                       m2=r.near(0.4), m3=r.near(0.3), m4=r.near(0.2), fb=0.2,
                                       ft=LP12, cut=8000, aa=0.003, ad=1.5, **{"as": 0.5},
                                       ar=0.4, fd=0.8, fs=0.2, _lev=0.8)),
        core("Pluck Synth", lambda r: poly_synth(r, SQUARE, 900, 40, 0.2, 0.0, 0.3)),
        core("Hoover", lambda r: anchored(poly_synth(r, SAW, 3000, 8, 1.0, 0.9, 0.3, 4))),
        core("Polysynth", lambda r: romlayer("polysynth", r, **sustain_env(r, 0.01, 0.4))),
        core("Reso Synth", lambda r: poly_synth(r, SAW, 800, 30, 0.4, 0.3, 0.3, 1, 0.55)),
    ],
    companions=[
        comp("Sub", lambda r: syn(ANALOG, o1w=SQUARE, o2w=SINE, omix=0.5, ft=LP12, cut=800, aa=0.003,
                                  ad=2, **{"as": 1.0}, ar=0.3, _lev=0.42, _xp=-12)),
        comp("Octave", lambda r: dict(poly_synth(r, SAW, 3000, 20), lev=0.4, xp=12)),
        comp("Pad", lambda r: pad_synth(r, SAW, 2000, 0.3, 0.9, 0.38)),
        comp("Bell", lambda r: fm_bell(r, 3.5, 0.3, 1.5, 0.3)),
        comp("Noise", lambda r: syn(ANALOG, o1w=NOISE, o2w=NOISE, ft=HP12, cut=4000, aa=0.002,
                                    ad=0.2, **{"as": 0}, ar=0.1, _lev=0.22)),
        comp("Pulse", lambda r: dict(poly_synth(r, PULSE, 2200, 20), lev=0.45)),
        comp("Strings", lambda r: strings_pad(r, 0.36)),
    ],
    treatments=[
        T("Wide", lambda p, r: (plate(p, r), p.fx.update({"wid": r.near(1.6)}))),
        T("Chorus", lambda p, r: (plate(p, r), fx1(p, r, CHORUS, 0.3, 0.55, 0.4))),
        T("Delay", lambda p, r: (room(p, r), delay(p, r, PINGPONG, 6, 0.35, 0.22))),
        T("Phase", lambda p, r: (room(p, r), fx1(p, r, PHASER, 0.2, 0.6, 0.5, 0.45))),
        T("Filter Mod", lambda p, r: (plate(p, r), p.glob.update({"lfo2flt": r.near(10.0), "lfo2rate": r.near(0.3)}))),
        T("Hall", lambda p, r: hall(p, r)),
        T("Drive", lambda p, r: (room(p, r), drive(p, r, 0.35))),
        T("Tape", lambda p, r: (room(p, r), delay(p, r, TAPE_ECHO, 5, 0.3, 0.2))),
    ],
)


# Lead -------------------------------------------------------------------------------------------
def mono_lead(r, wave=SAW, wave2=SAW, cut=3500.0, uni=1, semi=0, detune=7.0):
    return syn(ANALOG, o1w=wave, o2w=wave2, o2s=semi, o2d=r.near(detune), omix=0.5, ft=LP24,
               cut=r.near(cut), res=r.near(0.25), fenv=r.near(18.0), fkey=0.6, fvel=8, uni=uni,
               udet=r.near(0.2), aa=0.004, ad=2, **{"as": 0.9}, ar=r.near(0.25), fa=0.002,
               fd=r.near(0.5), fs=0.4, _lev=0.8)


LEAD_GLOB = {"poly": 1, "glide": 0.06, "lfo1pit": 0, "lfo1mw": 30}
LEAD = Design(
    cores=[
        core("Saw Lead", lambda r: mono_lead(r)),
        core("Square Lead", lambda r: mono_lead(r, SQUARE, SQUARE)),
        core("Sync Lead", lambda r: mono_lead(r, SAW, SAW, 5000, 1, 12, 3)),
        core("Fifth Lead", lambda r: mono_lead(r, SAW, SAW, 3000, 1, 7, 0)),
        core("Super Lead", lambda r: anchored(mono_lead(r, SAW, SAW, 4500, 3))),
        core("Sine Lead", lambda r: mono_lead(r, SINE, TRIANGLE, 6000)),
        core("Calliope", lambda r: romlayer("calliope", r, **sustain_env(r, 0.02, 0.2))),
        core("Chiff Lead", lambda r: romlayer("chiff", r, **sustain_env(r, 0.01, 0.2))),
        core("Charang", lambda r: romlayer("charang", r, **sustain_env(r, 0.005, 0.2))),
        core("Vox Lead", lambda r: romlayer("solo_vox", r, **sustain_env(r, 0.03, 0.3))),
        core("Wave Lead", lambda r: syn(WAVE, wa=WT["pulse25"], wb=WT["digital1"], morph=0.2,
                                        menv=0.4, ft=LP24, cut=r.near(5000), aa=0.004, ad=2,
                                        **{"as": 0.9}, ar=0.25, fd=0.6, fs=0.3, _lev=0.8)),
        core("FM Lead", lambda r: syn(FM, alg=1, r1=RATIO[1], r2=RATIO[1], r3=RATIO[2], m2=r.near(0.45),
                                      m3=r.near(0.2), fb=0.3, ft=F_OFF, aa=0.004, ad=2,
                                      **{"as": 0.9}, ar=0.25, fd=0.6, fs=0.5, _lev=0.8)),
    ],
    companions=[
        comp("Octave", lambda r: dict(mono_lead(r, SQUARE, SQUARE, 3000), lev=0.4, xp=-12)),
        comp("Sub", lambda r: syn(ANALOG, o1w=SINE, o2w=SINE, omix=0, ft=F_OFF, aa=0.004, ad=2,
                                  **{"as": 1.0}, ar=0.2, _lev=0.42, _xp=-12)),
        comp("Saw", lambda r: dict(mono_lead(r), lev=0.45)),
        comp("Square", lambda r: dict(mono_lead(r, SQUARE, PULSE), lev=0.45)),
        comp("Noise", lambda r: syn(ANALOG, o1w=NOISE, o2w=NOISE, ft=BP12, cut=3000, res=0.3,
                                    aa=0.005, ad=0.3, **{"as": 0.3}, ar=0.2, _lev=0.2)),
        comp("Hi", lambda r: dict(mono_lead(r, TRIANGLE, SINE, 6000), lev=0.38, xp=12)),
    ],
    treatments=[
        T("Delay", lambda p, r: (plate(p, r), delay(p, r, STEREO_DELAY, 5, 0.35, 0.22))),
        T("Vibrato", lambda p, r: (room(p, r), p.glob.update({"lfo1pit": 10, "lfo1dly": 0.6, "lfo1rate": 5.5}))),
        T("Poly", lambda p, r: (room(p, r), p.glob.update({"poly": 0, "glide": 0.001}))),
        T("Drive", lambda p, r: (room(p, r), drive(p, r, 0.4))),
        T("Legato", lambda p, r: (plate(p, r), p.glob.update({"poly": 2, "glide": r.near(0.08)}))),
        T("Echo", lambda p, r: (room(p, r), delay(p, r, PINGPONG, 6, 0.3, 0.2))),
        T("Hall", lambda p, r: hall(p, r, 0.2)),
    ],
    glob=LEAD_GLOB,
)


# Choir & Voice ----------------------------------------------------------------------------------
CHOIR = Design(
    cores=[
        core("Concert Choir", lambda r: rom_pad("choir", r, 0.8, 0.25)),
        core("Ooh Voices", lambda r: rom_pad("oohs", r, 0.8, 0.2)),
        core("Synth Voice", lambda r: rom_pad("syn_voice", r, 0.8, 0.2)),
        core("Vox Ah", lambda r: wave_pad(r, "voxah", "voxoh", 0.8, 0.2)),
        core("Space Choir", lambda r: rom_pad("space_voice", r, 0.8, 0.4)),
    ],
    companions=[
        comp("Oohs", lambda r: rom_pad("oohs", r, 0.45, 0.3)),
        comp("Aahs", lambda r: rom_pad("choir", r, 0.45, 0.3)),
        comp("Vox", lambda r: wave_pad(r, "voxoh", "voxah", 0.4, 0.3)),
        comp("Pad", lambda r: pad_synth(r, TRIANGLE, 1800, 0.6, 1.3, 0.38)),
    ],
    treatments=[
        T("Hall", lambda p, r: hall(p, r, 0.32, 0.8)),
        T("Cathedral", lambda p, r: cathedral(p, r)),
        T("Ensemble", lambda p, r: (hall(p, r), fx1(p, r, ENSEMBLE, 0.3, 0.5, 0.4))),
    ],
)


# FX ---------------------------------------------------------------------------------------------
def noise_sweep(r):
    return syn(ANALOG, o1w=NOISE, o2w=NOISE, noise=1, ft=BP12, cut=r.near(1500), res=0.6,
               fenv=r.near(36.0), aa=r.near(0.8), ad=2, **{"as": 1.0}, ar=1.2, fa=r.near(1.5),
               fd=2, fs=0.3, _lev=0.7)


FXD = Design(
    cores=[
        core("Atmosphere", lambda r: rom_pad("atmosphere", r, 0.8, 0.3)),
        core("Brightness", lambda r: rom_pad("brightness", r, 0.8, 0.3)),
        core("Goblins", lambda r: rom_pad("goblin", r, 0.8, 0.3)),
        core("Echo Drops", lambda r: rom_pad("echo_drops", r, 0.8, 0.05)),
        core("Star Theme", lambda r: rom_pad("star_theme", r, 0.8, 0.2)),
        core("Seashore", lambda r: rom_pad("seashore", r, 0.8, 0.5)),
        core("Birds", lambda r: rom_pad("bird", r, 0.8, 0.05)),
        core("Helicopter", lambda r: rom_pad("helicopter", r, 0.8, 0.3)),
        core("Noise Sweep", lambda r: noise_sweep(r)),
        core("Laser Zap", lambda r: syn(ANALOG, o1w=SAW, o2w=SQUARE, ft=LP24, cut=8000, res=0.7,
                                        fenv=-40, aa=0.002, ad=0.6, **{"as": 0}, ar=0.3,
                                        fa=0.001, fd=0.3, fs=0, _lev=0.7)),
        core("Metal Hit", lambda r: syn(FM, alg=1, r1=RATIO[1], r2=RATIO[1.414], r3=RATIO[3.14],
                                        m2=0.7, m3=0.5, fb=0.4, ft=F_OFF, aa=0.002, ad=2,
                                        **{"as": 0}, ar=1.0, _lev=0.7)),
        core("Reverse Cymbal", lambda r: rom_pad("rev_cymbal", r, 0.8, 0.01)),
        core("Applause", lambda r: rom_pad("applause", r, 0.8, 0.2)),
    ],
    companions=[
        comp("Noise", lambda r: dict(noise_sweep(r), lev=0.4)),
        comp("Drone", lambda r: pad_synth(r, SAW, 800, 1.0, 1.5, 0.4)),
        comp("Shimmer", lambda r: syn(WAVE, wa=WT["glass"], wb=WT["digital2"], morph=0.5, mlfo=0.6,
                                      ft=F_OFF, aa=0.6, ad=2, **{"as": 1.0}, ar=1.2, _lev=0.35)),
        comp("Wind", lambda r: rom_pad("seashore", r, 0.4, 0.5)),
    ],
    treatments=[
        T("Space", lambda p, r: (cathedral(p, r), p.glob.update({"lfo2pan": 0.6, "lfo2rate": 0.3}))),
        T("Echo", lambda p, r: (plate(p, r), delay(p, r, PINGPONG, 3, 0.4, 0.25))),
        T("Warp", lambda p, r: (hall(p, r), p.glob.update({"lfo1pit": 60, "lfo1rate": 0.4, "lfo1dly": 0.05}), fx1(p, r, FLANGER, 0.2, 0.6, 0.5))),
    ],
    vol=0.66,
)


# Arpeggio ---------------------------------------------------------------------------------------
def arp(p, r, mode=0, rate=3, octaves=2, gate=0.5):
    p.glob.update({"arpon": 1, "arpmode": mode, "arprate": rate, "arpoct": octaves,
                   "arpgate": r.near(gate)})


ARPEGGIO = Design(
    cores=[
        core("Arp Pluck", lambda r: poly_synth(r, SAW, 1000, 36, 0.2, 0.0, 0.25)),
        core("Arp Square", lambda r: poly_synth(r, SQUARE, 1400, 30, 0.2, 0.0, 0.25)),
        core("Arp Bell", lambda r: fm_bell(r, 3.5, 0.4, 1.2)),
        core("Arp Glass", lambda r: syn(WAVE, wa=WT["glass"], wb=WT["digital1"], morph=0.2, menv=0.5,
                                        ft=LP12, cut=6000, aa=0.002, ad=0.8, **{"as": 0}, ar=0.3,
                                        fd=0.3, fs=0, _lev=0.8)),
        core("Arp Marimba", lambda r: romlayer("marimba", r, **struck_env(r, 1.0, 0.3))),
    ],
    companions=[
        comp("Sub", lambda r: syn(ANALOG, o1w=SQUARE, o2w=SINE, ft=LP12, cut=700, aa=0.003, ad=0.5,
                                  **{"as": 0.4}, ar=0.15, _lev=0.42, _xp=-12)),
        comp("Pad", lambda r: pad_synth(r, SAW, 1800, 0.4, 1.0, 0.36)),
        comp("Octave", lambda r: dict(poly_synth(r, PULSE, 2000, 20, 0.2, 0.0, 0.2), lev=0.4, xp=12)),
    ],
    treatments=[
        T("Up", lambda p, r: (plate(p, r), arp(p, r, 0, 3, 2), delay(p, r, PINGPONG, 6, 0.3, 0.2))),
        T("Down", lambda p, r: (room(p, r), arp(p, r, 1, 3, 2))),
        T("UpDown", lambda p, r: (plate(p, r), arp(p, r, 2, 1, 3))),
        T("Random", lambda p, r: (hall(p, r), arp(p, r, 4, 3, 2, 0.4))),
        T("Played", lambda p, r: (room(p, r), arp(p, r, 5, 4, 1))),
        T("Triplet", lambda p, r: (plate(p, r), arp(p, r, 0, 2, 2, 0.7))),
    ],
)


DESIGNS = {
    "Piano": PIANO, "E.Piano": EPIANO, "Keys": KEYS, "Organ": ORGAN, "Strings": STRINGS,
    "Orchestral": ORCHESTRAL, "Brass": BRASS, "Reed": REED, "Woodwind": WOODWIND,
    "Guitar": GUITAR, "Bass": BASS, "Mallet & Bell": MALLET, "Pad": PAD, "Synth": SYNTH,
    "Lead": LEAD, "Choir & Voice": CHOIR, "FX": FXD, "Arpeggio": ARPEGGIO,
}


# ---------------------------------------------------------------------------------------------
# The telling programs.

def thunder_grand():
    p = Program("Thunder Grand", CAT["Piano"])
    r = Rand(p.name)
    p.add(grand(r, 15000, 3.8, 0.45, 0.1, 8.0))
    p.add(rom(KM["grand"], lev=0.6, xp=-12, vs=0.55, **piano_env(r, 4.2), **lp(r, 4000)))
    hall(p, r, 0.28, 0.75)
    eq(p, 0, 1)
    p.fx["max"] = 0.25
    return p


def italo_arp():
    p = Program("Italo Arp", CAT["Synth"])
    r = Rand(p.name)
    p.add(syn(ANALOG, o1w=SAW, o2w=SQUARE, o2d=0, omix=0.45, uni=2, udet=r.near(0.12),
              ft=LP24, cut=r.near(1600), res=r.near(0.3), fenv=r.near(30.0), fvel=10, aa=0.002,
              ad=r.near(0.6), **{"as": 0.15}, ar=0.2, fa=0.001, fd=r.near(0.22), fs=0.1, _lev=0.8))
    room(p, r, 0.14)
    delay(p, r, PINGPONG, 6, 0.35, 0.25)
    return p


def studio_kit_2():
    p = Program("Studio Kit 2", CAT["Percussion"])
    # Short kit texts: the kit keymap, a drum-tight envelope and the room.
    p.literal = ("l1on=1;l1km=291;l1klo=27;l1khi=87;l1ft=0;l1vs=0.72;l1aa=0.001;l1ad=3;l1as=1;"
                 "l1ar=0.35;rvt=1;rvs=0.3512;rvm=0.1425;max=0.35;eql=0;eqh=1.2;wid=1.2;l2on=0;"
                 "l3on=0;l4on=0;l5on=0;l6on=0;l7on=0;l8on=0;vol=0.8")
    return p


def drum_kit(name, km, r):
    p = Program(name, CAT["Percussion"])
    p.add(rom(km, klo=27, khi=88 if km == 312 else 87, ft=0, vs=r.near(0.72), aa=0.001, ad=3,
              **{"as": 1}, ar=r.near(0.35)))
    if "Room" in name or "Arena" in name:
        p.fx.update({"rvt": CHAMBER, "rvs": r.near(0.5), "rvm": r.near(0.2)})
    elif "Jazz" in name or "Brush" in name:
        p.fx.update({"rvt": PLATE, "rvs": r.near(0.45), "rvm": r.near(0.16)})
    elif "Orchestra" in name:
        p.fx.update({"rvt": HALL, "rvs": r.near(0.7), "rvm": r.near(0.25)})
    else:
        p.fx.update({"rvt": ROOM, "rvs": r.near(0.35), "rvm": r.near(0.14)})
    p.fx.update({"max": r.near(0.35), "eql": 0, "eqh": 1, "wid": 1.2})
    p.vol = 0.8
    p.kit = True
    return p


def arp_saw_pluck_16():
    p = Program("Arp Saw Pluck 16", CAT["Arpeggio"])
    r = Rand(p.name)
    p.add(poly_synth(r, SAW, 1100, 36, 0.18, 0.0, 0.22))
    p.glob.update({"arpon": 1, "arpmode": 0, "arprate": 3, "arpoct": 2, "arpgate": 0.45})
    plate(p, r, 0.18)
    delay(p, r, PINGPONG, 6, 0.3, 0.18)
    return p


# ---------------------------------------------------------------------------------------------
# Building the table.

def interleave():
    """Category of each index: every category spread evenly over the table, then the telling
    rows moved onto their indices."""
    keyed = []
    for cat, plan in LAYER_PLAN.items():
        count = sum(plan)
        for k in range(count):
            keyed.append(((k + 0.5) / count, CAT[cat]))
    keyed.sort()
    order = [c for _, c in keyed]
    for index, (_, cat, _) in sorted(TELLING.items()):
        want = CAT[cat]
        if order[index] == want:
            continue
        candidates = [j for j in range(len(order)) if order[j] == want and j not in TELLING]
        j = min(candidates, key=lambda j: abs(j - index))
        order[index], order[j] = order[j], order[index]
    return order


def layer_counts(cat, slots, telling_slots):
    """Layer count of each of a category's programs, following its plan; telling programs
    keep theirs."""
    plan = LAYER_PLAN[cat]
    counts = [n + 1 for n in range(8) for _ in range(plan[n])]
    random.Random("layers " + cat).shuffle(counts)
    for slot, n in telling_slots.items():
        j = next(j for j in range(len(counts)) if counts[j] == n and j not in telling_slots)
        if counts[slot] != n:
            counts[j], counts[slot] = counts[slot], counts[j]
    return counts


def fit(name):
    return len(name.encode("utf-8")) <= 21


def design_program(cat, k, n, used):
    d = DESIGNS[cat]
    cname, cfn = d.cores[k % len(d.cores)]
    t = (k // len(d.cores)) % len(d.treatments)
    order = list(range(len(d.treatments)))
    order = order[t:] + order[:t]
    comps = []
    if n > 1:
        start = (k * 3 + k // len(d.cores)) % len(d.companions)
        for i in range(n - 1):
            comps.append(d.companions[(start + i) % len(d.companions)])
    # Name: core and treatment, or core and the first companion, made unique.
    candidates = []
    for ti in order:
        word = d.treatments[ti][0]
        if (cname, word) in AVOID_TREATMENT:
            continue
        if comps:
            tag = comps[0][0]
            if tag.split()[0][:4].lower() not in cname.lower():
                candidates.append((ti, "%s %s" % (cname, tag)))
                candidates.append((ti, "%s %s %s" % (word, cname, tag)))
                candidates.append((ti, "%s & %s" % (cname, tag)))
        candidates.append((ti, "%s %s" % (cname, word)))
        candidates.append((ti, "%s %s" % (word, cname)))
    chosen = None
    for ti, name in candidates:
        if fit(name) and name not in used:
            chosen = (ti, name)
            break
    if chosen is None:
        for ti, base in candidates:
            for suffix in (" II", " III", " IV", " V", " VI"):
                if fit(base + suffix) and base + suffix not in used:
                    chosen = (ti, base + suffix)
                    break
            if chosen:
                break
    ti, name = chosen
    p = Program(name, CAT[cat])
    r = Rand(name)
    p.add(cfn(r))
    for _, fn in comps:
        layer = fn(r)
        # Companions sit a little to the sides so a stack opens up in stereo.
        if "pan" not in layer and len(p.layers) % 2 == 0:
            layer["pan"] = r.between(-0.3, -0.1)
        elif "pan" not in layer:
            layer["pan"] = r.between(0.1, 0.3)
        p.add(layer)
    p.glob.update(d.glob)
    d.treatments[ti][1](p, r)
    p.vol = d.vol
    if name in PROGRAM_TUNING:
        for layer in p.layers:
            layer["fine"] = round(layer.get("fine", 0.0) + PROGRAM_TUNING[name], 1)
    for n, layer in enumerate(p.layers, start=1):
        if (name, n) in LAYER_TUNING:
            layer["fine"] = LAYER_TUNING[(name, n)]
    return p


def build_bank():
    order = interleave()
    used = set()
    programs = [None] * len(order)
    fixed = {0: None, 1: thunder_grand, 69: italo_arp, 98: studio_kit_2, 165: arp_saw_pluck_16}
    for index, fn in fixed.items():
        if fn is None:
            p = Program("Royal Concert", CAT["Piano"])
            p.literal = ROYAL_CONCERT
        else:
            p = fn()
        programs[index] = p
        used.add(p.name)
    # Slots of each category in table order.
    slots = {}
    for index, c in enumerate(order):
        slots.setdefault(c, []).append(index)
    kits = [k for k in KITS if k[0] != "Studio Kit 2"]
    for cat, plan in LAYER_PLAN.items():
        c = CAT[cat]
        indices = slots[c]
        telling = {indices.index(i): TELLING[i][2] for i in TELLING if order[i] == c}
        counts = layer_counts(cat, indices, telling)
        k = 0
        for slot, index in enumerate(indices):
            if programs[index] is not None:
                continue
            if cat == "Percussion":
                if kits:
                    name, km = kits.pop(0)
                    programs[index] = drum_kit(name, km, Rand(name))
                else:
                    p = Program("Taiko Ensemble", c)
                    r = Rand(p.name)
                    p.add(rom(KM["taiko"], ft=0, vs=0.7, aa=0.001, ad=2.5, **{"as": 0}, ar=0.8))
                    hall(p, r, 0.25)
                    p.fx.update({"max": 0.35, "eql": 0, "eqh": 0, "wid": 1.2})
                    p.vol = 0.8
                    p.kit = True
                    programs[index] = p
            else:
                programs[index] = design_program(cat, k, counts[slot], used)
                k += 1
            used.add(programs[index].name)
    # Restating the switched-off layers is spread evenly over 561 of the texts; the first 19
    # texts carry the legacy "son=0".
    # Kits always restate them.
    kits = sum(1 for p in programs if p.kit or p.literal)
    others = [i for i, p in enumerate(programs) if not (p.kit or p.literal)]
    chosen = {others[round(i * len(others) / (561 - kits))] for i in range(561 - kits)}
    for index, p in enumerate(programs):
        p.restate_off = index in chosen or p.kit or p.literal is not None
        p.legacy_son = index < 19
    return programs


def check_bank(programs):
    from bank_format import CATEGORIES
    assert len(programs) == 1018
    names = [p.name for p in programs]
    assert len(set(names)) == len(names), "names are not unique"
    assert all(fit(n) for n in names)
    counts = [0] * len(CATEGORIES)
    layers = [0] * 9
    synth_layers = 0
    for p in programs:
        counts[p.category] += 1
        text = p.text()
        pairs = [kv.split("=", 1) for kv in text.split(";")]
        on = sum(1 for k, v in pairs if (len(k) == 4 and k[0] == "l" and k.endswith("on") and float(v) >= 0.5))
        layers[max(1, on)] += 1
        synth_layers += sum(1 for k, v in pairs if k.endswith("src") and v == "2")
        for key in ("l1on", "l1ft", "rvt", "max", "eql", "eqh", "wid", "vol"):
            assert any(k == key for k, _ in pairs), "%s lacks %s" % (p.name, key)
    for cat, plan in LAYER_PLAN.items():
        assert counts[CAT[cat]] == sum(plan), cat
    want = [0] + [sum(LAYER_PLAN[c][n] for c in LAYER_PLAN) for n in range(8)]
    assert layers == want, (layers, want)
    return synth_layers
