// Exports with empty bodies until the library is written.
#include "common/mkbmonitor.h"

extern "C" void WINAPI Initialize(void) {}
extern "C" void WINAPI Finalize(void) {}
extern "C" void WINAPI StartMonitoring(void) {}
extern "C" void WINAPI StopMonitoring(void) {}
extern "C" void WINAPI SetCallback(HWND /*master*/, UINT /*message*/) {}
extern "C" void WINAPI ClearCallback(void) {}
extern "C" HWND WINAPI GetMasterWindow(void) { return 0; }
extern "C" DWORD WINAPI GetMasterProcessID(void) { return 0; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
