// Storage for the large, read-mostly sample arrays made once per process (the ROM's decoded
// banks and the wavetables): one uninitialised block of 16-bit samples. Its memory comes from
// an installable provider. Touching tens of megabytes for the first time one small page at a
// time can cost more than decoding them, so a platform layer may install a provider that backs
// the blocks with large pages; without one, blocks come from operator new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velkor {

struct SampleMemoryProvider {
  void* (*allocate)(size_t bytes);  // nullptr when it cannot: operator new is used instead
  void (*release)(void* block, size_t bytes);
};

// Installed before the first engine is made (blocks already made keep their provider);
// nullptr restores operator new.
void installSampleMemoryProvider(const SampleMemoryProvider* provider);

class SampleBlock {
 public:
  SampleBlock() = default;
  // count samples, not initialised; throws std::bad_alloc when no memory is left.
  explicit SampleBlock(size_t count);
  ~SampleBlock();
  SampleBlock(SampleBlock&& other) noexcept;
  SampleBlock& operator=(SampleBlock&& other) noexcept;
  SampleBlock(const SampleBlock&) = delete;
  SampleBlock& operator=(const SampleBlock&) = delete;

  int16_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<int16_t> samples() const { return {data_, size_}; }

 private:
  void free();

  int16_t* data_ = nullptr;
  size_t size_ = 0;
  const SampleMemoryProvider* provider_ = nullptr;  // nullptr: from operator new
};

}  // namespace velkor
