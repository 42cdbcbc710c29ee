// The state extension (the same state text the VST3 and VST 2.4 modules store) and the
// preset-load extension: a library program by index or name, or a program file.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "clap/clap_extensions.h"
#include "clap/qz_clap.h"
#include "library/program_library.h"
#include "library/program_record.h"

namespace velkor {
namespace {

// Each host read asks for at most this many bytes; the total is bounded by kMaxStateBytes.
constexpr size_t kStatePiece = 4096;
constexpr std::streamsize kMaxPresetBytes = 1 << 20;  // a program file is about 15 KB

bool stateSave(const clap::Plugin* plugin, const clap::OStream* stream) {
  QzClap* p = QzClap::fromPlugin(plugin);
  if (p == nullptr || stream == nullptr || stream->write == nullptr) return false;
  try {
    return p->saveState(stream);
  } catch (...) {
    return false;
  }
}

bool stateLoad(const clap::Plugin* plugin, const clap::IStream* stream) {
  QzClap* p = QzClap::fromPlugin(plugin);
  if (p == nullptr || stream == nullptr || stream->read == nullptr) return false;
  try {
    return p->loadState(stream);
  } catch (...) {
    return false;
  }
}

bool presetFromLocation(const clap::Plugin* plugin, uint32_t kind, const char* location,
                        const char* key) {
  QzClap* p = QzClap::fromPlugin(plugin);
  if (p == nullptr) return false;
  try {
    return p->loadPreset(kind, location, key);
  } catch (...) {
    return false;
  }
}

// The library row a key names: a decimal index, else a program name; −1 for neither.
int programRow(const std::string& key) {
  const ProgramLibrary& library = ProgramLibrary::instance();
  char* end = nullptr;
  errno = 0;
  // The whole key must parse, without overflow, to count as an index. "12" is row 12 if the
  // library holds more than 12 programs, else −1. "-1" gives −1 with no name lookup. "12a", a
  // plain name and the empty key all go to findProgramByName.
  const long index = std::strtol(key.c_str(), &end, 10);
  if (!key.empty() && *end == '\0' && errno == 0) {
    return index >= 0 && index < library.count() ? static_cast<int>(index) : -1;
  }
  return library.findProgramByName(key);
}

bool readPresetFile(const char* path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // One byte past the limit is read, so that a file of exactly kMaxPresetBytes can be told from a
  // bigger one. A 2 MiB file yields got = 1048577 and is refused. A 15 KB file stops at end of
  // file with only failbit set, and it is kept.
  text.resize(static_cast<size_t>(kMaxPresetBytes) + 1);
  file.read(text.data(), kMaxPresetBytes + 1);
  const std::streamsize got = file.gcount();
  if (file.bad() || got > kMaxPresetBytes) return false;
  text.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace

const clap::PluginState kClapState{stateSave, stateLoad};
const clap::PluginPresetLoad kClapPresetLoad{presetFromLocation};

bool QzClap::saveState(const clap::OStream* stream) {
  if (!instance_) return false;
  const std::string text = instance_->saveState();
  size_t done = 0;
  while (done < text.size()) {
    const int64_t wrote = stream->write(stream, text.data() + done, text.size() - done);
    // The host may take fewer bytes than offered, so writing loops on the rest. Zero, a negative
    // count, or a count larger than asked ends the save as failed.
    if (wrote <= 0 || static_cast<uint64_t>(wrote) > text.size() - done) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

bool QzClap::loadState(const clap::IStream* stream) {
  if (!instance_) return false;
  std::string text;
  char piece[kStatePiece];
  for (;;) {
    const int64_t got = stream->read(stream, piece, sizeof piece);
    if (got < 0) return false;  // a failing stream changes nothing
    if (got == 0) break;
    // take caps each append at one byte past the limit. With kMaxStateBytes − 10 bytes held and a
    // full 4096-byte piece, 11 bytes are kept; the size then passes the limit and the load is
    // refused before the engine sees it.
    const size_t take = std::min<size_t>(static_cast<size_t>(std::min<int64_t>(got, kStatePiece)),
                                         kMaxStateBytes + 1 - text.size());
    text.append(piece, take);
    if (text.size() > kMaxStateBytes) return false;  // refused whole
  }
  // The engine alone judges the assembled text, and its result is the host's answer.
  return instance_->engine().loadState(text);
}

bool QzClap::loadPreset(uint32_t kind, const char* location, const char* key) {
  if (!instance_) return false;
  QzEngine& engine = instance_->engine();
  bool loaded = false;
  // This reason remains for a kind that is neither plugin nor file, and for a file kind with no
  // location.
  const char* reason = "unknown preset location";
  if (kind == clap::kPresetLocationPlugin) {
    // The key names the program when given; otherwise the location does.
    const char* name = key != nullptr ? key : location;
    const int row = name != nullptr ? programRow(name) : -1;
    if (row >= 0) {
      engine.selectProgram(row);  // tells the host through onProgramChanged
      loaded = true;
    } else {
      reason = "no such program";
    }
  } else if (kind == clap::kPresetLocationFile && location != nullptr) {
    std::string text;
    if (readPresetFile(location, text)) {
      ProgramRecord record;
      // The record starts from initProgram's values, so anything the text does not set keeps them.
      initProgram(record);
      programFromText(record, text, "");
      engine.replaceProgram(record);
      // Setting the flag and running onMainThread here rebuilds the key names at once and has the
      // host rescan and mark its state dirty.
      programChanged_.store(true, std::memory_order_release);
      onMainThread();
      loaded = true;
    } else {
      reason = "the program file cannot be read";
    }
  }
  // The host's preset-load extension, when offered, hears the outcome; an error carries code 0 and
  // the reason text.
  if (hostPresetLoad_ != nullptr) {
    if (loaded && hostPresetLoad_->loaded != nullptr) {
      hostPresetLoad_->loaded(host_, kind, location, key);
    } else if (!loaded && hostPresetLoad_->onError != nullptr) {
      hostPresetLoad_->onError(host_, kind, location, key, 0, reason);
    }
  }
  return loaded;
}

}  // namespace velkor
