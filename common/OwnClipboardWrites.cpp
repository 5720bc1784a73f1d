/*
 * Decides whether the clipboard holds this program's own write, by checking three things in order:
 * brackets still open, the sequence number the last mark saw, and the clipboard owner's process.
 */
#include "common/OwnClipboardWrites.h"

namespace {
int g_depth = 0;
bool g_marked = false;
DWORD g_sequence = 0;
}  // namespace

TOwnClipboardWrite::TOwnClipboardWrite() { ++g_depth; }

TOwnClipboardWrite::~TOwnClipboardWrite() {
  // Marks before the depth drops, so the write is never unclaimed in between.
  MarkOwnClipboardWrite();
  --g_depth;
}

void MarkOwnClipboardWrite() {
  g_sequence = GetClipboardSequenceNumber();
  g_marked = true;
}

bool IsOwnClipboardWrite() {
  if (g_depth > 0) return true;
  if (g_marked && GetClipboardSequenceNumber() == g_sequence) return true;
  DWORD process = 0;
  if (HWND owner = GetClipboardOwner()) GetWindowThreadProcessId(owner, &process);
  return process != 0 && process == GetCurrentProcessId();
}
