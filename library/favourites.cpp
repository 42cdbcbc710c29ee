// Favourites list and its file.
#include "library/favourites.h"

#include <algorithm>

#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"

namespace velkor {

// A factory program's key is "P:" and its name, so "Lead" becomes "P:Lead".
std::string favouriteKey(std::string_view programName) {
  std::string key = "P:";
  key += programName;
  return key;
}

std::string favouriteKey(const ProgramEntry& entry) {
  if (!entry.isUser) return favouriteKey(std::string_view(entry.name));
  // A user key holds only the part after the last '/', so "a/b/c" becomes "U:c"; a path without
  // '/' is used whole.
  const size_t slash = entry.path.find_last_of('/');
  return "U:" + entry.path.substr(slash == std::string::npos ? 0 : slash + 1);
}

namespace {

// An older file's "P:" + name key stars a user entry only when no factory program has the name.
bool legacyKeyApplies(const ProgramEntry& entry) {
  return entry.isUser && !ProgramLibrary::instance().isFactoryName(entry.name);
}

}  // namespace

std::vector<std::string> parseFavourites(std::string_view text) {
  std::vector<std::string> keys;
  size_t start = 0;
  while (start < text.size()) {
    // The last line is read even without a closing newline.
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    start = end + 1;
    while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (!piece.empty()) keys.emplace_back(piece);
  }
  return keys;
}

std::string favouritesText(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    // Keys that are empty or hold a line break are left out, since they would vanish or split into
    // other keys when read back.
    if (key.empty() || key.find_first_of("\r\n") != std::string::npos) continue;
    text += key;
    text += '\n';
  }
  return text;
}

Favourites& Favourites::instance() {
  static Favourites* favourites = new Favourites();  // lives until the module unloads
  return *favourites;
}

void Favourites::loadFavourites() {
  std::string text;
  // The file is read before the lock is taken; a failed read leaves the list empty.
  const bool read = readWholeFile(userFolder() + "/favourites.txt", text);
  const std::lock_guard<std::mutex> lock(mutex_);
  keys_.clear();
  if (read) keys_ = parseFavourites(text);
}

void Favourites::saveFavourites() {
  // The lock is held through the write, so the saved text matches one state of the list.
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string folder = userFolder();
  ensureFolder(folder);
  writeWholeFile(folder + "/favourites.txt", favouritesText(keys_));
}

bool Favourites::isFavourite(std::string_view key) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

void Favourites::toggleFavourite(std::string_view key) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found != keys_.end()) {
      keys_.erase(found);
    } else {
      keys_.emplace_back(key);
    }
  }
  saveFavourites();
}

bool Favourites::isFavouriteEntry(const ProgramEntry& entry) const {
  if (isFavourite(favouriteKey(entry))) return true;
  return legacyKeyApplies(entry) && isFavourite(favouriteKey(std::string_view(entry.name)));
}

void Favourites::toggleFavouriteEntry(const ProgramEntry& entry) {
  // These are computed before locking because isFavouriteEntry takes mutex_ itself.
  const bool on = isFavouriteEntry(entry);
  const std::string own = favouriteKey(entry);
  // An empty string stands for no legacy key; the removal loop below skips it.
  const std::string legacy = legacyKeyApplies(entry) ? favouriteKey(std::string_view(entry.name)) : "";
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (on) {
      // Turning a star off removes the first copy of both the own key and the legacy key, so a
      // star from an older file is cleared too.
      for (const std::string& key : {own, legacy}) {
        if (key.empty()) continue;
        const auto found = std::find(keys_.begin(), keys_.end(), key);
        if (found != keys_.end()) keys_.erase(found);
      }
    } else {
      // Turning a star on adds only the new-style key.
      keys_.push_back(own);
    }
  }
  saveFavourites();
}

std::vector<std::string> Favourites::keys() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The list is returned by value under the lock, so callers can walk it without holding the
  // mutex.
  return keys_;
}

}  // namespace velkor
