// The program list: factory programs parsed once into ready-made records, user files parsed at
// every rebuild. Readers announce themselves in a counter before loading the current user list;
// a rebuild swaps in the new list and frees the old one only once no reader is left, so no
// reader ever waits or takes a lock.
#include "library/program_library.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "library/factory_bank.h"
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

std::string singleLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

struct ProgramLibrary::UserPrograms {
  std::vector<ProgramEntry> entries;
  std::vector<ProgramRecord> records;
  std::vector<std::string> skipped;  // file names too large or unreadable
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
  const FactoryPrograms& factory = factoryPrograms();
  auto user = std::make_unique<UserPrograms>();
  const std::string folder = programsFolder();
  for (const std::string& file : listFiles(folder, kProgramExtension)) {
    ProgramEntry entry;
    entry.path = folder + "/" + file;
    std::string text;
    if (!readWholeFile(entry.path, text, kProgramFileMaxBytes)) {
      user->skipped.push_back(file);
      continue;
    }
    entry.name = cappedProgramName(file.substr(0, file.size() - kProgramExtension.size()));
    entry.category = kUserDefaultCategory;
    entry.isUser = true;
    for (const auto& [key, value] : splitKeyValues(text, '\n')) {
      if (key == "name") entry.name = cappedProgramName(value);
      if (key == "cat") entry.category = readInt(value);
    }
    entry.layerCount = std::max(1, countActiveLayers(text));

    ProgramRecord record;
    initProgram(record);
    record.name.clear();  // as in loadProgramRow
    programFromText(record, text, "");
    if (record.name.empty()) record.name = entry.name;
    user->entries.push_back(std::move(entry));
    user->records.push_back(std::move(record));
  }
  const int total = static_cast<int>(factory.entries.size() + user->entries.size());
  size_t longestName = 0;
  size_t longestPath = 0;
  for (const ProgramRecord& record : user->records) {
    longestName = std::max(longestName, record.name.size());
    for (const std::string& path : record.wavPaths) longestPath = std::max(longestPath, path.size());
  }

  UserPrograms* old = user_.exchange(user.release(), std::memory_order_seq_cst);
  count_.store(total, std::memory_order_release);
  generation_.fetch_add(1, std::memory_order_acq_rel);
  longestName_.store(longestName, std::memory_order_release);
  longestPath_.store(longestPath, std::memory_order_release);
  // A reader that started before the exchange may still hold old; later ones see the new list.
  while (readers_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  delete old;
}

const ProgramRecord* ProgramLibrary::readyRecord(const UserPrograms& user, int index) const {
  const FactoryPrograms& factory = factoryPrograms();
  if (index < 0) return nullptr;
  const auto i = static_cast<size_t>(index);
  if (i < factory.records.size()) return &factory.records[i];
  if (i - factory.records.size() < user.records.size()) {
    return &user.records[i - factory.records.size()];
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
  const ProgramEntry found = entry(index);
  if (found.name.empty() && found.factoryIndex < 0 && !found.isUser) return false;
  initProgram(program);
  if (found.factoryIndex >= 0) {
    program = factoryPrograms().records[static_cast<size_t>(found.factoryIndex)];
    return true;
  }
  std::string text;
  if (!readWholeFile(found.path, text, kProgramFileMaxBytes)) return false;
  // A file without a name line loads under the name it is listed with, not as "Init".
  program.name.clear();
  programFromText(program, text, "");
  if (program.name.empty()) program.name = found.name;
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

ProgramRecord withSingleLineStrings(const ProgramRecord& program) {
  ProgramRecord copy = program;
  copy.name = singleLine(cappedProgramName(copy.name));
  for (std::string& path : copy.wavPaths) path = singleLine(std::move(path));
  return copy;
}

}  // namespace velkor
