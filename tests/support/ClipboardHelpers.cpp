/*
 * Test helpers that put formats on the clipboard and read them back through the Win32 clipboard
 * API. Every helper opens the clipboard with OpenClipboardRetry and closes it again before
 * returning on each path, so no call leaves the clipboard held against the program under test.
 */
#include "tests/support/ClipboardHelpers.h"

#include <cstring>

namespace testsupport {

bool OpenClipboardRetry(HWND owner, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!OpenClipboard(owner)) {
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap. The loop polls
    // every 5 ms and gives up after timeoutMs.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(5);
  }
  return true;
}

bool SetClipboardFormats(const std::vector<std::pair<UINT, Bytes>> &formats) {
  if (!OpenClipboardRetry()) return false;
  bool ok = EmptyClipboard() != FALSE;
  for (const auto &[format, bytes] : formats) {
    if (!ok) break;
    // An empty format still gets a one-byte block, so SetClipboardData always receives memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size() ? bytes.size() : 1);
    if (!block) {
      ok = false;
      break;
    }
    void *p = GlobalLock(block);
    if (!bytes.empty()) memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    // Once set, the block belongs to the clipboard; it is freed here only when setting fails. The
    // loop then stops, and any formats already set stay on the clipboard.
    if (!SetClipboardData(format, block)) {
      GlobalFree(block);
      ok = false;
    }
  }
  CloseClipboard();
  return ok;
}

bool SetClipboardText(const std::string &text) {
  // The size includes the terminating zero.
  return SetClipboardFormats({{CF_TEXT, Bytes(text.c_str(), text.size() + 1)}});
}

bool EmptyTheClipboard() {
  if (!OpenClipboardRetry()) return false;
  const bool ok = EmptyClipboard() != FALSE;
  CloseClipboard();
  return ok;
}

std::optional<Bytes> GetClipboardFormat(UINT format) {
  if (!OpenClipboardRetry()) return std::nullopt;
  std::optional<Bytes> result;
  if (HANDLE data = GetClipboardData(format)) {
    // GlobalSize may exceed the bytes that were written, so the result can carry trailing bytes;
    // GetClipboardText cuts them off at the first zero.
    const SIZE_T size = GlobalSize(data);
    if (const void *p = GlobalLock(data)) {
      result = Bytes(static_cast<const char *>(p), size);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return result;
}

std::optional<std::string> GetClipboardText() {
  auto bytes = GetClipboardFormat(CF_TEXT);
  if (!bytes) return std::nullopt;
  return std::string(bytes->c_str());  // up to the first zero
}

std::vector<UINT> ClipboardFormats() {
  std::vector<UINT> formats;
  if (!OpenClipboardRetry()) return formats;
  // Enumeration starts from 0 and ends when 0 comes back.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  CloseClipboard();
  return formats;
}

UINT RegisterFormat(const char *name) { return RegisterClipboardFormatA(name); }

}  // namespace testsupport
