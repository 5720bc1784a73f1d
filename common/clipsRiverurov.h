// Imports of Riverurov.dll, the bridge between the one owner of the clips stack and its viewers.
#pragma once
#include <windows.h>

#ifdef RIVERUROV_BUILD
#define RIVERUROV_API
#else
#define RIVERUROV_API __declspec(dllimport)
#endif

extern "C" {
// owner side
RIVERUROV_API void WINAPI Activate(HWND owner);
RIVERUROV_API void WINAPI Deactivate(void);
RIVERUROV_API void WINAPI CollectThis(const char *text, BOOL notify);
RIVERUROV_API void *WINAPI GetClipInfoBufPtr(void);
RIVERUROV_API void *WINAPI GetClipPreviewBufPtr(void);
RIVERUROV_API void *WINAPI GetBrickDataBufPtr(void);
RIVERUROV_API void WINAPI GetTargetPath(char *buf264);
RIVERUROV_API void WINAPI PostMsgToViewers(UINT msg, WPARAM wParam, LPARAM lParam);
RIVERUROV_API void WINAPI SendMsgToViewers(UINT msg, WPARAM wParam, LPARAM lParam);
// viewer side
RIVERUROV_API DWORD WINAPI AddViewer(HWND viewer);
RIVERUROV_API void WINAPI ReleaseViewer(DWORD viewerId);
RIVERUROV_API BOOL WINAPI RiverurovIsActive(void);
RIVERUROV_API BOOL WINAPI EngineIsPaused(void);
RIVERUROV_API BOOL WINAPI PlainTextModeIsOn(void);
RIVERUROV_API DWORD WINAPI GetCurrentProfileId(void);
RIVERUROV_API LRESULT WINAPI SendMsgToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
RIVERUROV_API BOOL WINAPI PostMsgToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
RIVERUROV_API BOOL WINAPI GetClipInfo(DWORD clipIndex, void *buf12312);
RIVERUROV_API BOOL WINAPI GetClipPreviewData(DWORD clipIndex, COLORREF background, void *buf262216);
RIVERUROV_API UINT WINAPI GetBrickFormat(DWORD clipIndex, DWORD brickIndex);
RIVERUROV_API DWORD WINAPI GetBrickSize(DWORD clipIndex, DWORD brickIndex);
RIVERUROV_API LONG WINAPI FindBrickFormat(DWORD clipIndex, UINT format);
RIVERUROV_API BOOL WINAPI GetBrickData(DWORD clipIndex, DWORD brickIndex, DWORD count, void *dest);
RIVERUROV_API BOOL WINAPI SaveClip(DWORD clipIndex, const char *path);
RIVERUROV_API BOOL WINAPI LoadClip(const char *path, BOOL showError);
RIVERUROV_API DWORD WINAPI GetCollectedTextLength(void);
RIVERUROV_API DWORD WINAPI GetCollectedText(char *buf, DWORD capacity);
RIVERUROV_API void WINAPI ClearTextBuf(BOOL notify);
RIVERUROV_API void WINAPI IgnoreNextCollectThisCall(void);
}
