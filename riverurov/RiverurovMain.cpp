// Riverurov.dll: joins the one owner of the clips stack to its viewers across processes.
#include <windows.h>

#include "riverurov/RiverurovSharedBricks.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The shared memory is opened on first use, not here under the loader lock.
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  // Unloaded by FreeLibrary (a shell extension's host goes on): give back the kept brick view.
  if (reason == DLL_PROCESS_DETACH && !reserved) riverurov::ReleaseSharedBrickView();
  return TRUE;
}
