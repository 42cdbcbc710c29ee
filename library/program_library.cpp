// The program list: factory programs parsed once into ready-made records; user files summarised
// at every rebuild and parsed into records afterwards, each record published once into its
// slot. Readers announce themselves in a counter before loading the current user list; a
// rebuild stops the worker, swaps in the new list and frees the old one only once no reader is
// left, so no reader ever waits or takes a lock.
#include "library/program_library.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <memory>
#include <thread>

#include "params/param_registry.h"
#include "library/wav_import.h"

#include "library/factory_bank.h"
#include "library/program_index.h"
#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"
#include "params/number_text.h"

namespace velkor {
namespace {

constexpr std::string_view kProgramExtension = ".qzp";
constexpr int32_t kUserDefaultCategory = 12;  // "Pad"

struct FactoryPrograms {
  std::vector<ProgramEntry> entries;
  std::vector<ProgramRecord> records;
};

// Every factory text parsed once, on first use of the library.
const FactoryPrograms& factoryPrograms() {
  static const FactoryPrograms programs = [] {
    FactoryPrograms built;
    built.entries.resize(kFactoryProgramCount);
    built.records.resize(kFactoryProgramCount);
    for (int i = 0; i < kFactoryProgramCount; ++i) {
      const FactoryProgram& source = kFactoryPrograms[i];
      const std::string_view text = source.text;
      ProgramEntry& entry = built.entries[static_cast<size_t>(i)];
      entry.name = source.name;
      entry.category = source.category;
      entry.factoryIndex = i;
      const int unstatedFirstLayer = text.find("l1on=") == std::string_view::npos ? 1 : 0;
      entry.layerCount = std::max(1, countActiveLayers(text) + unstatedFirstLayer);

      ProgramRecord& record = built.records[static_cast<size_t>(i)];
      initProgram(record);
      programFromText(record, text, "");
      record.name = source.name;
      record.category = source.category;
    }
    return built;
  }();
  return programs;
}

// The user files of folder as the list shows them: each file whose stamp matches the folder's
// index takes its entry there, any other is read and summarised. The index is written again
// (only) when what it should hold changed, or when it was damaged.
std::vector<IndexedProgram> listUserPrograms(const std::string& folder, std::vector<std::string>& skipped) {
  const std::vector<FileStamp> stamps = listFileStamps(folder, kProgramExtension);
  const std::string indexPath = folder + "/" + std::string(kProgramIndexFileName);
  std::string text;
  std::optional<std::vector<IndexedProgram>> index;
  if (readWholeFile(indexPath, text, kProgramIndexMaxBytes)) index = parseProgramIndex(text);
  const bool damaged = !index.has_value() && pathExists(indexPath);
  if (!index.has_value()) index.emplace();

  const auto summarize = [&folder, &text](IndexedProgram& program) {
    const std::string& file = program.stamp.name;
    if (!readWholeFile(folder + "/" + file, text, kProgramFileMaxBytes)) return false;
    ProgramSummary summary = summarizeProgramText(text);
    program.name = summary.hasName ? std::move(summary.name)
                                   : cappedProgramName(file.substr(0, file.size() - kProgramExtension.size()));
    program.category = summary.hasCategory ? summary.category : kUserDefaultCategory;
    program.layerCount = std::max(1, summary.activeLayers);
    program.longestWavPath = summary.longestWavPath;
    return true;
  };
  std::vector<IndexedProgram> listed = mergeProgramIndex(*index, stamps, kProgramFileMaxBytes, summarize, skipped);

  const int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const std::vector<IndexedProgram> settled = settledPrograms(listed, nowNs);
  if (damaged || settled != *index) {
    const std::string written = programIndexText(settled);
    // A folder that cannot be written (or is not there) keeps being listed the slow way.
    if (written.size() <= kProgramIndexMaxBytes) writeWholeFile(indexPath, written);
  }
  return listed;
}

}  // namespace

struct ProgramLibrary::UserPrograms {
  // One per entry: empty until the record is parsed (or the file turned out unreadable).
  struct Slot {
    std::atomic<const ProgramRecord*> record{nullptr};
    std::atomic<bool> failed{false};
  };
  std::vector<ProgramEntry> entries;
  std::unique_ptr<Slot[]> slots;
  std::vector<std::string> skipped;  // file names too large or unreadable

