// Copies its argument to the clipboard as CF_TEXT, as any program would; exit code 0 on success.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  const size_t length = std::strlen(commandLine);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
  if (!block) return 1;
  std::memcpy(GlobalLock(block), commandLine, length + 1);
  GlobalUnlock(block);
  for (int tries = 0; tries < 100; ++tries) {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      const bool ok = SetClipboardData(CF_TEXT, block) != nullptr;
      CloseClipboard();
      if (!ok) GlobalFree(block);
      return ok ? 0 : 1;
    }
    Sleep(30);
  }
  GlobalFree(block);
  return 1;
}
