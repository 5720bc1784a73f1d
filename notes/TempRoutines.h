// TEMPORARY until common/routines lands.
#pragma once
#include <windows.h>
#include <string>
#include <cstdint>
#include <cstring>
#include <commctrl.h>
// Blank means space, LF, CR or tab only.
inline bool IsBlankChar(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool IsBlankText(const std::string &t) {
  // A NUL ends the scan, so text after it is not looked at. Empty text counts as blank.
  for (char c : t) { if (c == 0) break; if (!IsBlankChar(c)) return false; }
  return true;
}
// Two sevenths of the primary screen's width in pixels.
inline int DefaultCaptionWidth() { return GetSystemMetrics(SM_CXSCREEN) * 2 / 7; }
// Returns the first line after the leading blanks, cut to 40 characters. An all-blank text gives
// ten spaces. The width argument is ignored.
inline std::string ShortenCaption(const std::string &t, int) {
  size_t a = t.find_first_not_of(" \r\n\t");
  if (a == std::string::npos) return "          ";
  size_t b = t.find_first_of("\r\n", a);
  return t.substr(a, b == std::string::npos ? std::string::npos : b - a).substr(0, 40);
}
inline void ClearSubmenu(HMENU m) { while (GetMenuItemCount(m) > 0) DeleteMenu(m, 0, MF_BYPOSITION); }
inline bool PutTextOnClipboard(const std::string &text, HWND owner, bool empty) {
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (!b) return false;
  // The terminating NUL is copied too, as CF_TEXT requires.
  memcpy(GlobalLock(b), text.c_str(), text.size() + 1); GlobalUnlock(b);
  if (!OpenClipboard(owner)) { GlobalFree(b); return false; }
  if (empty) EmptyClipboard();
  // If SetClipboardData fails, the memory is freed here; if it succeeds, the clipboard owns it.
  if (!SetClipboardData(CF_TEXT, b)) GlobalFree(b);
  CloseClipboard(); return true;
}
// Only the position, id, text and tag are used; the other arguments are ignored.
inline void AddMenuItem(HMENU m, int pos, const std::string &c, bool, UINT_PTR tag, UINT id, int, HIMAGELIST) {
  MENUITEMINFOA i{}; i.cbSize = sizeof i; i.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA; i.wID = id; i.dwItemData = tag;
  i.dwTypeData = const_cast<char *>(c.c_str()); InsertMenuItemA(m, pos, TRUE, &i);
}
inline constexpr uint8_t ModifiedNotes = 1, ModifiedTrash = 2;
inline void ShowTrashFileWarning() {}
