/*
 * Provides the shared pieces of the folder tests. A fixture loads the folder server, records its
 * object count and creates the root IShellFolder, then on teardown checks that releasing the root
 * brought the count back. Builders produce item ID bytes, including malformed ones. A guard-page
 * buffer places bytes so that any read past their end faults, and a helper turns a STRRET into
 * text.
 */
#include "tests/unit/folder/FolderFixture.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "folder/QFBoardIds.h"
#include "folder/QFServer.h"
#include "folder/QF_Root.h"

namespace foldertest {

void LoadFolderServer() { qfserver::LoadServer(); }

// Two pages are committed and the second made no-access. The bytes are copied to end exactly at
// the boundary, so they must fit in one page. With 4096-byte pages, 66 bytes start at base_ +
// 4030.
GuardedBytes::GuardedBytes(const std::string &bytes) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const DWORD page = info.dwPageSize;
  base_ = static_cast<char *>(VirtualAlloc(nullptr, page * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  VirtualProtect(base_ + page, page, PAGE_NOACCESS, &old);
  data_ = base_ + page - bytes.size();
  std::memcpy(data_, bytes.data(), bytes.size());
}

// Size 0 with MEM_RELEASE frees the whole two-page reservation starting at base_.
GuardedBytes::~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }

// The item starts zero-filled. A name that fills Name is copied without a NUL, and every byte
// after a shorter name stays zero.
std::string BoardItemBytes(const char *name) {
  TBoardItemId item{};
  item.Size = 64;
  std::memcpy(item.Name, name, std::min(std::strlen(name), sizeof item.Name));
  return std::string(reinterpret_cast<const char *>(&item), sizeof item);
}

// The 16-bit size is written low byte first and need not match the payload, which is how malformed
// IDs are built. The two zero bytes form a terminating zero-size ID. ItemBytes(10, "Riverur\0")
// gives 0A 00, 8 bytes, then 00 00: 12 bytes.
std::string ItemBytes(uint16_t size, const std::string &payload, bool terminate) {
  std::string bytes;
  bytes += static_cast<char>(size & 0xFF);
  bytes += static_cast<char>(size >> 8);
  bytes += payload;
  if (terminate) bytes += std::string(2, '\0');
  return bytes;
}

void FolderTest::SetUp() {
  LoadFolderServer();
  // The count is taken before the root exists, so TearDown must release the root for the count to
  // match.
  objectsAtStart_ = qfserver::ObjectCount();
  ASSERT_EQ(S_OK, CreateTheFolder(IID_IShellFolder, reinterpret_cast<void **>(root_.Put())));
}

void FolderTest::TearDown() {
  root_.Reset();
  EXPECT_EQ(objectsAtStart_, qfserver::ObjectCount()) << "an object of the folder leaked";
}

std::string NameOf(IShellFolder *folder, LPCITEMIDLIST id, SHGDNF flags) {
  STRRET name{};
  if (FAILED(folder->GetDisplayNameOf(id, flags, &name))) return "<failed>";
  // Only STRRET_CSTR is read. Offset and wide results show as "<not ANSI>".
  if (name.uType != STRRET_CSTR) return "<not ANSI>";
  return std::string(name.cStr);
}

}  // namespace foldertest
