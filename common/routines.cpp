#include "common/routines.h"

#include <cstring>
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
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  if (IsBlankText(text)) return std::string(10, ' ');
  size_t start = 0;
  while (start < text.size() && IsBlankChar(text[start])) ++start;
  size_t stop = text.find_first_of("\r\n", start);
  if (stop == std::string_view::npos) stop = text.size();
  std::string line = EscapeAmpersands(text.substr(start, stop - start));
  if (line.empty()) return line;

  // One measurement of every prefix gives what measuring after each appended character gives.
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  std::vector<INT> extents(line.size());
  SIZE size = {};
  bool measured = GetTextExtentExPointA(dc, line.data(), static_cast<int>(line.size()), 0,
                                        nullptr, extents.data(), &size) != FALSE;
  SIZE dots = {};
  GetTextExtentPoint32A(dc, ".........", 9, &dots);
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  if (!measured) return line;
  auto extent = [&](size_t length) { return length == 0 ? 0 : extents[length - 1]; };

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
  const int spare = dots.cx / 3;
  while (end > 0) {
    int w = extent(end);
    if (w <= width) {
      if (IsBlankChar(line[end - 1])) return line.substr(0, end);
      if (width - w >= spare) break;
    }
    end -= (line[end - 1] == '&' && end >= 2) ? 2 : 1;
  }
  return line.substr(0, end) + "...";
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
