#include "common/routines.h"

#include <algorithm>
#include <climits>
#include "common/OwnClipboardWrites.h"
#include <cstring>
#include <mutex>
#include <map>
#include <utility>
#include <vector>

namespace {

int g_defaultCaptionWidth = 200;

// Deletes the menu font and the shared item bitmaps when the program ends.
struct TMenuResources {
  HFONT font = nullptr;
  std::map<std::pair<HIMAGELIST, int>, HBITMAP> bitmaps;
  ~TMenuResources() {
    if (font) DeleteObject(font);
    for (auto &entry : bitmaps) DeleteObject(entry.second);
  }
};

TMenuResources &Resources() {
  static TMenuResources resources;
  return resources;
}

// A 32-bit bitmap of one image, with its transparency kept, for the item's hbmpItem.
HBITMAP ImageBitmap(HIMAGELIST images, int index) {
  auto key = std::make_pair(images, index);
  auto &cache = Resources().bitmaps;
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  int cx = 0, cy = 0;
  if (!ImageList_GetIconSize(images, &cx, &cy) || cx <= 0 || cy <= 0) return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = cx;
  info.bmiHeader.biHeight = -cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, cx, cy};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    ImageList_Draw(images, index, dc, 0, 0, ILD_TRANSPARENT);
    SelectObject(dc, old);
    DeleteDC(dc);
    cache.emplace(key, bitmap);
  }
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Measures captions in the menu font. With a single-byte code page and a font whose extents are
// the sums of its character widths (checked once against the system's own measurement) the
// widths come from a table; otherwise from GetTextExtentExPoint in a memory DC kept for it.
struct TCaptionMeasurer {
  std::mutex mutex;
  HDC dc = nullptr;
  int dotsWidth = 0;
  int narrowest = 1;
  bool fromTable = false;
  INT widths[256] = {};
  std::vector<INT> extents;  // reused between captions
  bool tried = false;

  bool Ready() {
    if (tried) return dc != nullptr;
    tried = true;
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    SelectObject(dc, MenuFont());
    SIZE dots = {};
    GetTextExtentPoint32A(dc, ".........", 9, &dots);
    dotsWidth = dots.cx;
    if (GetCharWidth32A(dc, 0, 255, widths)) {
      int least = INT_MAX;
      for (int c = 32; c < 256; ++c)
        if (widths[c] > 0 && widths[c] < least) least = widths[c];
      if (least != INT_MAX) narrowest = least;
      CPINFO cp = {};
      fromTable = GetCPInfo(CP_ACP, &cp) && cp.MaxCharSize == 1 && SumsMatch();
    }
    return true;
  }

  bool SumsMatch() {
    std::string sample;
    for (int c = 32; c < 256; ++c) sample += static_cast<char>(c);
    sample += "The quick brown fox jumps over the lazy dog. WAVE AVATAR fi fl ff Ta Te Yo LT";
    std::vector<INT> system(sample.size());
    SIZE size = {};
    if (!GetTextExtentExPointA(dc, sample.data(), static_cast<int>(sample.size()), 0, nullptr,
                               system.data(), &size))
      return false;
    int sum = 0;
    for (size_t i = 0; i < sample.size(); ++i) {
      sum += widths[static_cast<unsigned char>(sample[i])];
      if (sum != system[i]) return false;
    }
    return true;
  }

  // Extents of the first `length` characters (at least), more when that does not pass the width.
  bool Measure(const std::string &line, int width, std::vector<INT> &extents) {
    if (fromTable) {
      extents.clear();
      extents.reserve(line.size());
      int sum = 0;
      for (char c : line) {
        sum += widths[static_cast<unsigned char>(c)];
        extents.push_back(sum);
        // Two past the width covers a doubled "&" behind the first character too wide.
        if (extents.size() >= 2 && extents[extents.size() - 2] > width) break;
      }
      return true;
    }
    size_t length = std::min(line.size(), static_cast<size_t>(std::max(width, 0) / narrowest) / 2 + 16);
    for (;;) {
      extents.resize(length);
      SIZE size = {};
      if (!GetTextExtentExPointA(dc, line.data(), static_cast<int>(length), 0, nullptr,
                                 extents.data(), &size))
        return false;
      if (length == line.size() || (length >= 2 && extents[length - 2] > width)) return true;
      length = std::min(line.size(), length * 2);
    }
  }

  ~TCaptionMeasurer() {
    if (dc) DeleteDC(dc);
  }
};

TCaptionMeasurer &CaptionMeasurer() {
  static TCaptionMeasurer measurer;
  return measurer;
}

UINT InsertPosition(HMENU parent, int position) {
  int count = GetMenuItemCount(parent);
  if (position < 0 || (count >= 0 && position > count)) return static_cast<UINT>(count < 0 ? 0 : count);
  return static_cast<UINT>(position);
}

}  // namespace

int DefaultCaptionWidth() { return g_defaultCaptionWidth; }
void SetDefaultCaptionWidth(int width) { g_defaultCaptionWidth = width; }
void RefreshDefaultCaptionWidth() { g_defaultCaptionWidth = GetSystemMetrics(SM_CXSCREEN) * 2 / 7; }

