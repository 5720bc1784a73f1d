// The folder's code linked into the test: the load sequence run once, the root created directly.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <string>

#include "folder/QFCom.h"

namespace foldertest {

// Runs the library's load sequence in this process (once).
void LoadFolderServer();

// A block of `size` bytes ending right before a no-access page: reading past it faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string &bytes);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;
  const void *Get() const { return data_; }

 private:
  char *base_ = nullptr;
  char *data_ = nullptr;
};

// Item IDs of every kind the shell (or anyone) could hand over.
std::string BoardItemBytes(const char *name);  // a well-formed 66-byte board item ID
std::string ItemBytes(uint16_t size, const std::string &payload, bool terminate = true);

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TComPtr<IShellFolder> root_;
  LONG objectsAtStart_ = 0;
};

// The text of a STRRET from the folder.
std::string NameOf(IShellFolder *folder, LPCITEMIDLIST id, SHGDNF flags = SHGDN_NORMAL);

}  // namespace foldertest
