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
// Registers the owner window; viewers get 1326 (posted). Deactivate forgets it (1327), and only
// from the owner's own process.
RIVERUROV_API void WINAPI Activate(HWND owner);
RIVERUROV_API void WINAPI Deactivate(void);
// Appends text (at most 131071 characters are kept; the oldest give way); notify sends 1328 to
// every viewer. The owner's own call is skipped once after IgnoreNextCollectThisCall.
RIVERUROV_API void WINAPI CollectThis(const char *text, BOOL notify);
RIVERUROV_API void *WINAPI GetClipInfoBufPtr(void);
RIVERUROV_API void *WINAPI GetClipPreviewBufPtr(void);
RIVERUROV_API void *WINAPI GetBrickDataBufPtr(void);  // BrickDataBufferSize bytes (QLProtocol.h)
RIVERUROV_API void WINAPI GetTargetPath(char *buf264);
RIVERUROV_API void WINAPI PostMsgToViewers(UINT msg, WPARAM wParam, LPARAM lParam);
RIVERUROV_API void WINAPI SendMsgToViewers(UINT msg, WPARAM wParam, LPARAM lParam);
// viewer side
// With no owner every request answers at once: 0, FALSE or -1. Requests wait for a hung owner
// only briefly (SMTO_ABORTIFHUNG); saves, loads, previews and brick data get half a minute.
// Every request below reports on return through GetLastError(): ERROR_TIMEOUT when the owner did
// not answer (hung or too slow), 0 otherwise, so "no answer" is told from an answer of 0/FALSE.
RIVERUROV_API DWORD WINAPI AddViewer(HWND viewer);
RIVERUROV_API void WINAPI ReleaseViewer(DWORD viewerId);
RIVERUROV_API BOOL WINAPI RiverurovIsActive(void);
RIVERUROV_API BOOL WINAPI EngineIsPaused(void);
RIVERUROV_API BOOL WINAPI PlainTextModeIsOn(void);
RIVERUROV_API DWORD WINAPI GetCurrentProfileId(void);
RIVERUROV_API LRESULT WINAPI SendMsgToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
RIVERUROV_API BOOL WINAPI PostMsgToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
// TRUE only when the owner wrote the record for this request; otherwise FALSE and buf zeroed.
RIVERUROV_API BOOL WINAPI GetClipInfo(DWORD clipIndex, void *buf12312);
// As GetClipInfo; a picture that did not fit leaves the facts and a zero header.
RIVERUROV_API BOOL WINAPI GetClipPreviewData(DWORD clipIndex, COLORREF background, void *buf262216);
RIVERUROV_API UINT WINAPI GetBrickFormat(DWORD clipIndex, DWORD brickIndex);
RIVERUROV_API DWORD WINAPI GetBrickSize(DWORD clipIndex, DWORD brickIndex);
RIVERUROV_API LONG WINAPI FindBrickFormat(DWORD clipIndex, UINT format);
// The brick's first count bytes; FALSE and dest zeroed unless the owner copied all of them.
RIVERUROV_API BOOL WINAPI GetBrickData(DWORD clipIndex, DWORD brickIndex, DWORD count, void *dest);
// A path of 264 characters or more fails without asking the owner.
RIVERUROV_API BOOL WINAPI SaveClip(DWORD clipIndex, const char *path);
RIVERUROV_API BOOL WINAPI LoadClip(const char *path, BOOL showError);
RIVERUROV_API DWORD WINAPI GetCollectedTextLength(void);
RIVERUROV_API DWORD WINAPI GetCollectedText(char *buf, DWORD capacity);
RIVERUROV_API void WINAPI ClearTextBuf(BOOL notify);
// Which state of the collected text a copy of it is: Rewrites counts replacements and clears,
// Appended the bytes CollectThis ever appended (both wrap); Length is the text's length.
struct TCollectedTextState {
  DWORD Rewrites;
  DWORD Appended;
  DWORD Length;
};
// The state, and with buf (may be null) the text NUL-terminated into capacity bytes, read at once.
// FALSE (state zeroed, buf empty) when the shared memory cannot be reached.
RIVERUROV_API BOOL WINAPI GetCollectedTextState(TCollectedTextState *state, char *buf, DWORD capacity);
// A text board's write-back, in one step no CollectThis can slip into: the collected text becomes
// text followed by what was appended since base (unless the text was replaced or cleared since;
// then text alone: the later writer wins). Past 131071 characters the oldest give way whole.
// A pending IgnoreNextCollectThisCall stays. Viewers get exactly one 1328 (sent); after (may be
// null) receives the state the write made. FALSE, and no 1328, when nothing was written.
RIVERUROV_API BOOL WINAPI WriteBackCollectedText(const char *text, const TCollectedTextState *base,
                                                 TCollectedTextState *after);
// Skips the owner's next CollectThis, if it comes within about a second and before ClearTextBuf.
RIVERUROV_API void WINAPI IgnoreNextCollectThisCall(void);
}
