// SoundFont 2 reader: RIFF walk, the nine "pdta" tables, and zone resolution.
#include "tools/rombuild/sf2_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velkor {
namespace {

// Little-endian reads, matching RIFF and SoundFont field order; the caller must make sure all two
// or four bytes lie inside the buffer.
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A view into the caller's buffer: data points at a chunk body and size is the body's byte length,
// without the 8-byte header or the pad byte.
struct Chunk {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Text fields are NUL-padded to 20 bytes; a name without NUL stops at the field's end.
std::string readName(const uint8_t* p) {
    size_t n = 0;
    while (n < 20 && p[n] != 0) ++n;
    // The copy stops at the first NUL, and trailing spaces are then stripped, so a space-padded
    // name reads the same as a NUL-padded one.
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Finds the sub-chunk with the given id inside a list body; chunk bodies are padded to even size.
std::optional<Chunk> findChunk(Chunk list, const char* id) {
    size_t pos = 0;
    // pos can pass the end by a pad byte, so compare without subtracting.
    while (pos + 8 <= list.size) {
        const uint8_t* h = list.data + pos;
        size_t len = readU32(h + 4);
        // The declared length is checked against the bytes left after this header before it is
        // used, so an oversized header ends the search instead of reading past the list; the
        // subtraction cannot wrap because the loop guard keeps pos + 8 <= list.size.
        if (len > list.size - pos - 8) return std::nullopt;
        if (std::memcmp(h, id, 4) == 0) return Chunk{h + 8, len};
        // Steps over header, body and the pad byte after an odd length; for example, a 5-byte
        // chunk at pos 0 moves pos to 14.
        pos += 8 + len + (len & 1);
    }
    return std::nullopt;
}

// Works like findChunk but matches a LIST whose 4-byte form type equals `type`, and returns the
// body after that type so it can be searched with findChunk; a LIST shorter than 4 bytes is passed
// over.
std::optional<Chunk> findList(Chunk body, const char* type) {
    size_t pos = 0;
    while (pos + 8 <= body.size) {
        const uint8_t* h = body.data + pos;
        size_t len = readU32(h + 4);
        if (len > body.size - pos - 8) return std::nullopt;
        if (std::memcmp(h, "LIST", 4) == 0 && len >= 4 && std::memcmp(h + 8, type, 4) == 0)
            return Chunk{h + 12, len - 4};
        pos += 8 + len + (len & 1);
    }
    return std::nullopt;
}

// Raw pgen/igen record; the amount is kept unsigned here and reinterpreted per generator by
// readZone.
struct Gen {
    uint16_t oper;
    uint16_t amount;
};

// Raw pbag/ibag record; only the generator index is decoded from the 4-byte record.
struct Bag {
    uint16_t genIndex;
};

// One zone's generators as read: which are set, and their raw amounts.
struct ZoneGens {
    std::array<bool, kGenCount> set{};
    std::array<int, kGenCount> value{};
    bool hasRange[2] = {false, false};
    // The defaults cover the full 0-127 range, so a zone without a range generator narrows nothing
    // when ranges are intersected.
    int lo[2] = {0, 0}, hi[2] = {127, 127};  // [0] keys, [1] velocities
    int link = -1;                            // instrument (preset zone) or sample (instrument zone)
};

// Ranges are unpacked as low byte = lo and high byte = hi, each clamped to 127; amount 0x7F24
// gives lo 36, hi 127. Other amounts are sign-extended through int16_t, so 0xFFFF reads as -1.
// Generators after the link are ignored.
ZoneGens readZone(const std::vector<Gen>& gens, size_t from, size_t to, int linkGen) {
    ZoneGens z;
    for (size_t i = from; i < to; ++i) {
        int oper = gens[i].oper;
        uint16_t a = gens[i].amount;
        if (oper == kGenKeyRange || oper == kGenVelRange) {
            int r = oper == kGenKeyRange ? 0 : 1;
            z.hasRange[r] = true;
            z.lo[r] = std::min<int>(a & 0xFF, 127);
            z.hi[r] = std::min<int>(a >> 8, 127);
        } else if (oper == linkGen) {
            z.link = a;
            break;  // the linking generator ends the zone
        } else if (oper >= 0 && oper < kGenCount) {
            z.set[size_t(oper)] = true;
            z.value[size_t(oper)] = int16_t(a);
        }
    }
    return z;
}

// Region values before any zone applies: zero except cutoff 13500, the listed generator numbers at
// -12000, keynum, velocity and overriding root key at -1, and scale tuning 100.
constexpr std::array<int, kGenCount> defaultGens() {
    std::array<int, kGenCount> g{};
    g[8] = 13500;  // initial filter cutoff
    for (int t : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) g[size_t(t)] = -12000;
    g[kGenKeynum] = -1;
    g[kGenVelocity] = -1;
    g[kGenScaleTuning] = 100;
    g[kGenOverridingRootKey] = -1;
    return g;
}

// Generators that only an instrument zone may set; a preset zone's value is ignored.
bool instrumentOnly(int oper) {
    // The numbered cases are the address offset generators (0-4, 12, 45, 50) and keynum/velocity
    // (46, 47), so a preset zone can never move sample addresses.
    switch (oper) {
        case 0: case 1: case 2: case 3: case 4: case 12: case 45: case 46: case 47: case 50:
        case kGenSampleModes: case kGenExclusiveClass: case kGenOverridingRootKey:
            return true;
        default:
            return false;
    }
}

// The chunk must hold a whole, non-empty number of Size-byte records, which with findChunk's
// bounds check keeps every decode inside the buffer; on failure err names the chunk, and
// parseSf2's fail reports that text instead of its own.
template <typename T, size_t Size, typename Fn>
bool readTable(Chunk pdta, const char* id, std::vector<T>& out, Fn&& decode, std::string& err) {
    auto c = findChunk(pdta, id);
    if (!c || c->size % Size != 0 || c->size / Size < 1) {
        err = std::string("missing or malformed ") + id + " chunk";
        return false;
    }
    size_t n = c->size / Size;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(decode(c->data + i * Size));
    return true;
}

// Computed in 64 bits so a base plus negative or coarse offsets clamps instead of wrapping; start
// 100 with offset -300 and lo 0 gives 0.
uint32_t clampFrame(int64_t v, uint32_t lo, uint32_t hi) {
    return uint32_t(std::clamp<int64_t>(v, lo, hi));
}

}  // namespace

// parseSf2 replaces an out-of-range overriding root key with the sample's original pitch, so
// regions it produced return a key from 0 to 127.
int Sf2Region::rootKey() const { return gen[kGenOverridingRootKey]; }

// Coarse 1, fine -20 and correction 5 give 85 cents.
int Sf2Region::tuneCents(const Sf2Sample& sample) const {
    return gen[kGenCoarseTune] * 100 + gen[kGenFineTune] + sample.pitchCorrection;
}

// sampleFrames comes from the smpl chunk's byte size / 2, so this read stays inside that chunk.
int16_t Sf2File::frame(size_t i) const {
    if (i >= sampleFrames) return 0;
    return int16_t(readU16(sampleData + 2 * i));
}

// Reads the pdta tables, resolves each instrument's zones once, then expands every preset zone
// over its instrument's zones into regions. out is reset first, so after a failure it holds a
// default or partly filled result.
bool parseSf2(const uint8_t* data, size_t size, Sf2File& out, std::string* error) {
    std::string err;
    auto fail = [&](const char* why) {
        if (error) *error = err.empty() ? why : err;
        return false;
    };
    out = Sf2File{};
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "sfbk", 4) != 0)
        return fail("not a RIFF sfbk file");
    // The declared RIFF size is trusted only up to the bytes actually present after the 8-byte
    // header.
    size_t riffSize = std::min<size_t>(readU32(data + 4), size - 8);
    if (riffSize < 4) return fail("truncated RIFF header");
    // riffSize counts the 4-byte "sfbk" form type, hence the - 4.
    Chunk body{data + 12, riffSize - 4};

