/*
 * Recognises the clipboard marker formats by which other programs ask that a copy not be kept, and
 * adds the viewer-ignore marker to a clipboard being filled. The three format ids are registered
 * once and shared. Each check skips a zero id, so a marker the system refused to register is never
 * found.
 */
#include "engine/PrivateCopies.h"

#include <cstring>

namespace privacy {

const TMarkerFormats &MarkerFormats() {
  static const TMarkerFormats formats = [] {
    TMarkerFormats f;
    f.Exclude = RegisterClipboardFormatA(ExcludeFormatName);
    f.History = RegisterClipboardFormatA(HistoryFormatName);
    f.ViewerIgnore = RegisterClipboardFormatA(ViewerIgnoreFormatName);
    return f;
  }();
  return formats;
}

namespace {

// The history flag: a DWORD, 0 = keep out of any history. In doubt, a secret is not kept.
bool HistoryForbidden(UINT format) {
  HANDLE data = GetClipboardData(format);
  if (!data || GlobalSize(data) < sizeof(DWORD)) return true;
  const void *bytes = GlobalLock(data);
  if (!bytes) return true;
  DWORD value = 0;
  std::memcpy(&value, bytes, sizeof value);
  GlobalUnlock(data);
  return value == 0;
}

}  // namespace

bool ClipboardIsPrivate() {
  const TMarkerFormats &f = MarkerFormats();
  if (f.Exclude && IsClipboardFormatAvailable(f.Exclude)) return true;
  if (f.ViewerIgnore && IsClipboardFormatAvailable(f.ViewerIgnore)) return true;
  // The history flag's presence alone does not decide; its value does, so the flag is fetched only
  // when the format is on the clipboard.
  return f.History && IsClipboardFormatAvailable(f.History) && HistoryForbidden(f.History);
}

bool FormatsArePrivate(const std::vector<UINT> &formats) {
  const TMarkerFormats &f = MarkerFormats();
  bool history = false;
  for (UINT format : formats) {
    if (format == 0) continue;
    if (format == f.Exclude || format == f.ViewerIgnore) return true;
    if (format == f.History) history = true;
  }
  // Exclude or viewer-ignore in the list decides at once; the history flag's value is read only
  // after the whole list has shown that it is present.
  return history && HistoryForbidden(f.History);
}

void MarkIgnorable() {
  const UINT format = MarkerFormats().ViewerIgnore;
  if (!format) return;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
  if (!block) return;
  if (void *p = GlobalLock(block)) {
    *static_cast<char *>(p) = 0;
    GlobalUnlock(block);
  }
  if (!SetClipboardData(format, block)) GlobalFree(block);
}

}  // namespace privacy
