// Single instance, the running values in the registry, auto-start and unloading.
#include <windows.h>

#include "app/NotReallyWindow.h"
#include "app/PropsWnd.h"
#include "common/QLHelp.h"
#include "app/Quill.h"
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/registry.h"
#include "engine/ClipperWnd.h"
#include "notes/WhereIsYourSmile.h"

namespace quill {

HANDLE RunningMutex = nullptr;
int HandOverExitCode = 0;
TNotReallyWindow *MainWindow = nullptr;

std::string ProgramPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length < sizeof path ? length : 0);
}

bool InstanceIsRunning() {
  HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, QLRunningMutexName);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

bool AppInit() {
  RunningMutex = CreateMutexA(nullptr, TRUE, QLRunningMutexName);
  if (RunningMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    // Another instance started at the same moment and won.
    CloseHandle(RunningMutex);
    RunningMutex = nullptr;
    return false;
  }
  return RunningMutex != nullptr;
}

void RegisterRunningInstance(HWND mainWindow) {
  SetPropInt(QLEngineSubkey, "MainWnd", static_cast<int>(reinterpret_cast<INT_PTR>(mainWindow)));
  SetPropBool(QLEngineSubkey, "IsRunning", true);
}

void UnregisterRunningInstance() {
  SetPropBool(QLEngineSubkey, "IsRunning", false);
  SetPropInt(QLEngineSubkey, "MainWnd", 0);
}

void SetAutoStart(bool on) {
  if (on) {
    const std::string path = ProgramPath();
    if (path.empty()) return;  // a cut module path would start nothing at logon
    // Quoted: with a blank in the path the logon would try the part before it as a program.
    RegWriteString(HKEY_LOCAL_MACHINE, QLRunKey, QLProgramName, true, ("\"" + path + "\"").c_str());
    return;
  }
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, QLRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, QLProgramName);
    RegCloseKey(key);
  }
}

void UnloadApp() {
  if (Unloading) return;
  Unloading = true;
  CloseAllHelp();
  if (MainWindow && MainWindow->Handle())
    PostMessageA(MainWindow->Handle(), WM_QL_UNLOADAPP, 0, 0);
  else
    TerminateApplication();
}

void TerminateApplication() { PostQuitMessage(0); }

void DestroyApplicationWindows() {
  // Created last, so gone first; closing it stores nothing.
  CloseOptionsDialog();
  if (ClipperWnd) ClipperWnd->DestroyWnd();
  if (NotesWindow) NotesWindow->DestroyWnd();
  if (MainWindow) MainWindow->DestroyWnd();
}

}  // namespace quill