    auto sdta = findList(body, "sdta");
    auto pdta = findList(body, "pdta");
    if (!sdta || !pdta) return fail("missing sdta or pdta list");
    // Without smpl, sampleFrames stays 0, and the sample check below then drops every region.
    if (auto smpl = findChunk(*sdta, "smpl")) {
        out.sampleData = smpl->data;
        out.sampleFrames = smpl->size / 2;
    }

    struct Phdr { std::string name; int program, bank, bag; };
    struct Inst { std::string name; int bag; };
    std::vector<Phdr> phdr;
    std::vector<Bag> pbag, ibag;
    std::vector<Gen> pgen, igen;
    std::vector<Inst> inst;
    std::vector<Sf2Sample> shdr;
    auto bag = [](const uint8_t* p) { return Bag{readU16(p)}; };
    auto gen = [](const uint8_t* p) { return Gen{readU16(p), readU16(p + 2)}; };
    // The 38-byte phdr record holds a 20-byte name, then program, bank and bag index at offsets
    // 20, 22 and 24.
    if (!readTable<Phdr, 38>(*pdta, "phdr", phdr, [](const uint8_t* p) {
            return Phdr{readName(p), readU16(p + 20), readU16(p + 22), readU16(p + 24)};
        }, err) ||
        !readTable<Bag, 4>(*pdta, "pbag", pbag, bag, err) ||
        !readTable<Gen, 4>(*pdta, "pgen", pgen, gen, err) ||
        !readTable<Inst, 22>(*pdta, "inst", inst, [](const uint8_t* p) {
            return Inst{readName(p), readU16(p + 20)};
        }, err) ||
        !readTable<Bag, 4>(*pdta, "ibag", ibag, bag, err) ||
        !readTable<Gen, 4>(*pdta, "igen", igen, gen, err) ||
        !readTable<Sf2Sample, 46>(*pdta, "shdr", shdr, [](const uint8_t* p) {
            Sf2Sample s;
            s.name = readName(p);
            s.start = readU32(p + 20);
            s.end = readU32(p + 24);
            s.loopStart = readU32(p + 28);
            s.loopEnd = readU32(p + 32);
            s.sampleRate = readU32(p + 36);
            s.originalPitch = p[40] <= 127 ? p[40] : 60;
            s.pitchCorrection = int8_t(p[41]);
            s.sampleLink = readU16(p + 42);
            s.sampleType = readU16(p + 44);
            return s;
        }, err))
        return fail("bad tables");

