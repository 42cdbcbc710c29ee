// The program hand-over's slots: publishing, retiring, collecting and the audio thread's spares.
#include "engine/program_exchange.h"

#include <utility>

namespace velkor {

ProgramExchange::ProgramExchange(Slot* initial, std::array<Slot*, 3> spares) : audioSpares_(spares) {
  current_.store(initial);
}

ProgramExchange::~ProgramExchange() {
  delete current_.exchange(nullptr);
  for (Slot* spare : audioSpares_) delete spare;
  Slot* slot = retired_.exchange(nullptr);
  while (slot != nullptr) {
    Slot* next = slot->nextRetired;
    delete slot;
    slot = next;
  }
}

ProgramExchange::Slot* ProgramExchange::newSlot(size_t nameCapacity, size_t pathCapacity) {
  auto* slot = new Slot();
  reserve(slot->record, nameCapacity, pathCapacity);
  return slot;
}

void ProgramExchange::reserve(ProgramRecord& record, size_t nameCapacity, size_t pathCapacity) {
  record.name.reserve(nameCapacity);
  for (std::string& path : record.wavPaths) path.reserve(pathCapacity);
}

void ProgramExchange::publish(Slot* slot) {
  slot->nextRetired = nullptr;
  Slot* old = current_.exchange(slot, std::memory_order_seq_cst);
  old->nextRetired = nullptr;
  retire(old);
}

void ProgramExchange::retire(Slot* chain) {
  Slot* tail = chain;
  while (tail->nextRetired != nullptr) tail = tail->nextRetired;
  Slot* head = retired_.load(std::memory_order_relaxed);
  do {
    tail->nextRetired = head;
  } while (!retired_.compare_exchange_weak(head, chain, std::memory_order_release,
                                           std::memory_order_relaxed));
}

ProgramExchange::Slot* ProgramExchange::takeAudioSpare() {
  for (Slot*& spare : audioSpares_) {
    if (spare != nullptr) return std::exchange(spare, nullptr);
  }
  // Retired slots are free for reuse once no other thread reads: the exchange comes first, so
  // a reader that still holds one of them is counted (the audio thread counts itself once).
  Slot* chain = retired_.exchange(nullptr, std::memory_order_seq_cst);
  if (chain == nullptr) return nullptr;
  if (readers_.load(std::memory_order_seq_cst) != 1) {
    retire(chain);
    return nullptr;
  }
  Slot* taken = chain;
  chain = chain->nextRetired;
  for (Slot*& spare : audioSpares_) {
    if (chain == nullptr) break;
    spare = chain;
    chain = chain->nextRetired;
    spare->nextRetired = nullptr;
  }
  if (chain != nullptr) retire(chain);  // the UI thread frees the rest
  taken->nextRetired = nullptr;
  return taken;
}

void ProgramExchange::collectRetired() {
  Slot* chain = retired_.exchange(nullptr, std::memory_order_seq_cst);
  if (chain == nullptr) return;
  // Every slot in chain left current_ before this point; a reader that loaded one of them
  // incremented readers_ before loading and decrements it after its last access.
  if (readers_.load(std::memory_order_seq_cst) != 0) {
    retire(chain);  // try again at the next collection
    return;
  }
  while (chain != nullptr) {
    Slot* next = chain->nextRetired;
    delete chain;
    chain = next;
  }
}

}  // namespace velkor
