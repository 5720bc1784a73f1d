// Board item IDs made with the shell's allocator, and the answers both folder objects share.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include "folder/QFBoardIds.h"

// A 66-byte board item ID from the shell allocator (the receiver frees it); null for an index
// out of range or when the allocation fails.
LPITEMIDLIST MakeBoardItemId(int board);
void FreeItemId(LPITEMIDLIST id);

// GetAttributesOf and GetDisplayNameOf of a board item, shared by the root and the board folders.
HRESULT BoardAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY ids, SFGAOF *flags);
HRESULT BoardDisplayNameOf(PCUITEMID_CHILD id, STRRET *name);
