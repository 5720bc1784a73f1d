// Exports with empty bodies until the library is written.
#include "common/clipsRiverurov.h"

extern "C" void WINAPI Activate(HWND /*owner*/) {}
extern "C" void WINAPI Deactivate(void) {}
extern "C" void WINAPI CollectThis(const char */*text*/, BOOL /*notify*/) {}
extern "C" void * WINAPI GetClipInfoBufPtr(void) { return nullptr; }
extern "C" void * WINAPI GetClipPreviewBufPtr(void) { return nullptr; }
extern "C" void * WINAPI GetBrickDataBufPtr(void) { return nullptr; }
extern "C" void WINAPI GetTargetPath(char */*buf264*/) {}
extern "C" void WINAPI PostMsgToViewers(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}
extern "C" void WINAPI SendMsgToViewers(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}
extern "C" DWORD WINAPI AddViewer(HWND /*viewer*/) { return 0; }
extern "C" void WINAPI ReleaseViewer(DWORD /*viewerId*/) {}
extern "C" BOOL WINAPI RiverurovIsActive(void) { return 0; }
extern "C" BOOL WINAPI EngineIsPaused(void) { return 0; }
extern "C" BOOL WINAPI PlainTextModeIsOn(void) { return 0; }
extern "C" DWORD WINAPI GetCurrentProfileId(void) { return 0; }
extern "C" LRESULT WINAPI SendMsgToOwner(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
extern "C" BOOL WINAPI PostMsgToOwner(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
extern "C" BOOL WINAPI GetClipInfo(DWORD /*clipIndex*/, void */*buf12312*/) { return 0; }
extern "C" BOOL WINAPI GetClipPreviewData(DWORD /*clipIndex*/, COLORREF /*background*/, void */*buf262216*/) { return 0; }
extern "C" UINT WINAPI GetBrickFormat(DWORD /*clipIndex*/, DWORD /*brickIndex*/) { return 0; }
extern "C" DWORD WINAPI GetBrickSize(DWORD /*clipIndex*/, DWORD /*brickIndex*/) { return 0; }
extern "C" LONG WINAPI FindBrickFormat(DWORD /*clipIndex*/, UINT /*format*/) { return -1; }
extern "C" BOOL WINAPI GetBrickData(DWORD /*clipIndex*/, DWORD /*brickIndex*/, DWORD /*count*/, void */*dest*/) { return 0; }
extern "C" BOOL WINAPI SaveClip(DWORD /*clipIndex*/, const char */*path*/) { return 0; }
extern "C" BOOL WINAPI LoadClip(const char */*path*/, BOOL /*showError*/) { return 0; }
extern "C" DWORD WINAPI GetCollectedTextLength(void) { return 0; }
extern "C" DWORD WINAPI GetCollectedText(char */*buf*/, DWORD /*capacity*/) { return 0; }
extern "C" void WINAPI ClearTextBuf(BOOL /*notify*/) {}
extern "C" void WINAPI IgnoreNextCollectThisCall(void) {}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
