"""Program building blocks for the factory bank generator: layers, programs and their text.

A program is written as a factory-style preset text: key=value pairs joined by ";", real
(displayed) values with at most four decimals, only the rows that differ from "Init" or are
worth restating. Layer rows use the suffixes of the parameter registry ("km", "cut", ...);
synthesis rows carry an extra "s" ("stype", "scut", ...).
"""

CATEGORIES = [
    "Piano", "E.Piano", "Keys", "Organ", "Strings", "Orchestral", "Brass", "Reed", "Woodwind",
    "Guitar", "Bass", "Mallet & Bell", "Pad", "Synth", "Lead", "Choir & Voice", "Percussion",
    "FX", "Arpeggio",
]
CAT = {name: i for i, name in enumerate(CATEGORIES)}

# Rows of a layer block and of a synthesis block, in the order a text lists them.
LAYER_KEYS = ["on", "src", "km", "lev", "pan", "xp", "fine", "ts", "klo", "khi", "vlo", "vhi",
              "vs", "st", "dly", "ft", "cut", "res", "fenv", "fkey", "fvel", "aa", "ad", "as", "ar",
              "fa", "fd", "fs", "fr"]
SYNTH_KEYS = ["type", "o1w", "o1pw", "o2w", "o2s", "o2d", "omix", "sub", "noise", "wa", "wb",
              "morph", "menv", "mlfo", "alg", "r1", "r2", "r3", "r4", "m2", "m3", "m4", "fb",
              "fmvel", "uni", "udet", "usp", "ft", "cut", "res", "fenv", "fkey", "fvel", "drv",
              "aa", "ad", "as", "ar", "fa", "fd", "fs", "fr"]
GLOBAL_KEYS = ["poly", "glide", "bup", "bdn", "vcurve", "double", "drift", "vecon", "vecx", "vecy",
               "veclr", "vecld", "lfo1shp", "lfo1rate", "lfo1dly", "lfo1pit", "lfo1mw", "lfo1flt",
               "lfo1amp", "lfo2shp", "lfo2rate", "lfo2pan", "lfo2flt", "lfo2amp", "mwflt", "atpit",
               "atflt", "atamp", "arpon", "arpmode", "arprate", "arpoct", "arpgate", "arplatch",
               "arpswing"]
FX_KEYS = ["fx1t", "fx1a", "fx1b", "fx1c", "fx1m", "fx2t", "fx2tm", "fx2s", "fx2fb", "fx2d",
           "fx2m", "rvt", "rvs", "rvd", "rvp", "rvm", "eql", "eqm", "eqmf", "eqh", "max", "wid"]
INT_KEYS = {"on", "src", "km", "xp", "ts", "klo", "khi", "vlo", "vhi", "ft", "type", "o1w", "o2w",
            "o2s", "wa", "wb", "alg", "r1", "r2", "r3", "r4", "uni", "poly", "bup", "bdn", "vcurve",
            "vecon", "lfo1shp", "lfo2shp", "arpon", "arpmode", "arprate", "arpoct", "arplatch",
            "fx1t", "fx2t", "fx2s", "rvt"}

# Synthesis engine types, oscillator waves, filter types, effect types.
ANALOG, WAVE, FM = 0, 1, 2
SAW, SQUARE, PULSE, TRIANGLE, SINE, SUPERSAW, NOISE = range(7)
F_OFF, LP12, LP24, BP12, HP12, NOTCH = range(6)
CHORUS, ENSEMBLE, FLANGER, PHASER, ROTARY, TREMOLO, AUTOPAN, OVERDRIVE, EXCITER, WIDENER = \
    range(1, 11)
STEREO_DELAY, PINGPONG, TAPE_ECHO, MULTITAP = range(1, 5)
ROOM, HALL, PLATE, CHAMBER, CATHEDRAL = range(1, 6)
# Classic wavetables (wave index of the Wave engine).
WT = {"saw": 0, "square": 1, "triangle": 2, "sine": 3, "softsaw": 4, "pulse25": 5, "pulse12": 6,
      "hollow": 7, "organ1": 8, "organ2": 9, "voxah": 10, "voxoh": 11, "glass": 12,
      "digital1": 13, "digital2": 14, "resosweep": 15}
