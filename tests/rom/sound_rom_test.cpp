// Parsing of whole containers: round trips through the writer for every version, the
// rejection rules (each leaving the ROM loadable afterwards), neutralised headers and keymap
// entries, damaged wave tables, velocity zones and the built-in container.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rom/builtin_rom.h"
#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"
#include "rom/writer/synthetic_rom.h"

namespace velkor {
namespace {

using Bytes = std::vector<uint8_t>;

// A writer failure fails the calling test with the writer's message, but whatever bytes were
// produced are still returned so the test can go on.
Bytes write(const RomImage& image, int version) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(writeSoundRom(image, version, out, error)) << error;
  return out;
}

// Writes v little-endian, low byte first, so 17 at offset 8 becomes 0x11, 0, 0, 0. at() throws on
// an offset past the end instead of writing beyond the buffer.
void put32(Bytes& b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

// The zones vector always holds exactly zoneCount zones, with every entry set to entry. The
// round-trip test relies on this when it compares zones.size() with zoneCount.
Keymap keymapOf(int zones, int16_t entry = 0) {
  Keymap keymap;
  keymap.name = "Map";
  keymap.zoneCount = zones;
  keymap.zones.assign(static_cast<size_t>(zones), {});
  for (auto& zone : keymap.zones) zone.fill(entry);
  return keymap;
}

// One header, one single-zone keymap, optional banks of a few samples.
RomImage tinyImage(int banks = 0, bool sixteenBit = false) {
  RomImage image;
  // Each bank holds the two samples 160 and -160 at 44100 Hz. Since 160 is 10 × 16, the values
  // survive 12-bit packing unchanged.
  for (int b = 0; b < banks; ++b) image.banks.push_back({{160, -160}, sixteenBit, 44100.0f});
  SampleHeader h;
  // With a bank, end 2 covers both of its samples. With none, end 1 matches the neutral header the
  // parser substitutes.
  h.end = banks > 0 ? 2 : 1;
  image.sampleHeaders = {h};
  image.keymaps = {keymapOf(1)};
  return image;
}

// The source name "test" is what LoadsOnlyOnce later expects sourceName() to report.
bool load(SoundRom& rom, const Bytes& bytes, std::string* rule = nullptr) {
  return rom.parse(bytes.data(), bytes.size(), "test", rule);
}

TEST(SoundRom, RoundTripsEveryVersion) {
  SyntheticRomShape shape = smallRomShape();
  shape.twelveBitBanks = {5001};  // odd: the writer pads one 0
  shape.sixteenBitBanks = {9000};
  RomImage image = makeSyntheticRom(shape);
  // Clearing the low four bits makes bank 0 exactly representable in 12 bits, so versions that
  // pack it as 12-bit must give back the same values.
  for (int16_t& s : image.banks[0].samples) s = static_cast<int16_t>((s >> 4) * 16);  // exact 12-bit
  // This mirrors the zero the writer pads onto the odd 5001-sample bank, so the expected bank has
  // the even length the parser returns.
  image.banks[0].samples.push_back(0);

  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    SoundRom rom;
    ASSERT_TRUE(load(rom, write(image, version)));
    EXPECT_TRUE(rom.isLoaded());
    EXPECT_EQ(rom.version(), version);
    ASSERT_EQ(rom.bankCount(), 2);
    for (int b = 0; b < 2; ++b) {
      std::vector<int16_t> expected = image.banks[static_cast<size_t>(b)].samples;
      if (version == 2)  // every bank packed as 12-bit
        for (int16_t& s : expected) s = static_cast<int16_t>(std::min((s + 8) >> 4, 2047) * 16);
      const auto level0 = rom.bankSamples(0, b);
      EXPECT_TRUE(std::equal(level0.begin(), level0.end(), expected.begin(), expected.end())) << "bank " << b;
      // The lower levels must equal level 0 decimated once and twice, so each level is derived
      // from the level above it.
      const auto half = decimateByTwo(level0), quarter = decimateByTwo(half);
      EXPECT_TRUE(std::ranges::equal(rom.bankSamples(1, b), half));
      EXPECT_TRUE(std::ranges::equal(rom.bankSamples(2, b), quarter));
      EXPECT_EQ(rom.bankRate(b), image.banks[static_cast<size_t>(b)].sampleRate);
    }
    // In version 1, bank 0 reports 16 bits. In version 2, both banks report 12. In versions 3 and
    // 4, each bank keeps the width given in the image.
    EXPECT_EQ(rom.bankBits(0), version == 1 ? 16 : 12);
    EXPECT_EQ(rom.bankBits(1), version == 2 ? 12 : 16);
    ASSERT_EQ(rom.sampleHeaders().size(), image.sampleHeaders.size());
    EXPECT_EQ(std::memcmp(rom.sampleHeaders().data(), image.sampleHeaders.data(),
                          image.sampleHeaders.size() * sizeof(SampleHeader)), 0);
    ASSERT_EQ(rom.keymaps().size(), image.keymaps.size());
    for (size_t i = 0; i < image.keymaps.size(); ++i) {
      const Keymap& got = rom.keymaps()[i];
      EXPECT_EQ(got.name, image.keymaps[i].name);
      EXPECT_EQ(got.zoneCount, version == 4 ? image.keymaps[i].zoneCount : 1);  // older versions: one zone
      ASSERT_EQ(got.zones.size(), static_cast<size_t>(got.zoneCount));
      for (size_t z = 0; z < got.zones.size(); ++z) EXPECT_EQ(got.zones[z], image.keymaps[i].zones[z]);
    }
    ASSERT_EQ(rom.waves().size(), image.waves.size());
    for (size_t i = 0; i < image.waves.size(); ++i) {
      EXPECT_EQ(rom.waves()[i].name, image.waves[i].name);
      EXPECT_EQ(rom.waves()[i].amplitudes, image.waves[i].amplitudes);
      EXPECT_EQ(rom.waves()[i].phases, image.waves[i].phases);
    }
    EXPECT_EQ(rom.skippedCount(), image.skipped.size());
    // Bank index 2 is past the two banks and level 3 is past the stored levels; both give an empty
    // span rather than failing.
    EXPECT_TRUE(rom.bankSamples(0, 2).empty());
    EXPECT_TRUE(rom.bankSamples(3, 0).empty());
  }
}

TEST(SoundRom, RatesWithoutRateTableStayAtDefault) {
  RomImage image = tinyImage(1);
  image.writeRateTable = false;
  SoundRom rom;
  ASSERT_TRUE(load(rom, write(image, 2)));
  // With no rate table in the container, every bank keeps the 30075 Hz default rather than the
  // image's 44100.
  EXPECT_EQ(rom.bankRate(0), 30075.0f);
}

TEST(SoundRom, PackedTwelveBitGroupsAreSignExtended) {
  Bytes bytes = write(tinyImage(1), 2);  // version 2: sampleCount at 12, the 3 packed bytes at 16
  bytes[16] = 0xFF;
  bytes[17] = 0x0F;
  bytes[18] = 0x80;
  SoundRom rom;
  ASSERT_TRUE(load(rom, bytes));
  // Both packed values have their top bit set and must sign-extend before scaling by 16: -16 is -1
  // × 16, and -32768 is -2048 × 16, the most negative 12-bit value.
  EXPECT_TRUE(std::ranges::equal(rom.bankSamples(0, 0), std::vector<int16_t>{-16, -32768}));
}

// One way to damage a fresh container. The fields give the version and bank count to write, the
// edit to apply and a word the rejection message must contain.
struct RejectCase {
  const char* what;
  int version;
  int banks;
  std::function<void(Bytes&)> damage;
  const char* rule;  // a word the rejection message must contain
};

TEST(SoundRom, RejectsBrokenContainersAndStaysLoadable) {
  // Offsets for zero banks, version 4: header count at 12, keymap count at 32, the keymap's zone
  // count at 60, the skipped count at 320.
  const RejectCase cases[] = {
      {"shorter than the header", 4, 0, [](Bytes& b) { b.resize(11); }, "12-byte"},
      {"magic QZD5", 4, 0, [](Bytes& b) { b[3] = '5'; }, "magic"},
      {"magic QZD0", 4, 0, [](Bytes& b) { b[3] = '0'; }, "magic"},
      {"magic XZD4", 4, 0, [](Bytes& b) { b[0] = 'X'; }, "magic"},
      {"bank count 17", 4, 0, [](Bytes& b) { put32(b, 8, 17); }, "bank count"},
      {"odd sample count", 1, 1, [](Bytes& b) { put32(b, 12, 3); }, "odd"},
      {"sample count above the limit", 1, 1, [](Bytes& b) { put32(b, 12, 0x800002); }, "8388608"},
      {"16-bit samples beyond the end", 1, 1, [](Bytes& b) { put32(b, 12, 1000); }, "fit"},
      {"bank record cut short", 4, 1, [](Bytes& b) { b.resize(18); }, "short"},
      {"code length beyond the end", 4, 1, [](Bytes& b) { put32(b, 24, 1000000); }, "fit"},
      {"header count missing", 4, 0, [](Bytes& b) { b.resize(12); }, "header count"},
      {"100000 sample headers", 4, 0, [](Bytes& b) { put32(b, 12, 100000); }, "99999"},
      {"headers beyond the end", 4, 0, [](Bytes& b) { put32(b, 12, 30); }, "fit"},
      {"keymap count missing", 4, 0, [](Bytes& b) { b.resize(32); }, "keymap count"},
      {"10000 keymaps", 4, 0, [](Bytes& b) { put32(b, 32, 10000); }, "9999"},
      {"keymap cut short", 4, 0, [](Bytes& b) { b.resize(300); }, "keymap"},
      {"zone count 0", 4, 0, [](Bytes& b) { put32(b, 60, 0); }, "zone count"},
      {"zone count 6", 4, 0, [](Bytes& b) { put32(b, 60, 6); }, "zone count"},
      {"zone count 2 with one zone stored", 4, 0, [](Bytes& b) { put32(b, 60, 2); }, "keymap"},
      {"skipped count missing", 4, 0, [](Bytes& b) { b.resize(320); }, "skipped"},
      {"skipped records beyond the end", 4, 0, [](Bytes& b) { put32(b, 320, 1); }, "skipped"},
  };
  // After each rejection, this valid container is parsed into the same SoundRom, showing that a
  // failed parse leaves the object able to load.
  const Bytes valid = write(tinyImage(1), 4);
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from its own fresh container, so no damage carries over from one case to
    // the next.
    Bytes bytes = write(tinyImage(c.banks), c.version);
    c.damage(bytes);
    SoundRom rom;
    std::string rule;
    EXPECT_FALSE(load(rom, bytes, &rule));
    EXPECT_NE(rule.find(c.rule), std::string::npos) << rule;
    // A rejected parse must leave no partly filled state: it is not loaded and has no headers or
    // keymaps.
    EXPECT_FALSE(rom.isLoaded());
    EXPECT_TRUE(rom.sampleHeaders().empty());
    EXPECT_TRUE(rom.keymaps().empty());
    EXPECT_TRUE(load(rom, valid));
    EXPECT_EQ(rom.sampleHeaders().size(), 1u);
  }

