// Imports of QLKeysMon.dll, the system-wide keyboard and mouse monitor.
#pragma once
#include <windows.h>

#ifdef QLKEYSMON_BUILD
#define QLKEYSMON_API
#else
#define QLKEYSMON_API __declspec(dllimport)
#endif

extern "C" {
QLKEYSMON_API void WINAPI Initialize(void);
QLKEYSMON_API void WINAPI Finalize(void);
QLKEYSMON_API void WINAPI StartMonitoring(void);
QLKEYSMON_API void WINAPI StopMonitoring(void);
QLKEYSMON_API void WINAPI SetCallback(HWND master, UINT message);
QLKEYSMON_API void WINAPI ClearCallback(void);
QLKEYSMON_API HWND WINAPI GetMasterWindow(void);
QLKEYSMON_API DWORD WINAPI GetMasterProcessID(void);
}
