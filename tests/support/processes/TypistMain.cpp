// Typist.exe: the typing application of the tests (see tests/support/Typist.h).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/Typist.h"

using testsupport::TypistEvent;
using testsupport::TypistLog;

namespace {

// Points at the shared TypistLog mapped from the mapping named by --log. WinMain sets it before
// the window exists, so the window procedure never runs without it.
TypistLog *g_log = nullptr;

// Appends one event stamped with the performance counter, and drops it once kTypistMaxEvents are
// stored. The count is published with a release store after the entry is written, so a reader that
// loads eventCount with acquire sees the entry filled in.
void Record(UINT message, WPARAM wParam, LPARAM lParam) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::uint32_t n = g_log->eventCount;
  if (n >= testsupport::kTypistMaxEvents) return;
  g_log->events[n] = TypistEvent{message, static_cast<std::uint32_t>(wParam),
                                 static_cast<std::uint32_t>(lParam), 0, now.QuadPart};
  __atomic_store_n(&g_log->eventCount, n + 1, __ATOMIC_RELEASE);
}

// Like an editor: Shift+Insert and Ctrl+V paste the clipboard's text.
void PasteIfAsked(WPARAM vk) {
  // GetKeyState is negative while the key is down. Shift+Insert counts only without Ctrl, and
  // Ctrl+V counts with or without Shift.
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (!((vk == VK_INSERT && shift && !ctrl) || (vk == 'V' && ctrl))) return;
  std::uint32_t offset = g_log->textUsed, length = 0;
  // Another process may hold the clipboard open. The loop tries up to 50 times, 10 ms apart, and
  // then goes on regardless, so a paste event is still recorded, with length 0 when no text was
  // taken.
  for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(10);
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char *text = static_cast<const char *>(GlobalLock(data))) {
      const std::size_t size = GlobalSize(data);
      // The copy is bounded both by the global block's size and by the room left in the text area,
      // and strnlen stops at the terminator. For example, with 10 bytes left, "hello" (size 6)
      // gives length 5, while a 20-character text is cut to 10. No terminator is stored, because
      // entries are found by offset and length.
      const std::size_t room = testsupport::kTypistTextBytes - offset;
      length = static_cast<std::uint32_t>(strnlen(text, size < room ? size : room));
      std::memcpy(g_log->text + offset, text, length);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  // textUsed is advanced before Record publishes the count, so the text is in place before its
  // event can be seen.
  g_log->textUsed = offset + length;
  // The pasted event carries the offset into g_log->text in place of wParam, and the length in
  // place of lParam.
  Record(testsupport::kTypistPasted, offset, length);
}

LRESULT CALLBACK TypistProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The key-down is recorded before any paste, so the log shows the key ahead of its
    // kTypistPasted entry.
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
      Record(message, wParam, lParam);
      PasteIfAsked(wParam);
      return 0;
    case WM_KEYUP: case WM_SYSKEYUP: case WM_CHAR: case WM_SYSCHAR:
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP:
      Record(message, wParam, lParam);
      return 0;
    // A message from the tests asking the window to take the foreground, activation and focus.
    case testsupport::kTypistTakeFocus:
      SetForegroundWindow(hwnd);
      SetActiveWindow(hwnd);
      SetFocus(hwnd);
      return 0;
    case WM_CLOSE:
      // Nothing to save; and destroying the focused window first makes Wine wait two seconds for a
      // window manager that the tests do not run.
      TerminateProcess(GetCurrentProcess(), 0);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// Arguments are --log NAME, which is required (exit 2 without it), --peek, and --bounds L T R B in
// screen coordinates. An option that lacks its values is ignored. Exit 3 means the mapping could
// not be opened or mapped, and exit 4 means no window was made.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const char *logName = nullptr;
  bool peek = false;
  RECT bounds{200, 150, 520, 390};
  for (int i = 1; i < __argc; ++i) {
    if (!std::strcmp(__argv[i], "--log") && i + 1 < __argc) logName = __argv[++i];
    else if (!std::strcmp(__argv[i], "--peek")) peek = true;
    else if (!std::strcmp(__argv[i], "--bounds") && i + 4 < __argc) {
      bounds.left = std::atoi(__argv[++i]);
      bounds.top = std::atoi(__argv[++i]);
      bounds.right = std::atoi(__argv[++i]);
      bounds.bottom = std::atoi(__argv[++i]);
    }
  }
  if (!logName) return 2;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, logName);
  if (!mapping) return 3;
  g_log = static_cast<TypistLog *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(TypistLog)));
  if (!g_log) return 3;
  // magic and processId are written before the window is made. ready is stored last with a release
  // store, so a waiter that sees ready also sees window.
  g_log->magic = testsupport::kTypistMagic;
  g_log->processId = GetCurrentProcessId();

  WNDCLASSA wc{};
  wc.lpfnWndProc = TypistProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "QLTypist";
  RegisterClassA(&wc);
  // A topmost popup whose size comes from the bounds. The defaults give 520-200 = 320 by 390-150 =
  // 240 pixels at 200,150.
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, "QLTypist", "Typist", WS_POPUP | WS_BORDER | WS_VISIBLE,
                              bounds.left, bounds.top, bounds.right - bounds.left,
                              bounds.bottom - bounds.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 4;
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  // The handle is kept in a 32-bit field of the shared log.
  g_log->window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
  __atomic_store_n(&g_log->ready, 1u, __ATOMIC_RELEASE);

  MSG msg;
  for (;;) {
    // In peek mode the loop waits until PeekMessage sees a message without removing it, then lets
    // GetMessage take it. MWMO_INPUTAVAILABLE makes the wait return even for input already queued.
    if (peek) {
      // Looks at the next message first and takes it afterwards, as some programs do.
      while (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    // GetMessage returning 0 or -1 ends the loop, after which the view is unmapped and the mapping
    // closed.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  UnmapViewOfFile(g_log);
  CloseHandle(mapping);
  return 0;
}
