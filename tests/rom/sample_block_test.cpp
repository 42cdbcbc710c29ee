// Sample blocks: which provider a block's memory comes from and goes back to, the huge-page
// provider's blocks, and a ROM decoded into huge pages matching one decoded into ordinary memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rom/platform/large_page_memory.h"
#include "rom/sample_block.h"
#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"
#include "rom/writer/synthetic_rom.h"

namespace velkor {
namespace {

// Hands out operator new memory and records every call; refuses while refuse is set.
struct CountingProvider {
  static inline std::vector<std::pair<void*, size_t>> allocated, released;
  static inline bool refuse = false;
  static void* allocate(size_t bytes) {
    if (refuse) return nullptr;
    void* block = ::operator new(bytes);
    allocated.emplace_back(block, bytes);
    return block;
  }
  static void release(void* block, size_t bytes) {
    released.emplace_back(block, bytes);
    ::operator delete(block);
  }
};
constexpr SampleMemoryProvider kCounting{CountingProvider::allocate, CountingProvider::release};

// Installs a provider for one test and restores operator new after it.
struct ProviderScope {
  explicit ProviderScope(const SampleMemoryProvider* provider) { installSampleMemoryProvider(provider); }
  ~ProviderScope() { installSampleMemoryProvider(nullptr); }
};

TEST(SampleBlock, MemoryGoesBackToTheProviderItCameFrom) {
  CountingProvider::allocated.clear();
  CountingProvider::released.clear();
  {
    ProviderScope scope(&kCounting);
    SampleBlock first(1000);
    ASSERT_EQ(CountingProvider::allocated.size(), 1u);
    EXPECT_EQ(CountingProvider::allocated[0], std::make_pair(static_cast<void*>(first.data()), size_t{2000}));

    CountingProvider::refuse = true;  // falls back to operator new, never released to the provider
    SampleBlock fallback(10);
    CountingProvider::refuse = false;
    EXPECT_NE(fallback.data(), nullptr);
    EXPECT_EQ(CountingProvider::allocated.size(), 1u);

    SampleBlock moved(std::move(first));
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(first.size(), 0u);
    installSampleMemoryProvider(nullptr);  // a block keeps the provider it was made with
    moved = SampleBlock(5);
    ASSERT_EQ(CountingProvider::released.size(), 1u);
    EXPECT_EQ(CountingProvider::released[0], CountingProvider::allocated[0]);
    moved = std::move(fallback);
  }
  EXPECT_EQ(CountingProvider::released.size(), 1u);
  EXPECT_EQ(SampleBlock(0).data(), nullptr);
}

TEST(SampleBlock, LargePageBlocksAreAlignedAndWritableToTheirEnd) {
  const SampleMemoryProvider* provider = largePageSampleMemory();
  for (size_t bytes : {size_t{2}, size_t{2} << 20, (size_t{3} << 20) + 2}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<uint8_t*>(provider->allocate(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t{2} << 20), 0u);
    std::fill(block, block + bytes, uint8_t{0x5A});
    EXPECT_EQ(block[bytes - 1], 0x5A);
    provider->release(block, bytes);
  }
}

TEST(SampleBlock, RomDecodedIntoLargePagesMatchesOrdinaryMemory) {
  SyntheticRomShape shape = smallRomShape();
  shape.twelveBitBanks = {70002, 4096, 2};
  shape.sixteenBitBanks = {1100000};  // spans several huge pages
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(writeSoundRom(makeSyntheticRom(shape), 4, bytes, error)) << error;

  SoundRom ordinary;
  ASSERT_TRUE(ordinary.parse(bytes.data(), bytes.size(), "ordinary"));
  ProviderScope scope(largePageSampleMemory());
  SoundRom large;
  ASSERT_TRUE(large.parse(bytes.data(), bytes.size(), "large pages"));
  ASSERT_EQ(large.bankCount(), 4);
  for (int level = 0; level < kRomLevels; ++level) {
    for (int b = 0; b < 4; ++b) {
      SCOPED_TRACE("level " + std::to_string(level) + " bank " + std::to_string(b));
      const auto got = large.bankSamples(level, b), expected = ordinary.bankSamples(level, b);
      EXPECT_EQ(got.size(), (shape.twelveBitBanks.size() > static_cast<size_t>(b)
                                  ? shape.twelveBitBanks[static_cast<size_t>(b)]
                                  : shape.sixteenBitBanks[0]) >> level);
      EXPECT_TRUE(std::ranges::equal(got, expected));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(got.data()) % 64, 0u);
    }
  }
}

}  // namespace
}  // namespace velkor
