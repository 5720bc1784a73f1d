// Riverurov.dll: joins the one owner of the clips stack to its viewers across processes.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The shared memory is opened on first use, not here under the loader lock.
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