HFONT MenuFont() {
  TMenuResources &resources = Resources();
  if (!resources.font) {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      resources.font = CreateFontIndirectA(&metrics.lfMenuFont);
    if (!resources.font) resources.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  return resources.font;
}

bool AddMenuItem(HMENU parent, int position, std::string_view caption, bool isDefault,
                 UINT_PTR tag, UINT command, int imageIndex, HIMAGELIST images) {
  if (!parent) return false;
  std::string text(caption);
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING | MIIM_DATA | MIIM_ID | MIIM_STATE;
  item.fType = MFT_STRING;
  item.dwTypeData = text.data();
  item.cch = static_cast<UINT>(text.size());
  item.dwItemData = tag;
  item.wID = command;
  item.fState = isDefault ? MFS_DEFAULT : 0;
  if (imageIndex >= 0 && images) {
    if (HBITMAP bitmap = ImageBitmap(images, imageIndex)) {
      item.fMask |= MIIM_BITMAP;
      item.hbmpItem = bitmap;
    }
  }
  return InsertMenuItemA(parent, InsertPosition(parent, position), TRUE, &item) != FALSE;
}

bool AddMenuSeparator(HMENU parent, int position) {
  if (!parent) return false;
  MENUITEMINFOA item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE;
  item.fType = MFT_SEPARATOR;
  return InsertMenuItemA(parent, InsertPosition(parent, position), TRUE, &item) != FALSE;
}

void ClearSubmenu(HMENU menu) {
  if (!menu) return;
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      ClearSubmenu(sub);
      DeleteMenu(menu, i, MF_BYPOSITION);  // destroys the emptied submenu
    } else {
      RemoveMenu(menu, i, MF_BYPOSITION);
    }
  }
}

UINT_PTR MenuItemTag(HMENU menu, UINT item, bool byPosition) {
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  if (!GetMenuItemInfoA(menu, item, byPosition ? TRUE : FALSE, &info)) return 0;
  return info.dwItemData;
}

std::string ShortenCaption(std::string_view text, int width) {
  if (width <= 0) width = DefaultCaptionWidth();
  size_t start = 0;
  while (start < text.size() && IsBlankChar(text[start])) ++start;
  if (start == text.size() || text[start] == '\0') return std::string(10, ' ');
  size_t stop = start;
  while (stop < text.size() && text[stop] != '\0' && text[stop] != '\r' && text[stop] != '\n') ++stop;

  TCaptionMeasurer &measurer = CaptionMeasurer();
  std::lock_guard<std::mutex> lock(measurer.mutex);
  // Only a prefix can fit: every character is at least the narrowest one wide, and two past the
  // width cover a doubled "&" behind the first character too wide.
  const size_t most = measurer.Ready() ? static_cast<size_t>(width) / measurer.narrowest + 3 : stop - start;
  const std::string_view raw = text.substr(start, std::min(stop - start, most));
  std::string line = EscapeAmpersands(raw);
  std::vector<INT> &extents = measurer.extents;
  if (!measurer.Ready() || !measurer.Measure(line, width, extents)) return line;
  if (raw.size() < stop - start && (extents.empty() || extents.back() <= width)) {
    // Characters narrower than assumed (controls): the whole line then.
    line = EscapeAmpersands(text.substr(start, stop - start));
    if (!measurer.Measure(line, width, extents)) return line;
  }
  // Past the measured prefix every extent counts as too wide; the loops below never look there
  // unless the prefix already ran past the width.
  auto extent = [&](size_t length) {
    if (length == 0) return 0;
    return length <= extents.size() ? extents[length - 1] : INT_MAX;
  };

  // The first character (a doubled "&" counts as one) that makes the result too wide.
  size_t end = 0;
  while (end < line.size()) {
    size_t next = end + (line[end] == '&' ? 2 : 1);
    if (extent(next) > width) {
      end = next;
      break;
    }
    end = next;
  }
  if (extent(end) <= width) return line;
  if (IsBlankChar(line[end - 1])) {
    size_t keep = end - 1;
    while (keep > 0 && IsBlankChar(line[keep - 1])) --keep;
    return line.substr(0, keep);
  }
  const int spare = measurer.dotsWidth / 3;
  while (end > 0) {
    int w = extent(end);
    if (w <= width) {
      if (IsBlankChar(line[end - 1])) return line.substr(0, end);
      if (width - w >= spare) break;
    }
    end -= (line[end - 1] == '&' && end >= 2) ? 2 : 1;
  }
  line.resize(end);
  line += "...";  // within the room EscapeAmpersands reserved
  return line;
}

bool PutTextOnClipboard(std::string_view text, HWND owner, bool emptyFirst) {
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (!block) return false;
  char *bytes = static_cast<char *>(GlobalLock(block));
  if (!bytes) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  GlobalUnlock(block);
  TOwnClipboardWrite own;
  if (!OpenClipboard(owner)) {
    GlobalFree(block);
    return false;
  }
  if (emptyFirst) EmptyClipboard();
  bool set = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(block);
  return set;
}
