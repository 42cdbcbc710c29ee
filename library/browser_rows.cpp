// The browser's list rules: filter buttons and the search text.
#include "library/browser_rows.h"

#include <algorithm>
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

// The search's words: runs of bytes between spaces.
std::vector<std::string> searchWords(std::string_view text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(lowerAscii(text.substr(start, end - start)));
    start = end + 1;
  }
  return words;
}

// Every word occurs somewhere in the name or the category's name, in any order.
bool matchesSearch(const ProgramEntry& entry, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  std::string where = lowerAscii(entry.name);
  if (entry.category >= 0 && entry.category < kCategoryCount) {
    where += '\n';  // no word spans name and category
    where += lowerAscii(kCategoryNames[static_cast<size_t>(entry.category)]);
  }
  for (const std::string& word : words)
    if (where.find(word) == std::string::npos) return false;
  return true;
}

bool passesFilter(int filter, const ProgramEntry& entry, const Favourites& favourites) {
  switch (filter) {
    case kBrowserAll: return true;
    case kBrowserFavourites: return favourites.isFavouriteEntry(entry);
    case kBrowserUser: return entry.isUser;
    case kBrowserCombi: return entry.layerCount > 1;
    case kBrowserSingle: return entry.layerCount <= 1;
    default: return filter >= 0 && filter < kCategoryCount && entry.category == filter;
  }
}

}  // namespace

std::vector<int> browserRows(int filter, std::string_view searchText) {
  const std::vector<std::string> words = searchWords(searchText);
  const std::vector<ProgramEntry> entries = ProgramLibrary::instance().entries();
  const Favourites& favourites = Favourites::instance();
  std::vector<int> rows;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ProgramEntry& entry = entries[i];
    if (!matchesSearch(entry, words)) continue;
    if (!passesFilter(filter, entry, favourites)) continue;
    rows.push_back(static_cast<int>(i));
  }
  return rows;
}

std::string skippedFilesNotice(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return {};
  // The first file's name is cut so that the line fits beside the entry count.
  constexpr size_t kMaxShownName = 40;
  std::string first = skipped.front();
  if (first.size() > kMaxShownName) {
    size_t cut = kMaxShownName;
    while (cut > 0 && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80) --cut;
    first = first.substr(0, cut) + "...";
  }
  if (skipped.size() == 1) return "skipped " + first + ": unreadable or larger than 1 MiB";
  return "skipped " + std::to_string(skipped.size()) + " files (" + first +
         ", ...): unreadable or larger than 1 MiB";
}

}  // namespace velkor
