// Text form of the factory keymap list.
#include "tools/rombuild/keymap_list.h"

#include <cstdlib>
#include <sstream>

namespace velkor {
namespace {

// n separators give n+1 parts, and empty input gives one empty part, so text ending in a newline
// yields a last empty line, which the parser skips.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Keys as ranges: "0-127", "27-59,61", or "-" for none.
std::string formatKeys(const std::array<bool, 128>& keys) {
    std::string s;
    for (int k = 0; k < 128;) {
        if (!keys[size_t(k)]) {
            ++k;
            continue;
        }
        // Extends a run while the next key is covered: keys 27 to 59 plus 61 print as "27-59,61",
        // and a lone key prints without a dash.
        int e = k;
        while (e + 1 < 128 && keys[size_t(e + 1)]) ++e;
        if (!s.empty()) s += ',';
        s += std::to_string(k);
        if (e > k) {
            s += '-';
            s += std::to_string(e);
        }
        k = e + 1;
    }
    return s.empty() ? "-" : s;
}

// strtol must consume the whole field, but it still accepts leading spaces and a sign, so " 5" and
// "+5" pass.
bool parseInt(const std::string& s, int lo, int hi, int& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    long x = std::strtol(s.c_str(), &end, 10);
    if (*end != 0 || x < lo || x > hi) return false;
    v = int(x);
    return true;
}

// Inverse of formatKeys: "-" clears all keys, items may overlap, and "5-3" or "-5" (empty left
// side) reject the field.
bool parseKeys(const std::string& s, std::array<bool, 128>& keys) {
    keys.fill(false);
    if (s == "-") return true;
    for (const std::string& part : split(s, ',')) {
        auto dash = part.find('-');
        int a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!parseInt(part, 0, 127, a)) return false;
            b = a;
        } else if (!parseInt(part.substr(0, dash), 0, 127, a) ||
                   !parseInt(part.substr(dash + 1), 0, 127, b) || b < a) {
            return false;
        }
        for (int k = a; k <= b; ++k) keys[size_t(k)] = true;
    }
    return true;
}

}  // namespace

const std::vector<std::string>& keymapFamilies() {
    static const std::vector<std::string> families = {
        "piano", "e-piano", "organ",  "guitar", "bass",   "strings",    "ensemble", "brass",
        "reed",  "pipe",    "synth",  "pad",    "effect", "ethnic",     "percussion", "drum kit"};
    return families;
}

const char* keymapKindName(KeymapKind kind) {
    switch (kind) {
        case KeymapKind::kPitched: return "pitched";
        case KeymapKind::kUnpitched: return "unpitched";
        case KeymapKind::kDrumKit: return "drumkit";
    }
    // Reached only for a value outside the three enumerators.
    return "pitched";
}

std::string formatKeymapList(const std::vector<KeymapListEntry>& list) {
    std::ostringstream o;
    // The second header line names the nine columns that parseKeymapList expects.
    o << "# Keymaps of the factory sound ROM, written by velkor-rombuild from FluidR3_GM.sf2.\n"
         "# index\tname\tfamily\tkind\tzones\trefkey\tkeys\tgm\tsource\n";
    for (const KeymapListEntry& e : list) {
        std::string gm;
        // GM programs are joined by commas, with "-" when there are none, which matches the
        // parser.
        for (int p : e.gmPrograms) {
            if (!gm.empty()) gm += ',';
            gm += std::to_string(p);
        }
        o << e.index << '\t' << e.name << '\t' << e.family << '\t' << keymapKindName(e.kind) << '\t'
          << e.zoneCount << '\t' << e.referenceKey << '\t' << formatKeys(e.covered) << '\t'
          << (gm.empty() ? "-" : gm) << '\t' << e.source << '\n';
    }
    return o.str();
}

// Checks nine fields: an index of 0–9999, a name of 1–15 characters, 1–5 zones, a reference key of
// 0–127, parseable keys, one of the three kind names and GM programs of 0–127. Family and source
// are taken as they stand.
bool parseKeymapList(const std::string& text, std::vector<KeymapListEntry>& out, std::string& error) {
    out.clear();
    int lineNo = 0;
    for (const std::string& line : split(text, '\n')) {
        // Line numbers count every line from 1, comments and blanks included.
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        auto f = split(line, '\t');
        KeymapListEntry e;
        bool ok = f.size() == 9 && parseInt(f[0], 0, 9999, e.index) && !f[1].empty() &&
                  f[1].size() <= 15 && parseInt(f[4], 1, 5, e.zoneCount) &&
                  parseInt(f[5], 0, 127, e.referenceKey) && parseKeys(f[6], e.covered);
        if (ok) {
            e.name = f[1];
            e.family = f[2];
            if (f[3] == "pitched") e.kind = KeymapKind::kPitched;
            else if (f[3] == "unpitched") e.kind = KeymapKind::kUnpitched;
            else if (f[3] == "drumkit") e.kind = KeymapKind::kDrumKit;
            else ok = false;
        }
        if (ok && f[7] != "-") {
            for (const std::string& p : split(f[7], ',')) {
                int v = 0;
                if (!parseInt(p, 0, 127, v)) ok = false;
                e.gmPrograms.push_back(v);
            }
        }
        // The first bad line ends the parse; out keeps the entries read before it.
        if (!ok) {
            error = "bad keymap list line " + std::to_string(lineNo);
            return false;
        }
        e.source = f[8];
        out.push_back(std::move(e));
    }
    return true;
}

}  // namespace velkor