    // Every table ends with a terminal record that only bounds the last real one.
    shdr.pop_back();
    out.samples = std::move(shdr);
    // The terminal inst record is kept in inst so that inst[i + 1].bag bounds the last real
    // instrument.
    for (size_t i = 0; i + 1 < inst.size(); ++i) out.instruments.push_back({inst[i].name});

    // Bag index ranges of record i: [bag[i], bag[i+1]) limited to the bag table (without its
    // terminal record); generator ranges likewise.
    auto bagRange = [](int from, int to, size_t bagCount) {
        // Both ends are clamped to the last bag index, so b + 1 in genRange stays inside the
        // table; a reversed range becomes empty (from 5, to 3 gives [5, 5)). readTable guarantees
        // at least one record, so last cannot wrap.
        size_t last = bagCount - 1;
        size_t a = std::min<size_t>(size_t(from), last), b = std::min<size_t>(size_t(to), last);
        return std::pair<size_t, size_t>(a, std::max(a, b));
    };
    auto genRange = [](const std::vector<Bag>& bags, size_t b, size_t genCount) {
        size_t last = genCount - 1;
        size_t a = std::min<size_t>(bags[b].genIndex, last);
        size_t e = std::min<size_t>(bags[b + 1].genIndex, last);
        return std::pair<size_t, size_t>(a, std::max(a, e));
    };

    // Resolve instrument zones once: each instrument's (global, local zones).
    struct InstZones {
        ZoneGens global;
        std::vector<ZoneGens> zones;
    };
    std::vector<InstZones> instZones(out.instruments.size());
    for (size_t i = 0; i < out.instruments.size(); ++i) {
        auto [b0, b1] = bagRange(inst[i].bag, inst[i + 1].bag, ibag.size());
        for (size_t b = b0; b < b1; ++b) {
            auto [g0, g1] = genRange(ibag, b, igen.size());
            ZoneGens z = readZone(igen, g0, g1, kGenSampleId);
            if (z.link < 0) {
                // Only the first zone may be global; a later zone without a sample link is
                // dropped.
                if (b == b0) instZones[i].global = z;  // a first zone without a sample is global
                continue;
            }
            if (size_t(z.link) >= out.samples.size()) continue;
            instZones[i].zones.push_back(z);
        }
    }

