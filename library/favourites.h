// The user's favourite programs: an ordered list of keys kept in favourites.txt in the user
// folder. A factory program's key is "P:" + its name; a user program's is "U:" + its file's
// name, so a user copy named like a factory program carries its own star. Older files hold
// "P:" + name for user programs too: such a key still stars a user program whose name no
// factory program has.
//
// Threads: UI thread and the host's state thread, possibly at once (one mutex inside); never
// the audio thread.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "library/program_library.h"

namespace velkor {

std::string favouriteKey(std::string_view programName);  // "P:" + programName
// "P:" + name for a factory entry, "U:" + the file's name (no folder) for a user entry.
std::string favouriteKey(const ProgramEntry& entry);

// The keys of a favourites file: one per "\n"-ended piece, trailing CRs removed, empty pieces
// dropped; duplicates and spaces stay.
std::vector<std::string> parseFavourites(std::string_view text);
// Every key followed by "\n"; a key holding a CR or LF is left out (it could not be read back
// as one key).
std::string favouritesText(const std::vector<std::string>& keys);

class Favourites {
 public:
  static Favourites& instance();

  // Clears the list, then reads userFolder()/favourites.txt (nothing more if unreadable).
  void loadFavourites();
  // Writes the list to the file (creating the user folder); a failure is ignored and leaves
  // the old file.
  void saveFavourites();
  bool isFavourite(std::string_view key) const;
  // Removes the first occurrence of key, or appends it; then saves.
  void toggleFavourite(std::string_view key);
  std::vector<std::string> keys() const;
  // The star of a library entry, by its own key or (user entries) an older file's name key.
  bool isFavouriteEntry(const ProgramEntry& entry) const;
  // Stars the entry under its own key, or takes its star off (its own key and the older
  // name key that starred it); then saves.
  void toggleFavouriteEntry(const ProgramEntry& entry);

  Favourites(const Favourites&) = delete;
  Favourites& operator=(const Favourites&) = delete;

 private:
  Favourites() = default;
  mutable std::mutex mutex_;
  std::vector<std::string> keys_;
};

}  // namespace velkor