  // The writer accepts these images, but the parser rejects a container with zero sample headers
  // or zero keymaps, with a message containing "no ".
  RomImage noHeaders = tinyImage(), noKeymaps = tinyImage();
  noHeaders.sampleHeaders.clear();
  noKeymaps.keymaps.clear();
  for (const RomImage* image : {&noHeaders, &noKeymaps}) {
    SoundRom rom;
    std::string rule;
    EXPECT_FALSE(load(rom, write(*image, 4), &rule));
    EXPECT_NE(rule.find("no "), std::string::npos) << rule;
    EXPECT_FALSE(rom.isLoaded());
  }
  SoundRom rom;
  // A null pointer with size 0 is rejected outright.
  EXPECT_FALSE(rom.parse(nullptr, 0, "nothing"));
}

TEST(SoundRom, InvalidHeadersAreNeutralised) {
  RomImage image;
  image.banks.push_back({std::vector<int16_t>(100, 16), true, 44100.0f});
  auto header = [](uint8_t bank, uint32_t start, uint32_t end) {
    SampleHeader h;
    h.bank = bank;
    h.loops = 1;
    h.rootCents = -250;
    h.start = start;
    h.loopStart = start + 1;
    h.end = end;
    return h;
  };
  // The bank has 100 samples, so only the first header is valid. The others name bank 1, which
  // does not exist, end past the last sample (101), are empty (50 to 50) or run backwards (60 to
  // 40).
  image.sampleHeaders = {header(0, 10, 100), header(1, 0, 10), header(0, 0, 101), header(0, 50, 50), header(0, 60, 40)};
  image.keymaps = {keymapOf(1)};
  SoundRom rom;
  ASSERT_TRUE(load(rom, write(image, 3)));
  const auto& headers = rom.sampleHeaders();
  // The valid header must come through byte for byte, so neutralising touches only the headers
  // that fail.
  EXPECT_EQ(std::memcmp(&headers[0], &image.sampleHeaders[0], sizeof(SampleHeader)), 0);
  for (size_t i = 1; i < headers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(headers[i].bank, 0);
    EXPECT_EQ(headers[i].loops, 0);
    EXPECT_EQ(headers[i].start, 0u);
    EXPECT_EQ(headers[i].loopStart, 0u);
    EXPECT_EQ(headers[i].end, 1u);
    // Neutralising resets bank, loop flag and the positions to the one-sample header, but it
    // leaves rootCents as stored.
    EXPECT_EQ(headers[i].rootCents, -250);
  }

  // No banks at all: the container loads and its one header becomes the neutral one.
  RomImage empty = tinyImage(0);
  // With no banks, even an end of 500 cannot fit, so the only header becomes the neutral one and
  // the container still loads.
  empty.sampleHeaders[0].end = 500;
  SoundRom bankless;
  ASSERT_TRUE(load(bankless, write(empty, 4)));
  EXPECT_EQ(bankless.bankCount(), 0);
  EXPECT_EQ(bankless.sampleHeaders()[0].end, 1u);
  EXPECT_TRUE(bankless.bankSamples(0, 0).empty());
}

