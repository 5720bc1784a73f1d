// The recently opened notes files: most recent first, at most 25, never one of the hot files, no
// name twice (file names compared without regard to case, as Windows compares them).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TRecentFiles {
 public:
  static constexpr size_t MaxEntries = 25;
  // The stored value joins the entries with this.
  static constexpr char Separator = ';';

  using TExists = std::function<bool(const std::string &)>;

  void SetHotFiles(std::vector<std::string> hot) { hot_ = std::move(hot); }
  bool IsHot(const std::string &path) const;
  bool Contains(const std::string &path) const;

  // The stored value, split: full paths of existing files only, hot files and twins left out,
  // until MaxEntries are held.
  void Load(const std::string &joined, const TExists &exists);
  // Moves the path to the front, or inserts it there (the oldest one dropping out past
  // MaxEntries). Hot files are never listed. False when nothing changed.
  bool Add(const std::string &path);
  void Remove(const std::string &path);
  // Entries 1 to the end whose file is gone, removed from the last one backwards; entry 0 is
  // never tested.
  void Prune(const TExists &exists);
  // The value to store. A path holding the separator cannot come back from it: it stays in the
  // list for this run but is not written.
  std::string Joined() const;

  const std::vector<std::string> &Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
  std::vector<std::string> hot_;
};

// A full path: "X:\..." or "\\server\share\...".
bool IsFullPath(const std::string &path);
