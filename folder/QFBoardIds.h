// The boards table and the item ID that names a board. Kept free of windows.h: the shell hands
// us these bytes from anywhere, so the reader is plain code over a byte pointer.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t QF_SFGAO_FOLDER = 0x20000000;
inline constexpr uint32_t QF_SHCONTF_FOLDERS = 0x20;

struct TBoardInfo {
  const char *Name;
  const char *Caption;
  const char *Description;
  uint32_t Attributes;
  int32_t IconIndex;
};

inline constexpr int BoardCount = 2;
inline constexpr TBoardInfo Boards[BoardCount] = {
    {"Clipboard", "Work stack", "The last one and other recently copied clips are here",
     QF_SFGAO_FOLDER, 2},
    {"Riverurov", "Riverurov", "Collects text of every item going through clipboard",
     QF_SFGAO_FOLDER, 4},
};

#pragma pack(push, 1)
struct TBoardItemId {
  uint16_t Size;      // always 64
  char Name[62];      // NUL-terminated, rest zero
  uint16_t Terminator;  // the empty item that ends the list
};
#pragma pack(pop)
static_assert(sizeof(TBoardItemId) == 66);
static_assert(offsetof(TBoardItemId, Size) == 0);
static_assert(offsetof(TBoardItemId, Name) == 2);
static_assert(offsetof(TBoardItemId, Terminator) == 64);

inline constexpr uint16_t BoardItemSize = 64;
inline constexpr size_t BoardNameCompareLimit = 31;

// Index of the board an item ID names; anything that is not exactly one board item (null, empty,
// another size, unknown name, two levels) is board 0. Reads only the bytes the items' sizes cover.
int LookupBoard(const void *itemId);
// Fills a zeroed 66-byte block for a board; false for an index out of range.
bool FillBoardItemId(int board, TBoardItemId &item);
