/*
 * Builds board item IDs in the shell allocator and answers attribute and display-name queries for
 * them. Both answers go through LookupBoard, so an unknown ID is treated as board 0.
 */
#include "folder/QFBoards.h"

#include <cstring>

#include "folder/QFServer.h"

LPITEMIDLIST MakeBoardItemId(int board) {
  IMalloc *allocator = qfserver::ShellAllocator();
  if (!allocator || board < 0 || board >= BoardCount) return nullptr;
  auto *item = static_cast<TBoardItemId *>(allocator->Alloc(sizeof(TBoardItemId)));
  if (!item) return nullptr;
  std::memset(item, 0, sizeof *item);
  FillBoardItemId(board, *item);
  return reinterpret_cast<LPITEMIDLIST>(item);
}

// Uses the shell allocator when it is available and CoTaskMemFree otherwise.
void FreeItemId(LPITEMIDLIST id) {
  if (!id) return;
  if (IMalloc *allocator = qfserver::ShellAllocator())
    allocator->Free(id);
  else
    CoTaskMemFree(id);
}

HRESULT BoardAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY ids, SFGAOF *flags) {
  if (!flags) return E_POINTER;
  if (count > 0 && !ids) return E_INVALIDARG;
  // Only the first ID is looked up; the caller's flags are narrowed to that board's attributes.
  if (count > 0) *flags &= Boards[LookupBoard(ids[0])].Attributes;
  return S_OK;
}

HRESULT BoardDisplayNameOf(PCUITEMID_CHILD id, STRRET *name) {
  if (!name) return E_POINTER;
  // Whatever the flags: the caption, in the ANSI form.
  name->uType = STRRET_CSTR;
  // lstrcpynA truncates the caption to cStr's size and always ends it with a NUL.
  lstrcpynA(name->cStr, Boards[LookupBoard(id)].Caption, sizeof name->cStr);
  return S_OK;
}
