// The user's favourite programs: an ordered list of keys "P:" + program name, kept in
// favourites.txt in the user folder. Favourites are by name, so every entry of that name
// carries the star.
//
// Threads: UI thread and the host's state thread, possibly at once (one mutex inside); never
// the audio thread.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

std::string favouriteKey(std::string_view programName);  // "P:" + programName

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

  Favourites(const Favourites&) = delete;
  Favourites& operator=(const Favourites&) = delete;

 private:
  Favourites() = default;
  mutable std::mutex mutex_;
  std::vector<std::string> keys_;
};

}  // namespace velkor