TEST(SoundRom, KeymapEntriesOutsideTheHeadersBecomeZero) {
  RomImage image = tinyImage(1);
  // With 4427 headers the valid indices run from 0 to 4426. So -5, 4427 and -32768 are outside,
  // while 4426 and the fill value 7 are kept.
  image.sampleHeaders.assign(4427, image.sampleHeaders[0]);
  image.keymaps = {keymapOf(2, 7)};
  for (auto& zone : image.keymaps[0].zones) {
    zone[0] = -5;
    zone[1] = 4427;
    zone[2] = 4426;
    zone[127] = -32768;
  }
  SoundRom rom;
  ASSERT_TRUE(load(rom, write(image, 4)));
  for (const auto& zone : rom.keymaps()[0].zones) {
    EXPECT_EQ(zone[0], 0);
    EXPECT_EQ(zone[1], 0);
    EXPECT_EQ(zone[2], 4426);
    EXPECT_EQ(zone[3], 7);
    EXPECT_EQ(zone[127], 0);
  }
}

TEST(SoundRom, KeymapNamesStopAtFifteenCharacters) {
  Bytes bytes = write(tinyImage(), 4);
  // The 16-byte name field has no terminator, so the parser must stop on its own at 15 characters.
  std::memset(&bytes[36], 'A', 16);  // the keymap's name field, no NUL at all
  SoundRom rom;
  ASSERT_TRUE(load(rom, bytes));
  EXPECT_EQ(rom.keymaps()[0].name, std::string(15, 'A'));
}

