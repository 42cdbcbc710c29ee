// The browser's list rules: filter buttons and the search text.
#include "library/browser_rows.h"

#include <string>

#include "library/favourites.h"
#include "library/program_library.h"
#include "library/program_record.h"

namespace velkor {
namespace {

// Only A–Z change, so a search with other bytes (UTF-8 letters included) matches exactly.
std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool passesFilter(int filter, const ProgramEntry& entry, const Favourites& favourites) {
  switch (filter) {
    case kBrowserAll: return true;
    case kBrowserFavourites: return favourites.isFavourite(favouriteKey(entry.name));
    case kBrowserUser: return entry.isUser;
    case kBrowserCombi: return entry.layerCount > 1;
    case kBrowserSingle: return entry.layerCount <= 1;
    default: return filter >= 0 && filter < kCategoryCount && entry.category == filter;
  }
}

}  // namespace

std::vector<int> browserRows(int filter, std::string_view searchText) {
  const std::string search = lowerAscii(searchText);
  const std::vector<ProgramEntry> entries = ProgramLibrary::instance().entries();
  const Favourites& favourites = Favourites::instance();
  std::vector<int> rows;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ProgramEntry& entry = entries[i];
    if (!search.empty() && lowerAscii(entry.name).find(search) == std::string::npos) continue;
    if (!passesFilter(filter, entry, favourites)) continue;
    rows.push_back(static_cast<int>(i));
  }
  return rows;
}

}  // namespace velkor
