/*
 * Turns the factory instrument table's text into a FactorySources. Each non-blank line not
 * starting with '#' is split on tabs and handed, by its first field, to the melodic, kit or wave
 * row parser, which checks the field count and ranges and appends one entry. The first row that
 * fails stops the parse and reports its line number. A table with no melodic or no wave rows also
 * fails, while kits may be absent.
 */
#include "tools/rombuild/factory_sources.h"

#include <charconv>
#include <sstream>

namespace velkor {
namespace {

// Always yields at least one field: "a\t\tb" gives three fields with an empty middle one, and a
// trailing tab gives an empty last field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// The whole field must be digits that from_chars accepts, so "", "12 " and "+5" all fail; out may
// already hold an out-of-range value such as 200 when false is returned.
bool toInt(const std::string& s, int lo, int hi, int& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && out >= lo && out <= hi;
}

bool validName(const std::string& s) { return !s.empty() && s.size() <= 15; }

bool parseMelodic(const std::vector<std::string>& f, FactorySources& out) {
    MelodicSource m;
    if (f.size() != 8 || !toInt(f[1], 0, 128, m.bank) || !toInt(f[2], 0, 127, m.program) ||
        !validName(f[3]) || f[4].empty() || !toInt(f[6], 1, 5, m.zones))
        return false;
    if ((f[5] != "pitched" && f[5] != "unpitched") || (f[7] != "full" && f[7] != "fit")) return false;
    m.fullBand = f[7] == "full";
    m.name = f[3];
    m.family = f[4];
    m.kind = f[5] == "pitched" ? KeymapKind::kPitched : KeymapKind::kUnpitched;
    out.melodic.push_back(m);
    return true;
}

bool parseKit(const std::vector<std::string>& f, FactorySources& out) {
    KitSource k;
    int bank = 0;
    if (f.size() != 4 || !toInt(f[1], 128, 128, bank) || !toInt(f[2], 0, 127, k.program) || !validName(f[3]))
        return false;
    k.name = f[3];
    out.kits.push_back(k);
    return true;
}

// Keys such as "48,60,72" give three entries; an empty list or an item outside 0–127 rejects the
// row.
bool parseWave(const std::vector<std::string>& f, FactorySources& out) {
    WaveSource w;
    if (f.size() != 5 || !toInt(f[1], 0, 128, w.bank) || !toInt(f[2], 0, 127, w.program) || f[3].empty() ||
        f[3].size() > 12)
        return false;
    w.name = f[3];
    std::stringstream keys(f[4]);
    for (std::string k; std::getline(keys, k, ',');) {
        int key = 0;
        if (!toInt(k, 0, 127, key)) return false;
        w.keys.push_back(key);
    }
    if (w.keys.empty()) return false;
    out.waves.push_back(w);
    return true;
}

}  // namespace

bool parseFactorySources(const std::string& text, FactorySources& out, std::string& error) {
    out = FactorySources{};
    std::stringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = splitTabs(line);
        bool ok = f[0] == "melodic" ? parseMelodic(f, out)
                  : f[0] == "kit"   ? parseKit(f, out)
                  : f[0] == "wave"  ? parseWave(f, out)
                                    : false;
        if (!ok) {
            error = "line " + std::to_string(number) + ": malformed " + f[0] + " row";
            return false;
        }
    }
    if (out.melodic.empty() || out.waves.empty()) {
        error = "no melodic or wave rows";
        return false;
    }
    return true;
}

}  // namespace velkor
