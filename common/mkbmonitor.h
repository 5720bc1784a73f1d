// Imports of QLKeysMon.dll, the system-wide keyboard and mouse monitor.
#pragma once
#include <windows.h>

#ifdef QLKEYSMON_BUILD
#define QLKEYSMON_API
#else
#define QLKEYSMON_API __declspec(dllimport)
#endif

// The library forwards every keystroke and every left/right/middle button press of the desktop to
// one master window with the message given to SetCallback: keys as (virtual key, keystroke flags),
// button presses as (1, 0). An answer of exactly 1 to a key discards it; a master that does not
// answer within a few hundred milliseconds counts as answering 0. All copies of the library share
// their state in one named block (keysmon/QLKeysMonBlock.h).
extern "C" {
QLKEYSMON_API void WINAPI Initialize(void);
QLKEYSMON_API void WINAPI Finalize(void);
// Installs the pair of hooks unless one is installed; a pair left by a master process that has
// ended is removed and replaced.
QLKEYSMON_API void WINAPI StartMonitoring(void);
QLKEYSMON_API void WINAPI StopMonitoring(void);
QLKEYSMON_API void WINAPI SetCallback(HWND master, UINT message);
QLKEYSMON_API void WINAPI ClearCallback(void);
QLKEYSMON_API HWND WINAPI GetMasterWindow(void);
QLKEYSMON_API DWORD WINAPI GetMasterProcessID(void);
}
