// The version-4 decoder against hand-made streams that pin the format's corner cases, against
// a bit-by-bit reference decoder on arbitrary bytes, and in round trips through the encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "rom/predictive_code.h"
#include "rom/writer/rom_writer.h"

namespace velkor {
namespace {

uint32_t zz(int32_t e) { return (static_cast<uint32_t>(e) << 1) ^ static_cast<uint32_t>(e >> 31); }

void blockHeader(BitWriter& w, int order, int k) {
  w.put(static_cast<uint32_t>(order), 2);
  w.put(static_cast<uint32_t>(k), 5);
}
// A residual coded with parameter k (no escape).
void residual(BitWriter& w, int32_t e, int k) {
  const uint32_t u = zz(e);
  for (uint32_t i = 0; i < (u >> k); ++i) w.putBit(1);
  w.putBit(0);
  w.put(u, k);
}
void escaped(BitWriter& w, uint32_t raw24) {
  w.put(0xFFFFFF, 24);
  w.put(raw24, 24);
}

std::vector<int16_t> decode(const std::vector<uint8_t>& code, size_t count, bool sixteenBit) {
  std::vector<int16_t> out(count, 12345);
  // The code sits in a buffer of exactly its size, so the sanitizer sees any read past it.
  std::vector<uint8_t> exact(code);
  decodePredictive(exact.data(), exact.size(), sixteenBit, out.data(), count);
  return out;
}

// The decoder as the format describes it, one bit at a time.
std::vector<int16_t> referenceDecode(const std::vector<uint8_t>& code, size_t count, bool sixteenBit) {
  size_t pos = 0;
  const size_t total = code.size() * 8;
  auto read = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n && pos < total; ++i, ++pos) v = v << 1 | ((code[pos / 8] >> (7 - pos % 8)) & 1u);
    return v;
  };
  std::vector<int16_t> out;
  int64_t s1 = 0, s2 = 0, s3 = 0;
  while (out.size() < count) {
    const uint32_t header = read(7);
    const int order = static_cast<int>(header >> 5), k = static_cast<int>(header & 31);
    const size_t n = std::min<size_t>(count - out.size(), 4096);
    if (k == 31) {
      out.insert(out.end(), n, 0);
      s1 = s2 = s3 = 0;
      continue;
    }
    for (size_t i = 0; i < n; ++i) {
      uint32_t q = 0;
      bool escape = false;
      while (pos < total) {
        if (read(1) == 0) break;
        if (++q == 24) {
          escape = true;
          break;
        }
      }
      q = escape ? read(24) : (q << k) | read(k);
      const int32_t e = static_cast<int32_t>((q >> 1) ^ (0u - (q & 1u)));
      const int64_t prediction = order == 0 ? 0 : order == 1 ? s1 : order == 2 ? 2 * s1 - s2 : 3 * s1 - 3 * s2 + s3;
      const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(e + prediction));  // 32-bit wrap
      out.push_back(static_cast<int16_t>(std::clamp<int64_t>(sixteenBit ? int64_t{v} : int64_t{v} * 16, -32768, 32767)));
      s3 = s2;
      s2 = s1;
      s1 = v;
    }
  }
  return out;
}

TEST(PredictiveCode, SilentBlockGivesZerosAndResetsHistory) {
  BitWriter w;
  blockHeader(w, 0, 0);
  for (int i = 0; i < 4096; ++i) residual(w, 3, 0);
  blockHeader(w, 2, 31);  // silent, whatever the order
  blockHeader(w, 1, 0);
  residual(w, 5, 0);  // order 1 after a reset: the residual itself
  residual(w, -2, 0);
  blockHeader(w, 0, 31);  // a silent final block covers only what remains
  const auto out = decode(w.finish(), 4096 + 4096 + 4096 + 10, true);
  EXPECT_EQ(out[4095], 3);
  EXPECT_TRUE(std::all_of(out.begin() + 4096, out.begin() + 8192, [](int16_t s) { return s == 0; }));
  EXPECT_EQ(out[8192], 5);
  EXPECT_EQ(out[8193], 3);
  EXPECT_TRUE(std::all_of(out.begin() + 12288, out.end(), [](int16_t s) { return s == 0; }));
}

TEST(PredictiveCode, EscapeCarriesTheResidualAndHistoryKeepsUnlimitedValues) {
  for (int k : {0, 7, 30}) {
    BitWriter w;
    blockHeader(w, 1, k);
    escaped(w, zz(40000));   // 40000: above the 16-bit range
    escaped(w, zz(-10000));  // 30000 only if the history held 40000, not 32767
    escaped(w, zz(-51));
    const auto out = decode(w.finish(), 3, true);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 30000, 29949})) << "k = " << k;
  }
}

