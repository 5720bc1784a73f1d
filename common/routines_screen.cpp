#include "common/routines_screen.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/routines.h"

namespace {
constexpr size_t MaxDrawnPath = 512;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
int CursorWidth() { return GetSystemMetrics(SM_CXCURSOR); }
int CursorHeight() { return GetSystemMetrics(SM_CYCURSOR); }

std::string ShortenPath(std::string_view path, int width) {
  std::string text = EscapeAmpersands(path);
  // The drawing call shortens only the first thousand or so characters: a path longer than any
  // menu could show loses its middle here first.
  if (text.size() > MaxDrawnPath) {
    const size_t keep = MaxDrawnPath / 2 - 4;
    text = text.substr(0, keep) + "...\\" + text.substr(text.size() - keep);
  }
  if (width <= 0) width = DefaultCaptionWidth();
  // No prefix processing: the doubled "&" must come back as it went in. DT_MODIFYSTRING writes
  // the shortened text back, and may make it longer than it was (an ellipsis in front of a short
  // text): leave room for that.
  std::vector<char> buffer(text.size() + 8, '\0');
  std::copy(text.begin(), text.end(), buffer.begin());
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return text;
  HGDIOBJ old = SelectObject(dc, MenuFont());
  RECT r{0, 0, width, 1000};
  DrawTextA(dc, buffer.data(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::string(buffer.data());
}
