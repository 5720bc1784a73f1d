#include "folder/QFBoardIds.h"

#include <cstring>

namespace {

uint16_t ReadSize(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

int LookupBoard(const void *itemId) {
  if (!itemId) return 0;
  const auto *bytes = static_cast<const unsigned char *>(itemId);
  if (ReadSize(bytes) != BoardItemSize) return 0;
  // The list goes on past a size-64 item: a second level is not a board of ours.
  if (ReadSize(bytes + BoardItemSize) != 0) return 0;
  const char *name = reinterpret_cast<const char *>(bytes + offsetof(TBoardItemId, Name));
  for (int i = 0; i < BoardCount; ++i) {
    // strncmp stops at the first difference or NUL, inside the 62 name bytes.
    if (std::strncmp(name, Boards[i].Name, BoardNameCompareLimit) == 0) return i;
  }
  return 0;
}

bool FillBoardItemId(int board, TBoardItemId &item) {
  if (board < 0 || board >= BoardCount) return false;
  item = {};
  item.Size = BoardItemSize;
  std::strncpy(item.Name, Boards[board].Name, sizeof item.Name - 1);
  return true;
}