TEST(PredictiveCode, TwelveBitValuesAreScaledAndLimited) {
  BitWriter w;
  blockHeader(w, 0, 11);
  for (int32_t v : {2047, -2048, 1, -1}) residual(w, v, 11);
  escaped(w, zz(2048));
  escaped(w, zz(-3000));
  EXPECT_EQ(decode(w.finish(), 6, false), (std::vector<int16_t>{32752, -32768, 16, -16, 32767, -32768}));
}

TEST(PredictiveCode, CodeEndingEarlyDecodesFromTheBitsThatAreThere) {
  {  // After the last bit every read gives 0: order 1 holds the last value to the block's end,
     // and the next block's header reads as order 0, k 0, which gives zeros.
    BitWriter w;
    blockHeader(w, 1, 0);
    residual(w, 5, 0);
    const auto out = decode(w.finish(), 9000, true);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 4096, [](int16_t s) { return s == 5; }));
    EXPECT_TRUE(std::all_of(out.begin() + 4096, out.end(), [](int16_t s) { return s == 0; }));
  }
  {  // A 12-bit read with 8 bits left returns those 8 bits as the low part: 0xAB.
    BitWriter w;
    blockHeader(w, 0, 12);
    w.putBit(0);
    w.put(0xAB, 8);
    const auto out = decode(w.finish(), 4, true);
    EXPECT_EQ(out, (std::vector<int16_t>{-86, 0, 0, 0}));  // zig-zag of 171 is −86
  }
  EXPECT_EQ(decode({}, 4, true), (std::vector<int16_t>{0, 0, 0, 0}));
}

TEST(PredictiveCode, MatchesBitByBitReferenceOnArbitraryBytes) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 400; ++trial) {
    // Long codes reach the buffered block path (a block needs up to 27 kB of code ahead).
    std::vector<uint8_t> code(trial % 4 == 0 ? random() % 60000 : random() % 400);
    // Mostly-ones bytes exercise escapes and long unary runs; plain bytes the rest.
    const bool dense = trial % 3 == 0;
    for (auto& b : code) b = static_cast<uint8_t>(dense ? (random() | random() | random()) : random());
    const size_t count = (random() % 20000) & ~size_t{1};
    const bool sixteenBit = trial % 2 == 0;
    ASSERT_EQ(decode(code, count, sixteenBit), referenceDecode(code, count, sixteenBit)) << "trial " << trial;
  }
}

TEST(PredictiveCode, EncoderRoundTripsEveryKindOfSignal) {
  std::mt19937 random(3);
  std::vector<int32_t> values;
  auto add = [&](size_t n, auto f) {
    for (size_t i = 0; i < n; ++i) values.push_back(f(i));
  };
  add(5000, [&](size_t i) { return static_cast<int32_t>(20000 * std::sin(i * 0.01)); });
  add(8192, [](size_t) { return 0; });  // silent blocks
  add(4096, [&](size_t) { return static_cast<int32_t>(random() % 65536) - 32768; });  // full-range noise
  add(4096, [&](size_t i) { return i % 500 == 0 ? 32767 : (i % 500 == 1 ? -32768 : 3); });  // spikes: escapes
  add(3, [](size_t i) { return static_cast<int32_t>(i) - 1; });  // a short last block
  const std::vector<uint8_t> code = encodePredictive(values);
  const auto out = decode(code, values.size(), true);
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(out[i], values[i]) << "sample " << i;
}

TEST(PredictiveCode, EncoderPicksTheCheapestOrderAndSilentBlocks) {
  // A ramp 0, 3, 6 …: order 2 leaves one nonzero residual (3 at sample 1, zig-zag 6: seven bits
  // at k = 0), so the block costs 7 + 4095 + 7 = 4109 bits, 514 bytes.
  std::vector<int32_t> ramp(4096);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int32_t>(3 * i);
  const auto code = encodePredictive(ramp);
  EXPECT_EQ(code.size(), 514u);
  EXPECT_EQ(code[0] >> 1, 0x40);  // header: order 2, k 0
  EXPECT_EQ(decode(code, ramp.size(), true), std::vector<int16_t>(ramp.begin(), ramp.end()));

  EXPECT_EQ(encodePredictive(std::vector<int32_t>(8192, 0)).size(), 2u);  // two 7-bit silent headers
}

}  // namespace
}  // namespace velkor
