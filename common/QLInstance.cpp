#include "common/QLInstance.h"

#include "common/QLCoreDefs.h"
#include "common/registry.h"

bool PostToRunningInstance(UINT message, bool allowForeground) {
  const int value = RegReadIntDef(QLRootHKey, QLEngineKey, "MainWnd", 0);
  if (value == 0) return false;
  const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
  // A value left by a crashed instance may name a reused handle of some other program's window:
  // our numbers must not reach it.
  char className[64] = {};
  if (!GetClassNameA(window, className, sizeof className) ||
      lstrcmpA(className, QLMainWindowClassName) != 0)
    return false;
  if (allowForeground) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId) AllowSetForegroundWindow(processId);
  }
  return PostMessageA(window, message, 0, 0) != FALSE;
}
