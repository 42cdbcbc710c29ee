/*
 * Hands out SampleBlock storage from whichever provider is installed when a block is made, falling
 * back to operator new when none is installed or its allocate returns nullptr. Each block keeps
 * the provider that made it, so free() returns the memory to that same provider even after another
 * is installed.
 */
#include "rom/sample_block.h"

#include <atomic>
#include <new>
#include <utility>

namespace velkor {
namespace {

std::atomic<const SampleMemoryProvider*> installedProvider{nullptr};

}  // namespace

void installSampleMemoryProvider(const SampleMemoryProvider* provider) {
  // Release pairs with the acquire load in the constructor, so a block made on another thread sees
  // the provider's function pointers.
  installedProvider.store(provider, std::memory_order_release);
}

SampleBlock::SampleBlock(size_t count) : size_(count) {
  if (count == 0) return;
  if (count > SIZE_MAX / sizeof(int16_t)) throw std::bad_alloc();
  const size_t bytes = count * sizeof(int16_t);
  const SampleMemoryProvider* provider = installedProvider.load(std::memory_order_acquire);
  if (provider != nullptr) {
    if (void* block = provider->allocate(bytes)) {
      data_ = static_cast<int16_t*>(block);
      provider_ = provider;
      return;
    }
  }
  data_ = static_cast<int16_t*>(::operator new(bytes));
}

SampleBlock::~SampleBlock() { free(); }

SampleBlock::SampleBlock(SampleBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      provider_(std::exchange(other.provider_, nullptr)) {}

SampleBlock& SampleBlock::operator=(SampleBlock&& other) noexcept {
  if (this != &other) {
    free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    provider_ = std::exchange(other.provider_, nullptr);
  }
  return *this;
}

void SampleBlock::free() {
  if (data_ == nullptr) return;
  if (provider_ != nullptr)
    provider_->release(data_, size_ * sizeof(int16_t));
  else
    ::operator delete(data_);
  // Reset so that free() on an already freed block does nothing and the object reads as empty.
  data_ = nullptr;
  size_ = 0;
  provider_ = nullptr;
}

}  // namespace velkor