  UserPrograms() = default;
  UserPrograms(const UserPrograms&) = delete;
  UserPrograms& operator=(const UserPrograms&) = delete;
  ~UserPrograms() {
    if (slots == nullptr) return;
    for (size_t i = 0; i < entries.size(); ++i) delete slots[i].record.load();
  }
};

// The background parser: one thread per list, stopped (between two files) before a rebuild
// frees that list and when the module unloads.
class ProgramLibrary::Worker {
 public:
  void start(const ProgramLibrary& library, const UserPrograms& user) {
    stop_.store(false);
    thread_ = std::thread([this, &library, &user] { library.prepareInWorker(user, stop_); });
  }
  void stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Holds the current user list alive while it is in scope.
class ProgramLibrary::Reader {
 public:
  explicit Reader(const ProgramLibrary& library) : readers_(library.readers_) {
    readers_.fetch_add(1, std::memory_order_seq_cst);
    user_ = library.user_.load(std::memory_order_seq_cst);
  }
  ~Reader() { readers_.fetch_sub(1, std::memory_order_seq_cst); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // Null only before the first rebuild has finished.
  const UserPrograms* user() const { return user_; }

 private:
  std::atomic<int>& readers_;
  const UserPrograms* user_;
};

ProgramLibrary& ProgramLibrary::instance() {
  static ProgramLibrary* library = [] {
    auto* built = new ProgramLibrary();  // lives until the module unloads
    built->rebuild();
    return built;
  }();
  return *library;
}

void ProgramLibrary::rebuild() {
  const std::lock_guard<std::mutex> lock(rebuildMutex_);
  rebuildLocked();
}

void ProgramLibrary::rebuildLocked() {
  if (worker_ != nullptr) worker_->stop();  // it reads the list freed below
  const FactoryPrograms& factory = factoryPrograms();
  auto user = std::make_unique<UserPrograms>();
  const std::string folder = programsFolder();
  const std::vector<IndexedProgram> listed = listUserPrograms(folder, user->skipped);
  size_t longestName = 0;
  size_t longestPath = 0;
  user->entries.reserve(listed.size());
  for (const IndexedProgram& program : listed) {
    ProgramEntry entry;
    entry.name = program.name;
    entry.category = program.category;
    entry.isUser = true;
    entry.path = folder + "/" + program.stamp.name;
    entry.layerCount = program.layerCount;
    // The record takes the entry's name when its own is empty, so these bound it.
    longestName = std::max(longestName, entry.name.size());
    longestPath = std::max(longestPath, static_cast<size_t>(program.longestWavPath));
    user->entries.push_back(std::move(entry));
  }
  user->slots = std::make_unique<UserPrograms::Slot[]>(user->entries.size());
  const int total = static_cast<int>(factory.entries.size() + user->entries.size());

  UserPrograms* current = user.release();
  // Capacities first: an engine that sees the new count sizes its slots for the new list.
  longestName_.store(longestName, std::memory_order_seq_cst);
  longestPath_.store(longestPath, std::memory_order_seq_cst);
  UserPrograms* old = user_.exchange(current, std::memory_order_seq_cst);
  count_.store(total, std::memory_order_release);
  generation_.fetch_add(1, std::memory_order_acq_rel);
  // A reader that started before the exchange may still hold old; later ones see the new list.
  while (readers_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  delete old;
  if (worker_ != nullptr && !workerStopped_) worker_->start(*this, *current);
}

void ProgramLibrary::prepareRecordsInBackground() {
  const std::lock_guard<std::mutex> lock(rebuildMutex_);
  if (worker_ != nullptr) return;
  // What parsing uses is made before the guard below, so that it is destroyed after the guard
  // has stopped the worker at exit or unload.
  WavCache::instance();
  ParamRegistry::instance();
  factoryPrograms();
  struct StopAtExit {
    ProgramLibrary* library;
    ~StopAtExit() {
      const std::lock_guard<std::mutex> lock(library->rebuildMutex_);
      library->worker_->stop();
      library->workerStopped_ = true;  // for good: a rebuild during unload does not restart it
    }
  };
  worker_ = new Worker();  // lives with the library
  static const StopAtExit guard{this};
  worker_->start(*this, *user_.load(std::memory_order_seq_cst));
}

void ProgramLibrary::prepareInWorker(const UserPrograms& user, const std::atomic<bool>& stop) const {
  const size_t factoryCount = factoryPrograms().entries.size();
  size_t next = 0;
  while (!stop.load()) {
    const int wanted = wanted_.exchange(-1, std::memory_order_acq_rel);
    if (wanted >= 0 && static_cast<size_t>(wanted) >= factoryCount &&
        static_cast<size_t>(wanted) - factoryCount < user.entries.size()) {
      parseRecord(user, static_cast<size_t>(wanted) - factoryCount);
      continue;
    }
    while (next < user.entries.size() && user.slots[next].record.load() != nullptr) ++next;
    if (next == user.entries.size()) return;
    parseRecord(user, next++);
  }
}

void ProgramLibrary::prepareRecords() {
  const Reader reader(*this);
  if (reader.user() == nullptr) return;
  for (size_t i = 0; i < reader.user()->entries.size(); ++i) parseRecord(*reader.user(), i);
}

void ProgramLibrary::parseRecord(const UserPrograms& user, size_t i) {
  UserPrograms::Slot& slot = user.slots[i];
  if (slot.record.load(std::memory_order_acquire) != nullptr || slot.failed.load()) return;
  const ProgramEntry& entry = user.entries[i];
  std::string text;
  if (!readWholeFile(entry.path, text, kProgramFileMaxBytes)) {
    slot.failed.store(true);
    return;
  }
  ProgramRecord record;
  initProgram(record);
  record.name.clear();  // as in loadProgramRow
  programFromText(record, text, "");
  if (record.name.empty()) record.name = entry.name;
  publishRecord(user, i, record);
}

void ProgramLibrary::publishRecord(const UserPrograms& user, size_t i, const ProgramRecord& record) {
  UserPrograms::Slot& slot = user.slots[i];
  auto ready = std::make_unique<ProgramRecord>(record);
  const ProgramRecord* expected = nullptr;
  if (slot.record.compare_exchange_strong(expected, ready.get(), std::memory_order_acq_rel)) {
    ready.release();
  }
}

bool ProgramLibrary::recordPending(int index) const {
  const size_t factoryCount = factoryPrograms().entries.size();
  if (index < 0 || static_cast<size_t>(index) < factoryCount) return false;
  const Reader reader(*this);
  if (reader.user() == nullptr) return false;
  const size_t i = static_cast<size_t>(index) - factoryCount;
  if (i >= reader.user()->entries.size()) return false;
  const UserPrograms::Slot& slot = reader.user()->slots[i];
  return slot.record.load(std::memory_order_acquire) == nullptr && !slot.failed.load();
}

const ProgramRecord* ProgramLibrary::readyRecord(const UserPrograms& user, int index) const {
  const FactoryPrograms& factory = factoryPrograms();
  if (index < 0) return nullptr;
  const auto i = static_cast<size_t>(index);
  if (i < factory.records.size()) return &factory.records[i];
  if (i - factory.records.size() < user.entries.size()) {
    return user.slots[i - factory.records.size()].record.load(std::memory_order_acquire);
  }
  return nullptr;
}

size_t ProgramLibrary::readyNameCapacity() const {
  return std::max(kReadyNameCapacity, longestName_.load(std::memory_order_acquire));
}

ProgramEntry ProgramLibrary::entry(int index) const {
  const FactoryPrograms& factory = factoryPrograms();
  if (index < 0) return {};
  const auto i = static_cast<size_t>(index);
  if (i < factory.entries.size()) return factory.entries[i];
  const Reader reader(*this);
  if (reader.user() == nullptr) return {};
  const std::vector<ProgramEntry>& user = reader.user()->entries;
  if (i - factory.entries.size() < user.size()) return user[i - factory.entries.size()];
  return {};
}

std::vector<ProgramEntry> ProgramLibrary::entries() const {
  std::vector<ProgramEntry> all = factoryPrograms().entries;
  const Reader reader(*this);
  if (reader.user() != nullptr) {
    all.insert(all.end(), reader.user()->entries.begin(), reader.user()->entries.end());
  }
  return all;
}

std::vector<std::string> ProgramLibrary::skippedFiles() const {
  const Reader reader(*this);
  return reader.user() != nullptr ? reader.user()->skipped : std::vector<std::string>{};
}

int ProgramLibrary::findProgramByName(std::string_view name) const {
  const FactoryPrograms& factory = factoryPrograms();
  for (size_t i = 0; i < factory.entries.size(); ++i) {
    if (factory.entries[i].name == name) return static_cast<int>(i);
  }
  const Reader reader(*this);
  if (reader.user() == nullptr) return -1;
  const std::vector<ProgramEntry>& user = reader.user()->entries;
  for (size_t i = 0; i < user.size(); ++i) {
    if (user[i].name == name) return static_cast<int>(factory.entries.size() + i);
  }
  return -1;
}

int ProgramLibrary::findUserProgramFile(std::string_view name) const {
  std::string file = sanitizeFileName(name);
  file.insert(file.begin(), '/');
  file += kProgramExtension;
  const Reader reader(*this);
  if (reader.user() == nullptr) return -1;
  const std::vector<ProgramEntry>& user = reader.user()->entries;
  for (size_t i = 0; i < user.size(); ++i) {
    const std::string& path = user[i].path;
    if (path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0) {
      return static_cast<int>(factoryPrograms().entries.size() + i);
    }
  }
  return -1;
}

bool ProgramLibrary::isFactoryName(std::string_view name) const {
  for (const ProgramEntry& entry : factoryPrograms().entries) {
    if (entry.name == name) return true;
  }
  return false;
}

bool ProgramLibrary::loadProgramRow(int index, ProgramRecord& program) const {
  if (index < 0 || index >= count()) return false;
  const size_t factoryCount = factoryPrograms().entries.size();
  if (static_cast<size_t>(index) < factoryCount) {
    initProgram(program);
    program = factoryPrograms().records[static_cast<size_t>(index)];
    return true;
  }
  const Reader reader(*this);
  if (reader.user() == nullptr) return false;
  const size_t i = static_cast<size_t>(index) - factoryCount;
  if (i >= reader.user()->entries.size()) return false;
  const ProgramEntry& found = reader.user()->entries[i];
  initProgram(program);
  std::string text;
  if (!readWholeFile(found.path, text, kProgramFileMaxBytes)) return false;
  // A file without a name line loads under the name it is listed with, not as "Init".
  program.name.clear();
  programFromText(program, text, "");
  if (program.name.empty()) program.name = found.name;
  // What was read now is also the record a later program change on the audio thread takes.
  publishRecord(*reader.user(), i, program);
  return true;
}

bool ProgramLibrary::copyReadyRecord(int index, ProgramRecord& out) const {
  const Reader reader(*this);
  if (reader.user() == nullptr) return false;
  const ProgramRecord* ready = readyRecord(*reader.user(), index);
  if (ready == nullptr || ready->name.size() > out.name.capacity()) return false;
  for (size_t layer = 0; layer < ready->wavPaths.size(); ++layer) {
    if (ready->wavPaths[layer].size() > out.wavPaths[layer].capacity()) return false;
  }
  out.values = ready->values;
  out.name.assign(ready->name);
  out.category = ready->category;
  for (size_t layer = 0; layer < ready->wavPaths.size(); ++layer) {
    out.wavPaths[layer].assign(ready->wavPaths[layer]);
  }
  out.wavHandles = ready->wavHandles;
  return true;
}

bool ProgramLibrary::saveProgram(const ProgramRecord& program) {
  const std::string folder = programsFolder();
  ensureFolder(folder);
  const std::string text = programToText(withSingleLineStrings(program), "");
  const std::string path = folder + "/" + sanitizeFileName(program.name) + std::string(kProgramExtension);
  // Saves and rebuilds from two threads run one after the other, so the last list swapped in
  // always holds every file written before it.
  const std::lock_guard<std::mutex> lock(rebuildMutex_);
  const bool ok = writeWholeFile(path, text);
  rebuildLocked();
  return ok;
}

bool ProgramLibrary::userFileExists(std::string_view name) const {
  return pathExists(programsFolder() + "/" + sanitizeFileName(name) + std::string(kProgramExtension));
}

std::string sanitizeFileName(std::string_view name) {
  std::string file;
  file.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool forbidden = byte < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    file += forbidden ? '_' : c;
  }
  // Room in a 255-byte file name for ".qzp" and the temporary file's ".XXXXXX".
  constexpr size_t kMaxFileBase = 240;
  if (file.size() > kMaxFileBase) {
    size_t cut = kMaxFileBase;
    while (cut > 0 && (static_cast<unsigned char>(file[cut]) & 0xC0) == 0x80) --cut;
    file.resize(cut);
  }
  while (!file.empty() && file.back() == ' ') file.pop_back();
  if (file.empty()) file = "Untitled";
  return file;
}

}  // namespace velkor
