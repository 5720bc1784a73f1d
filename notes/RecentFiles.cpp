#include "notes/RecentFiles.h"

#include <algorithm>

#include "notes/RecordsFile.h"

namespace {
// A stored value of thousands of pieces is not walked to its end looking for existing files.
constexpr size_t MaxPiecesExamined = 4 * TRecentFiles::MaxEntries;
}  // namespace

bool IsFullPath(const std::string &path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return true;
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\' && path[2] != '.' &&
         path[2] != '?';
}

bool TRecentFiles::IsHot(const std::string &path) const {
  return std::any_of(hot_.begin(), hot_.end(), [&](const std::string &h) { return SameFileName(h, path); });
}

bool TRecentFiles::Contains(const std::string &path) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const std::string &e) { return SameFileName(e, path); });
}

void TRecentFiles::Load(const std::string &joined, const TExists &exists) {
  entries_.clear();
  size_t examined = 0;
  size_t start = 0;
  while (start <= joined.size() && entries_.size() < MaxEntries && examined < MaxPiecesExamined) {
    size_t end = joined.find(Separator, start);
    if (end == std::string::npos) end = joined.size();
    const std::string piece = joined.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    ++examined;
    if (!IsFullPath(piece) || Contains(piece) || IsHot(piece)) continue;
    if (exists && exists(piece)) entries_.push_back(piece);
  }
}

bool TRecentFiles::Add(const std::string &path) {
  if (path.empty() || IsHot(path)) return false;
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const std::string &e) { return SameFileName(e, path); });
  if (found != entries_.end()) entries_.erase(found);
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > MaxEntries) entries_.resize(MaxEntries);
  return true;
}

void TRecentFiles::Remove(const std::string &path) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const std::string &e) { return SameFileName(e, path); }),
                 entries_.end());
}

void TRecentFiles::Prune(const TExists &exists) {
  for (size_t i = entries_.size(); i-- > 1;)
    if (!exists || !exists(entries_[i])) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string TRecentFiles::Joined() const {
  std::string joined;
  for (const std::string &e : entries_) {
    if (e.find(Separator) != std::string::npos) continue;
    if (!joined.empty()) joined += Separator;
    joined += e;
  }
  return joined;
}
