// The bit stream is read most-significant bit first, in three ways by distance to the end:
// a block whose longest possible code (54 bits a sample) ends well before the end is decoded
// from a 64-bit register buffer topped up before each sample; otherwise, while eight whole
// bytes remain, each sample is decoded from a 64-bit window loaded at its position; in the last
// bytes a bit-by-bit reader takes over so that reads past the end return no bits.
#include "rom/predictive_code.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velkor {
namespace {

uint64_t load64be(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// Longest code word: 23 ones, the 0 and 30 low bits (the escape takes 48).
constexpr uint64_t kMaxCodeWordBits = 54;

struct BitCursor {
  const uint8_t* code;
  uint64_t pos;        // next bit
  uint64_t totalBits;  // codeLength · 8
  uint64_t fastLimit;  // windows may be loaded while pos ≤ fastLimit
  bool hasFast;

  // 64 bits from the current position, left-aligned; the lowest (pos & 7) bits are zero.
  uint64_t window() const {
    uint64_t w;
    std::memcpy(&w, code + (pos >> 3), 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w << (pos & 7);
  }
  bool fast() const { return hasFast && pos <= fastLimit; }

  uint32_t bitAt(uint64_t p) const { return (code[p >> 3] >> (7 - (p & 7))) & 1u; }

  // Reads up to n bits (n ≤ 32); near the end returns only the bits that are there.
  uint32_t read(int n) {
    uint32_t value = 0;
    for (int i = 0; i < n && pos < totalBits; ++i) value = (value << 1) | bitAt(pos++);
    return value;
  }

  // The zig-zag code word of one residual, bit by bit (used near the end of the code).
  uint32_t slowCodeWord(int k) {
    uint32_t ones = 0;
    while (pos < totalBits) {
      if (bitAt(pos++) == 0) break;
      if (++ones == kPredictiveEscapeOnes) return read(24);
    }
    return (ones << k) | read(k);
  }

  // The same from one window: no branch on the data, the escape chosen by a select.
  uint32_t fastCodeWord(int k) {
    const uint64_t w = window();
    const uint32_t ones = static_cast<uint32_t>(std::countl_one(w));
    const uint32_t unary = std::min<uint32_t>(ones, kPredictiveEscapeOnes - 1);
    // (x >> (63 − k)) >> 1 takes the top k bits and gives 0 for k = 0 without a 64-bit shift.
    const uint32_t low = static_cast<uint32_t>(((w << (unary + 1)) >> (63 - k)) >> 1);
    const uint32_t raw = static_cast<uint32_t>((w << kPredictiveEscapeOnes) >> 40);
    const bool escape = ones >= kPredictiveEscapeOnes;
    pos += escape ? 2 * kPredictiveEscapeOnes : unary + 1 + static_cast<uint32_t>(k);
    return escape ? raw : (unary << k) | low;
  }
};

struct History {
  uint32_t s1 = 0, s2 = 0, s3 = 0;  // two's-complement values; the arithmetic wraps at 32 bits
};

// One sample from its code word: the zig-zag residual plus the order's prediction from the
// history (wrapping 32-bit arithmetic), scaled to 16 bits and clamped; the history shifts on.
template <int Order, bool SixteenBit>
inline int16_t reconstruct(uint32_t q, uint32_t& s1, uint32_t& s2, uint32_t& s3) {
  const uint32_t residual = (q >> 1) ^ (0u - (q & 1u));
  uint32_t prediction = 0;
  if constexpr (Order == 1) prediction = s1;
  if constexpr (Order == 2) prediction = 2 * s1 - s2;
  if constexpr (Order == 3) prediction = 3 * s1 - 3 * s2 + s3;
  const uint32_t v = residual + prediction;
  const int64_t scaled = SixteenBit ? int64_t{static_cast<int32_t>(v)}
                                    : int64_t{static_cast<int32_t>(v)} * 16;
  s3 = s2;
  s2 = s1;
  s1 = v;
  return static_cast<int16_t>(std::clamp<int64_t>(scaled, -32768, 32767));
}

template <int Order, bool SixteenBit>
void decodeBlock(BitCursor& bits, History& history, int k, int16_t* out, size_t n) {
  uint32_t s1 = history.s1, s2 = history.s2, s3 = history.s3;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = bits.fast() ? bits.fastCodeWord(k) : bits.slowCodeWord(k);
    out[i] = reconstruct<Order, SixteenBit>(q, s1, s2, s3);
  }
  history.s1 = s1;
  history.s2 = s2;
  history.s3 = s3;
}

// A whole block from a 64-bit register buffer topped up before every sample, for blocks whose
// longest possible code ends well before the end of the code (no end checks inside).
template <int Order, bool SixteenBit>
void decodeBlockBuffered(BitCursor& bits, History& history, int k, int16_t* out, size_t n) {
  const uint8_t* ptr = bits.code + (bits.pos >> 3);
  uint64_t buffer = load64be(ptr) << (bits.pos & 7);
  uint64_t count = 56 - (bits.pos & 7);
  ptr += 7;
  uint32_t s1 = history.s1, s2 = history.s2, s3 = history.s3;
  const int lowShift = 63 - k;
  for (size_t i = 0; i < n; ++i) {
    // Top up to 56–63 bits: the bytes that fit whole are added, the pointer steps over them.
    buffer |= load64be(ptr) >> count;
    ptr += (63 - count) >> 3;
    count |= 56;
    // The forced 0 at the bottom keeps the count defined when all 64 bits are ones.
    const uint32_t ones = static_cast<uint32_t>(std::countl_zero(~buffer | 1));
    const uint32_t unary = std::min<uint32_t>(ones, kPredictiveEscapeOnes - 1);
    // After the ones comes the terminating 0, then the k low bits: k + 1 bits whose top is 0.
    const uint32_t low = static_cast<uint32_t>((buffer << unary) >> lowShift);
    const uint32_t raw = static_cast<uint32_t>((buffer << kPredictiveEscapeOnes) >> 40);
    const bool escape = ones >= kPredictiveEscapeOnes;
    const uint32_t used = escape ? 2 * kPredictiveEscapeOnes : unary + 1 + static_cast<uint32_t>(k);
    const uint32_t q = escape ? raw : (unary << k) | low;
    buffer <<= used;
    count -= used;
    out[i] = reconstruct<Order, SixteenBit>(q, s1, s2, s3);
  }
  history.s1 = s1;
  history.s2 = s2;
  history.s3 = s3;
  bits.pos = static_cast<uint64_t>(ptr - bits.code) * 8 - count;
}

template <bool SixteenBit>
void decodeBank(BitCursor& bits, int16_t* out, size_t count) {
  History history;
  size_t done = 0;
  while (done < count) {
    uint32_t header;
    if (bits.fast()) {
      header = static_cast<uint32_t>(bits.window() >> 57);
      bits.pos += 7;
    } else {
      header = bits.read(7);
    }
    const int order = static_cast<int>(header >> 5) & 3;
    const int k = static_cast<int>(header & 31);
    const size_t n = std::min<size_t>(count - done, kPredictiveBlockSize);
    int16_t* block = out + done;
    if (k == kPredictiveSilentK) {
      std::fill(block, block + n, int16_t{0});
      history = History{};
    } else if (bits.hasFast && (bits.pos + n * kMaxCodeWordBits) / 8 + 16 <= bits.totalBits / 8) {
      switch (order) {
        case 0: decodeBlockBuffered<0, SixteenBit>(bits, history, k, block, n); break;
        case 1: decodeBlockBuffered<1, SixteenBit>(bits, history, k, block, n); break;
        case 2: decodeBlockBuffered<2, SixteenBit>(bits, history, k, block, n); break;
        default: decodeBlockBuffered<3, SixteenBit>(bits, history, k, block, n); break;
      }
    } else {
      switch (order) {
        case 0: decodeBlock<0, SixteenBit>(bits, history, k, block, n); break;
        case 1: decodeBlock<1, SixteenBit>(bits, history, k, block, n); break;
        case 2: decodeBlock<2, SixteenBit>(bits, history, k, block, n); break;
        default: decodeBlock<3, SixteenBit>(bits, history, k, block, n); break;
      }
    }
    done += n;
  }
}

void decodeWhole(const uint8_t* code, size_t codeLength, bool sixteenBit, int16_t* out,
                 size_t count) {
  BitCursor bits{code, 0, uint64_t{codeLength} * 8, 0, codeLength >= 8};
  // A window at pos reads bytes pos/8 … pos/8 + 7.
  if (bits.hasFast) bits.fastLimit = (uint64_t{codeLength} - 8) * 8;
  if (sixteenBit)
    decodeBank<true>(bits, out, count);
  else
    decodeBank<false>(bits, out, count);
}

// The whole decoder inlined twice: for any x86-64, and for processors with BMI2 and LZCNT (the
// bit counts and variable shifts of every sample in one instruction each). The choice is made by
// hand at the first call rather than by target_clones: an ifunc resolver runs before sanitizer
// runtimes (ThreadSanitizer) are ready and crashes those builds at start-up. Both decode alike:
// the code is integer throughout.
using DecodeFunction = void (*)(const uint8_t*, size_t, bool, int16_t*, size_t);

__attribute__((flatten)) void decodePortable(const uint8_t* code, size_t codeLength,
                                             bool sixteenBit, int16_t* out, size_t count) {
  decodeWhole(code, codeLength, sixteenBit, out, count);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("arch=haswell"), flatten)) void decodeHaswell(const uint8_t* code,
                                                                    size_t codeLength,
                                                                    bool sixteenBit, int16_t* out,
                                                                    size_t count) {
  decodeWhole(code, codeLength, sixteenBit, out, count);
}
#endif

DecodeFunction chooseDecoder() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("x86-64-v3")) return decodeHaswell;
#endif
  return decodePortable;
}

}  // namespace

void decodePredictive(const uint8_t* code, size_t codeLength, bool sixteenBit, int16_t* out,
                      size_t count) {
  static const DecodeFunction decode = chooseDecoder();
  decode(code, codeLength, sixteenBit, out, count);
}

}  // namespace velkor
