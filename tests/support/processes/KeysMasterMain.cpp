// KeysMaster.exe: binds a master window to QLKeysMon in a process of its own, signals the named
// event given as its argument, and lives until it is killed or closed.
#include <windows.h>

#include "tests/support/KeysMaster.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 2) return 2;
  testsupport::KeysMaster master;
  master.Bind();
  if (HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, __argv[1])) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  // The master's own thread answers; this one only waits for the end.
  WaitForSingleObject(GetCurrentProcess(), INFINITE);
  return 0;
}
