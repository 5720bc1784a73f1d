// Viewer side of bricks the owner keeps in sections of their own: map once, copy once.
#pragma once
#include <windows.h>

#include <cstdint>

namespace riverurov {

// Before a seek: no ticket is left over from an earlier answer.
void ClearBrickTicket(uint8_t *brickBuffer);
// After the seek's answer: copies the first `count` bytes of the brick its ticket names. False
// when there is no valid ticket or the section cannot be had; the caller then asks the owner for
// the bytes through the buffer.
bool CopySharedBrick(const uint8_t *brickBuffer, DWORD count, uint8_t *dest);
// The kept view and owner handle, at unload.
void ReleaseSharedBrickView();

}  // namespace riverurov
