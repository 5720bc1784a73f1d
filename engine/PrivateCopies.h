// Copies other programs mark as not to be kept (password managers do), and the mark Quillory
// puts on its own restores so that other clipboard tools skip them.
#pragma once
#include <windows.h>

#include <vector>

namespace privacy {

inline constexpr char ExcludeFormatName[] = "ExcludeClipboardContentFromMonitorProcessing";
inline constexpr char HistoryFormatName[] = "CanIncludeInClipboardHistory";
inline constexpr char ViewerIgnoreFormatName[] = "Clipboard Viewer Ignore";

struct TMarkerFormats {
  UINT Exclude = 0;
  UINT History = 0;
  UINT ViewerIgnore = 0;
};
// Registered once per process; a format the system refused stays 0.
const TMarkerFormats &MarkerFormats();

// With the clipboard open: whether what is on it says "do not keep". The secret itself is never
// read; only the history flag's first four bytes are, and a flag that is short or unreadable
// counts as "do not keep".
bool ClipboardIsPrivate();
// The same, for the open clipboard's formats already listed: only the history flag is fetched,
// and only when it is there.
bool FormatsArePrivate(const std::vector<UINT> &formats);

// With the clipboard open and being filled: adds the viewer-ignore mark.
void MarkIgnorable();

}  // namespace privacy
