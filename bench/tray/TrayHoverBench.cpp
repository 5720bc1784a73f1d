// The tray menu's hover preview, timed from the key that highlights a clip item to the pop-up
// showing that clip: the first preview against its pause plus showing the same clip directly,
// the next item (a preview already shown) against the shorter pause plus the same direct show.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/QuillTrayMenu.h"
#include "bench/support/BenchReport.h"
#include "common/routines.h"
#include "engine/ClipperWnd.h"
#include "pictures/intheair.h"
#include "settings/ProgramState.h"
#include "settings/props.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {

constexpr int Runs = 9;
constexpr uint32_t Clips = 256;

TTrayMenu *g_menu = nullptr;

// The submenu standing where the clips submenu's caption is.
HMENU ClipsSubmenuOf(HMENU menu) {
  char text[64];
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION) > 0 &&
        std::string(text) == "Restore recent clip")
      return GetSubMenu(menu, i);
  return nullptr;
}

LRESULT CALLBACK OwnerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MENUSELECT && g_menu) {
    g_menu->MenuSelect(wParam, lParam);
    return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

void Tap(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

bool MenuShown() {
  HWND w = FindWindowA("#32768", nullptr);
  return w && IsWindowVisible(w);
}

// The pop-up's caption names the clip it shows; read without a message to the busy thread.
std::string PopupCaption() {
  HWND w = PopupWindow();
  if (!w || !IsWindowVisible(w)) return "";
  wchar_t text[256] = L"";
  const int n = InternalGetWindowText(w, text, 256);
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(text[i] < 128 ? text[i] : '?');
  return out;
}

template <typename Pred>
bool WaitFor(Pred pred, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!pred()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(1);
  }
  return true;
}

struct THoverTimes {
  std::vector<double> first, next;
  bool failed = false;
};

// Runs on its own thread while the main thread sits in the menu's loop.
void DriveMenus(THoverTimes &times, HANDLE done) {
  for (int run = 0; run < Runs && !times.failed; ++run) {
    if (!WaitFor(MenuShown, 5000) || !WaitFor([] { return PopupCaption().empty(); }, 3000)) {
      times.failed = true;
      break;
    }
    Sleep(100);
    // Down-presses to "Restore recent clip": every item above it but the separators.
    HMENU menu = g_menu->Menu();
    int downs = 1;
    for (int i = 0; i < GetMenuItemCount(menu) && GetMenuItemID(menu, i) != MI_ClipsToPaste &&
                    GetSubMenu(menu, i) != ClipsSubmenuOf(menu);
         ++i)
      if (!(GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR)) ++downs;
    for (int i = 0; i < downs; ++i) Tap(VK_DOWN);
    Sleep(100);
    // Into the submenu: its first clip is highlighted.
    double t0 = bench::NowMicroseconds();
    Tap(VK_RIGHT);
    if (!WaitFor([] { return PopupCaption().rfind("Clip 1 of", 0) == 0; }, 5000)) {
      times.failed = true;
    } else {
      times.first.push_back(bench::NowMicroseconds() - t0);
      t0 = bench::NowMicroseconds();
      Tap(VK_DOWN);
      if (!WaitFor([] { return PopupCaption().rfind("Clip 2 of", 0) == 0; }, 5000))
        times.failed = true;
      else
        times.next.push_back(bench::NowMicroseconds() - t0);
    }
    Tap(VK_ESCAPE);
    Tap(VK_ESCAPE);
    WaitFor([] { return !MenuShown(); }, 3000);
  }
  SetEvent(done);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  ResetProgramRegistry();
  ResetPropertiesToDefaults();
  SaveClipsStack = false;
  RefreshDefaultCaptionWidth();
  InitPopupColours();
  const std::string dir = MakeTempDir("tray-hover-bench");
  quill::MainBinDir = dir;

  TClipperWnd wnd;
  if (!wnd.Create(dir + "\\stack")) return 2;
  wnd.Pause();
  wnd.ClearStack(true);
  for (uint32_t i = 0; i < Clips; ++i) {
    const std::string text = "Clip text number " + std::to_string(i) + "\r\nwith a second line";
    AddBrick(wnd.PushClip(), CF_TEXT, nullptr, nullptr, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    TMultyClip &clip = *wnd.Clip(0);
    SetClipTextFrom(clip, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    ComputeKinds(clip);
  }

  WNDCLASSA cls{};
  cls.lpfnWndProc = OwnerProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "QLHoverBenchOwner";
  RegisterClassA(&cls);
  HWND owner = CreateWindowExA(WS_EX_TOOLWINDOW, cls.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1,
                               nullptr, nullptr, cls.hInstance, nullptr);
  TTrayMenu menu;
  g_menu = &menu;
  menu.Init(owner);
  SetCursorPos(400, 300);

  // The floor's direct part: the same clips shown by the clips window itself.
  const int flags = HintPopupFlags(QuickViewPlacement, PopupClip);
  const double direct = bench::MedianMicros(
      Runs, [&] { wnd.ShowClipPopup(0, 400, 300, flags); }, [] { HidePopup(); });
  HidePopup();

  THoverTimes times;
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread driver(DriveMenus, std::ref(times), done);
  while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
    menu.Popup();
    // Let the hide timer of the last preview run before the next menu.
    MSG msg;
    const DWORD until = GetTickCount() + 400;
    while (GetTickCount() < until) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(5);
    }
    HidePopup();
  }
  driver.join();
  CloseHandle(done);

  if (times.failed || times.first.empty() || times.next.empty()) {
    std::printf("tray hover: the preview did not appear (runs %zu/%zu)\n", times.first.size(), times.next.size());
    return 1;
  }
  bench::Note("tray hover: direct ShowClipPopup " + std::to_string(static_cast<int>(direct)) + " us");
  bench::Report("tray: highlight to preview", Median(times.first), HintFirstDelayMs * 1000.0 + direct, 1.1);
  bench::Report("tray: next item while a preview shows", Median(times.next), HintNextDelayMs * 1000.0 + direct,
                1.4);

  menu.Done();
  g_menu = nullptr;
  DestroyWindow(owner);
  DonePopup();
  wnd.DestroyWnd();
  RemoveTree(dir);
  ResetProgramRegistry();
  return bench::ExitCode();
}