    const auto defaults = defaultGens();
    // p + 1 < size skips the terminal record, whose bag index only bounds the last preset.
    for (size_t p = 0; p + 1 < phdr.size(); ++p) {
        Sf2Preset preset;
        preset.name = phdr[p].name;
        preset.bank = phdr[p].bank;
        preset.program = phdr[p].program;
        auto [b0, b1] = bagRange(phdr[p].bag, phdr[p + 1].bag, pbag.size());
        // Reset for each preset; with no global zone, nothing is set and ranges stay full.
        ZoneGens presetGlobal;
        for (size_t b = b0; b < b1; ++b) {
            auto [g0, g1] = genRange(pbag, b, pgen.size());
            ZoneGens pz = readZone(pgen, g0, g1, kGenInstrument);
            if (pz.link < 0) {
                if (b == b0) presetGlobal = pz;
                continue;
            }
            if (size_t(pz.link) >= instZones.size()) continue;
            const InstZones& iz = instZones[size_t(pz.link)];
            for (const ZoneGens& z : iz.zones) {
                Sf2Region r;
                r.instrumentIndex = pz.link;
                r.sampleIndex = z.link;
                for (int k = 0; k < kGenCount; ++k) {
                    size_t u = size_t(k);
                    // Instrument values go local, then global, then default; the preset's local or
                    // global value is then added as an offset. For example, instrument coarse tune
                    // 2 with preset coarse tune -1 gives 1.
                    int v = z.set[u] ? z.value[u] : iz.global.set[u] ? iz.global.value[u] : defaults[u];
                    if (!instrumentOnly(k) && k != kGenSampleId && k != kGenInstrument)
                        v += pz.set[u] ? pz.value[u] : presetGlobal.set[u] ? presetGlobal.value[u] : 0;
                    r.gen[u] = v;
                }
                // Ranges: the local zone's range, else the global one; preset and instrument
                // ranges intersect.
                int lo[2], hi[2];
                for (int k = 0; k < 2; ++k) {
                    const ZoneGens& ir = z.hasRange[k] ? z : iz.global;
                    const ZoneGens& pr = pz.hasRange[k] ? pz : presetGlobal;
                    // Intersection: instrument keys 36-60 with preset keys 48-72 give 48-60; if
                    // the result is empty, the region is dropped.
                    lo[k] = std::max(ir.lo[k], pr.lo[k]);
                    hi[k] = std::min(ir.hi[k], pr.hi[k]);
                }
                if (lo[0] > hi[0] || lo[1] > hi[1]) continue;
                r.keyLo = lo[0];
                r.keyHi = hi[0];
                r.velLo = lo[1];
                r.velHi = hi[1];

                const Sf2Sample& s = out.samples[size_t(r.sampleIndex)];
                // Drops ROM-flagged samples, empty ones and any ending past the sample data.
                if ((s.sampleType & 0x8000) != 0 || s.start >= s.end || s.end > out.sampleFrames)
                    continue;
                if (r.gen[kGenOverridingRootKey] < 0 || r.gen[kGenOverridingRootKey] > 127)
                    r.gen[kGenOverridingRootKey] = s.originalPitch;
                // Coarse offsets count 32768 frames each: base 1000, fine -10 and coarse 1 give
                // 33758.
                const int64_t coarse = 32768;
                auto at = [&](uint32_t base, int fine, int coarseGen) {
                    return int64_t(base) + r.gen[size_t(fine)] + coarse * r.gen[size_t(coarseGen)];
                };
                // Start is held inside the data, end in [start, frames], and the loop points
                // inside [start, end] with loopEnd >= loopStart, so no region points outside the
                // sample data or has an inverted loop.
                r.start = clampFrame(at(s.start, kGenStartOffset, kGenStartCoarseOffset), 0,
                                     uint32_t(out.sampleFrames));
                r.end = clampFrame(at(s.end, kGenEndOffset, kGenEndCoarseOffset), r.start,
                                   uint32_t(out.sampleFrames));
                if (r.end <= r.start) continue;
                r.loopStart = clampFrame(at(s.loopStart, kGenLoopStartOffset, kGenLoopStartCoarseOffset),
                                         r.start, r.end);
                r.loopEnd = clampFrame(at(s.loopEnd, kGenLoopEndOffset, kGenLoopEndCoarseOffset),
                                       r.loopStart, r.end);
                preset.regions.push_back(r);
            }
        }
        // A preset is kept even when none of its zones produced a region.
        out.presets.push_back(std::move(preset));
    }
    return true;
}

}  // namespace velkor