TEST(SoundRom, DamagedWaveTableOnlyEmptiesTheWaves) {
  RomImage image = tinyImage(1);
  for (int i = 0; i < 2; ++i)
    image.waves.push_back({"W" + std::to_string(i), {1.0f, 0.5f, 0.25f, 0.125f}, {0.1f, 0.2f, 0.3f, 0.4f}});
  const Bytes good = write(image, 4);
  const size_t cyc = static_cast<size_t>(std::search(good.begin(), good.end(), "CYC1", "CYC1" + 4) - good.begin());
  // The 8 covers the tag and the wave count, and the 16 is wave 0's name. The 4 is its harmonic
  // count, and the 32 holds four 4-byte amplitudes and four 4-byte phases.
  const size_t wave1 = cyc + 8 + 16 + 4 + 32;  // after the tag, the count and wave 0
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    size_t waves;
  };
  const Case cases[] = {
      {"intact", [](Bytes&) {}, 2},
      {"harmonic count 4097", [&](Bytes& b) { put32(b, wave1 + 16, 4097); }, 0},
      {"wave count 1000", [&](Bytes& b) { put32(b, cyc + 4, 1000); }, 0},
      {"second name cut", [&](Bytes& b) { b.resize(wave1 + 10); }, 0},
      {"tag without count", [&](Bytes& b) { b.resize(cyc + 6); }, 0},
      {"phases cut short", [&](Bytes& b) { b.resize(wave1 + 20 + 16 + 8); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.damage(bytes);
    SoundRom rom;
    ASSERT_TRUE(load(rom, bytes));
    ASSERT_EQ(rom.waves().size(), c.waves);
  }
  Bytes cut = good;
  cut.resize(wave1 + 20 + 16 + 8);
  SoundRom rom;
  ASSERT_TRUE(load(rom, cut));
  EXPECT_EQ(rom.waves()[1].amplitudes, image.waves[1].amplitudes);
  // The two phases present are kept, and the two that were cut off read as 0.
  EXPECT_EQ(rom.waves()[1].phases, (std::vector<float>{0.1f, 0.2f, 0.0f, 0.0f}));
}

TEST(SoundRom, LoadsOnlyOnce) {
  SoundRom rom;
  ASSERT_TRUE(load(rom, write(tinyImage(1), 4)));
  RomImage other = tinyImage(2);
  other.sampleHeaders.resize(3);
  // Once loaded, parse returns true without reading even a 1-byte buffer, and the name, banks and
  // headers from the first load stay in place.
  EXPECT_TRUE(rom.parse(write(other, 4).data(), 1, "other"));  // not even read
  EXPECT_EQ(rom.sourceName(), "test");
  EXPECT_EQ(rom.bankCount(), 1);
  EXPECT_EQ(rom.sampleHeaders().size(), 1u);
}

TEST(SoundRom, ZoneChoiceAtTheThresholds) {
  const struct {
    int zones, velocity, zone;
  } cases[] = {
      {1, 1, 0},   {1, 127, 0},  {2, 90, 0},  {2, 89, 1},   {3, 100, 0}, {3, 99, 1},  {3, 64, 1},
      {3, 63, 2},  {3, 0, 2},    {4, 108, 0}, {4, 84, 1},   {4, 83, 2},  {4, 55, 3},  {5, 112, 0},
      {5, 111, 1}, {5, 72, 2},   {5, 48, 3},  {5, 47, 4},   {5, 1, 4},
  };
  // Thresholds traced from the cases: with 3 zones, velocity 100 and above gives zone 0, 64 to 99
  // gives zone 1, and below 64, including 0, gives zone 2. One zone always gives zone 0.
  for (const auto& c : cases)
    EXPECT_EQ(SoundRom::zoneMap(keymapOf(c.zones), c.velocity), c.zone) << c.zones << " zones, velocity " << c.velocity;
}

TEST(SoundRom, BuiltInContainerLoads) {
  const auto bytes = builtInRomData();
  ASSERT_GE(bytes.size(), 12u);
  // The built-in data begins with the version-4 magic, so it goes through the same parser as a
  // file.
  EXPECT_EQ(std::memcmp(bytes.data(), "QZD4", 4), 0);
  SoundRom rom;
  ASSERT_TRUE(rom.loadBuiltIn());
  EXPECT_EQ(rom.sourceName(), "(built-in)");
  EXPECT_GT(rom.bankCount(), 0);
  EXPECT_FALSE(rom.keymaps().empty());
  EXPECT_FALSE(rom.waves().empty());

  EXPECT_EQ(&SoundRom::instance(), &SoundRom::instance());
  // instance() returns one shared object, and loadBuiltIn on it returns true whether or not it was
  // already loaded.
  EXPECT_TRUE(SoundRom::instance().loadBuiltIn());
  EXPECT_TRUE(SoundRom::instance().isLoaded());
}

}  // namespace
}  // namespace velkor