# FM operator ratio rows: ratio -> row of the operator ratio list.
RATIO = {0.5: 0, 1: 1, 1.5: 2, 2: 3, 2.5: 4, 3: 5, 3.5: 6, 4: 7, 4.5: 8, 5: 9, 5.5: 10, 6: 11,
         7: 12, 8: 13, 9: 14, 10: 15, 11: 16, 12: 17, 13: 18, 14: 19, 15: 20, 16: 21,
         1.414: 22, 2.828: 23, 3.14: 24}


def fmt(key, value):
    """A value as the text writes it: whole numbers for list and integer rows, otherwise a
    plain decimal with at most four decimals and no trailing zeros."""
    suffix = key
    if len(key) > 2 and key[0] == "l" and key[1].isdigit():
        suffix = key[2:]
        if suffix.startswith("s") and suffix[1:] in SYNTH_KEYS and suffix not in LAYER_KEYS:
            suffix = suffix[1:]
    if suffix in INT_KEYS:
        return str(int(round(value)))
    text = "%.4f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def rom(km, **rows):
    """A sample layer playing ROM keymap km."""
    layer = {"on": 1, "km": km}
    layer.update(rows)
    return layer


def syn(kind, **rows):
    """A synthesis layer; rows name synthesis rows without their "s" (cut, o1w, alg ...) and
    layer rows with a leading underscore (_lev, _xp, _pan ...)."""
    layer = {"on": 1, "src": 2, "s": {"type": kind}}
    for key, value in rows.items():
        if key.startswith("_"):
            layer[key[1:]] = value
        else:
            layer["s"][key] = value
    return layer


class Program:
    def __init__(self, name, category):
        self.name = name
        self.category = category
        self.layers = []
        self.glob = {}
        self.fx = {}
        self.vol = 0.72
        self.restate_off = True
        self.legacy_son = False
        self.literal = None  # a text given as is (used for the program that shows the form)
        self.kit = False  # drum kits have the shortest texts


    def add(self, layer):
        self.layers.append(layer)
        return layer

    def text(self):
        if self.literal is not None:
            return self.literal
        pairs = []
        if not self.layers:
            raise ValueError(self.name + ": no layer")
        for n, layer in enumerate(self.layers, start=1):
            p = "l%d" % n
            for key in LAYER_KEYS:
                if key in layer:
                    pairs.append((p + key, layer[key]))
                if key == "src" and key in layer:
                    for skey in SYNTH_KEYS:
                        if skey in layer.get("s", {}):
                            pairs.append((p + "s" + skey, layer["s"][skey]))
            if n == 1 and "ft" not in layer:
                pairs.append(("l1ft", 0))
            if n == 1:
                # Level and velocity response of the main layer are always stated.
                for key, default in (("lev", 0.8), ("vs", 0.6)):
                    if key not in layer:
                        pairs.append((p + key, default))
        for key in GLOBAL_KEYS:
            if key in self.glob:
                pairs.append((key, self.glob[key]))
        # Effects a program leaves off are stated as off, so the text reads complete.
        fx = {"fx1t": 0, "fx2t": 0, "rvt": 0, "max": 0.2, "eql": 0, "eqh": 0, "wid": 1.1}
        fx.update(self.fx)
        for key in FX_KEYS:
            if key in fx:
                pairs.append((key, fx[key]))
        restate_at = len(pairs)
        if self.restate_off:
            for n in range(len(self.layers) + 1, 9):
                pairs.append(("l%don" % n, 0))
        if self.legacy_son:
            pairs.append(("son", 0))
        # Short texts restate the playing rows a player checks first (bend range, velocity
        # curve, mod wheel vibrato, the main layer's placement), so every text reads complete.
        shortest = 199 if self.kit else 230
        for key, value in (("bup", 2), ("bdn", 2), ("vcurve", 1), ("lfo1mw", 22), ("l1pan", 0),
                           ("l1xp", 0), ("l1fine", 0), ("l1dly", 0.001)):
            length = sum(len(k) + len(fmt(k, v)) + 2 for k, v in pairs) + 10
            if length >= shortest:
                break
            if all(k != key for k, _ in pairs) and key not in self.glob:
                pairs.insert(restate_at, (key, value))
        pairs.append(("vol", self.vol))
        seen = set()
        for key, _ in pairs:
            if key in seen:
                raise ValueError("%s: key %s twice" % (self.name, key))
            seen.add(key)
        return ";".join("%s=%s" % (key, fmt(key, value)) for key, value in pairs)
