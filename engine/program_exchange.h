// The lock-free hand-over of whole program records between the UI and audio threads: a record
// is built aside, made current with one atomic exchange, its values then changed only by
// whole-float atomic stores, and freed only on the UI thread once no reader can still hold it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "library/program_record.h"

namespace velkor {

class ProgramExchange {
 public:
  struct Slot {
    ProgramRecord record;
    Slot* nextRetired = nullptr;
  };

  // While a reader is alive, the slot it loaded cannot be freed: the collector frees retired
  // slots only after seeing no reader at all, and every slot it frees was unpublished before.
  class Reader {
   public:
    explicit Reader(const ProgramExchange& exchange) : readers_(exchange.readers_) {
      readers_.fetch_add(1, std::memory_order_seq_cst);
      slot_ = exchange.current_.load(std::memory_order_seq_cst);
    }
    ~Reader() { readers_.fetch_sub(1, std::memory_order_seq_cst); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Slot& slot() const { return *slot_; }

   private:
    std::atomic<int>& readers_;
    Slot* slot_;
  };

  // initial becomes current; spares are kept for the audio thread's program changes.
  ProgramExchange(Slot* initial, std::array<Slot*, 3> spares);
  ~ProgramExchange();
  ProgramExchange(const ProgramExchange&) = delete;
  ProgramExchange& operator=(const ProgramExchange&) = delete;

  // A slot whose strings hold names of nameCapacity and WAV paths of pathCapacity bytes
  // without allocating.
  static Slot* newSlot(size_t nameCapacity, size_t pathCapacity);
  static void reserve(ProgramRecord& record, size_t nameCapacity, size_t pathCapacity);

  // Any thread: makes slot current; the old one is retired.
  void publish(Slot* slot);
  // Pushes a chain of slots (linked by nextRetired) onto the retired stack.
  void retire(Slot* chain);
  // UI thread: frees the retired slots once no thread reads.
  void collectRetired();
  // Audio thread, counted as exactly one reader: a slot for a program change, from its own
  // spares, refilled from the retired list when no other thread can still read those.
  Slot* takeAudioSpare();

  // The audio thread counts itself as a reader for a block (or a program change outside one)
  // and loads current() only while counted.
  void addReader() const { readers_.fetch_add(1, std::memory_order_seq_cst); }
  void dropReader() const { readers_.fetch_sub(1, std::memory_order_seq_cst); }
  Slot* current() const { return current_.load(std::memory_order_seq_cst); }

 private:
  static constexpr int kAudioSpareCount = 3;
  std::array<Slot*, kAudioSpareCount> audioSpares_{};  // audio thread after construction
  std::atomic<Slot*> current_{nullptr};
  std::atomic<Slot*> retired_{nullptr};
  mutable std::atomic<int> readers_{0};
};

}  // namespace velkor
