// Plays a running Quillory that hangs: the mutex exists, MainWnd names a live window, but no
// message is ever handled. Ends by itself after the time given as its argument (ms).
#include <windows.h>

#include <cstdlib>

#include "common/QLCoreDefs.h"
#include "common/registry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  const DWORD lifetime = commandLine && *commandLine ? strtoul(commandLine, nullptr, 10) : 120000;
  HANDLE mutex = CreateMutexA(nullptr, TRUE, QLRunningMutexName);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = "TNotReallyWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "hung", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, instance, nullptr);
  RegWriteInt(QLRootHKey, QLEngineKey, "MainWnd", true,
              static_cast<int>(reinterpret_cast<INT_PTR>(window)));
  Sleep(lifetime);
  DestroyWindow(window);
  CloseHandle(mutex);
  return 0;
}
