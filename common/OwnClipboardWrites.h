// Clipboard writes this program made itself. A write without an owner window (or with one that is
// not the clips window) would otherwise look like another program's copy to the notes window.
#pragma once
#include <windows.h>

// Brackets one write: while it runs, and afterwards as long as the clipboard's sequence number
// is the one it left, the clipboard content counts as this program's own.
class TOwnClipboardWrite {
 public:
  TOwnClipboardWrite();
  ~TOwnClipboardWrite();
  TOwnClipboardWrite(const TOwnClipboardWrite &) = delete;
  TOwnClipboardWrite &operator=(const TOwnClipboardWrite &) = delete;
};

// Marks the clipboard's present content as written by this program (call with it still open,
// after the last SetClipboardData: a viewer in this thread may hear of it inside CloseClipboard).
void MarkOwnClipboardWrite();
// The clipboard now holds what this program wrote: a write under way, the sequence number a
// write left, or an owner window of this process.
bool IsOwnClipboardWrite();
