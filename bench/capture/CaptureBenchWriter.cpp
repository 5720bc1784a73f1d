// CaptureBenchWriter <format: "text", "wave" or a registered name> <bytes> <fill byte>
// Empties the clipboard and puts one format of that size on it, then ends.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 4) return 2;
  const std::string name = __argv[1];
  const SIZE_T size = strtoul(__argv[2], nullptr, 10);
  const int fill = atoi(__argv[3]);
  const UINT format = name == "text"   ? CF_TEXT
                      : name == "wave" ? CF_WAVE
                                       : RegisterClipboardFormatA(name.c_str());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!block || !format) return 3;
  auto *p = static_cast<char *>(GlobalLock(block));
  memset(p, 'a' + fill % 26, size);
  // Text ends in a zero; the fill byte makes every run's data new.
  if (format == CF_TEXT && size) p[size - 1] = '\0';
  GlobalUnlock(block);
  for (int attempt = 0; attempt < 200 && !OpenClipboard(nullptr); ++attempt) Sleep(5);
  EmptyClipboard();
  const bool ok = SetClipboardData(format, block) != nullptr;
  CloseClipboard();
  return ok ? 0 : 4;
}
