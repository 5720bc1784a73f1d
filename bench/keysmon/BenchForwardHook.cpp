// The floor of the keyboard monitor's benchmark: the least a forwarding hook can do. A global
// WH_KEYBOARD hook whose procedure only sends the key to the master and returns. With `bounded`,
// the send is the one the monitor made before it learnt to stop waiting on a frozen master: a
// send with a time-out of 300 ms that gives up on a hung window, which Wine withdraws unanswered.
#include <windows.h>

namespace {
// One copy of these for every process that loads this file.
HWND g_master __attribute__((section(".shr"), shared)) = nullptr;
UINT g_message __attribute__((section(".shr"), shared)) = 0;
HHOOK g_hook __attribute__((section(".shr"), shared)) = nullptr;
bool g_bounded __attribute__((section(".shr"), shared)) = false;
HMODULE g_module = nullptr;

LRESULT CALLBACK ForwardProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && g_master) {
    if (g_bounded) {
      DWORD_PTR answer = 0;
      SendMessageTimeoutA(g_master, g_message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, 300, &answer);
    } else {
      SendMessageA(g_master, g_message, wParam, lParam);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

static bool Start(HWND master, UINT message, bool bounded) {
  g_bounded = bounded;
  g_master = master;
  g_message = message;
  g_hook = SetWindowsHookExA(WH_KEYBOARD, ForwardProc, g_module, 0);
  return g_hook != nullptr;
}

extern "C" __declspec(dllexport) bool BenchForwardStart(HWND master, UINT message) {
  return Start(master, message, false);
}

extern "C" __declspec(dllexport) bool BenchBoundedStart(HWND master, UINT message) {
  return Start(master, message, true);
}

extern "C" __declspec(dllexport) void BenchForwardStop() {
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  g_master = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}
