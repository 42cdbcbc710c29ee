// Which programs the browser lists for a filter button and a search text, and in which order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// The filter buttons; 0–18 select one category of kCategoryNames.
enum BrowserFilter : int {
  kBrowserAll = -1,         // "All"
  kBrowserFavourites = -2,  // "★ Favourites"
  kBrowserUser = -3,        // "User"
  kBrowserCombi = -4,       // "Combi (multi-layer)": more than one layer
  kBrowserSingle = -5,      // "Single (1 layer)"
};

// UI thread: library indices of the entries that pass filter and match searchText, in library
// order: every word of searchText (split at spaces) occurs somewhere in the entry's name or
// its category's name, in any order (ASCII letters compared without case, every other byte
// exactly). A searchText without words passes every entry; an unknown filter lists nothing.
std::vector<int> browserRows(int filter, std::string_view searchText);

// UI thread: the browser's warning about user program files the library skipped (unreadable
// or larger than its cap), naming the first of them; empty when none was skipped.
std::string skippedFilesNotice(const std::vector<std::string>& skipped);

}  // namespace velkor
