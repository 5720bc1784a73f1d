// Rebuilding the tray menu (the previous one freed) against the floor of appending the same,
// already shortened captions into the same submenus with AppendMenu.
#include <windows.h>

#include <string>
#include <vector>

#include "app/QuillTrayMenu.h"
#include "app/props.h"
#include "bench/support/BenchReport.h"
#include "common/routines.h"
#include "engine/ClipperWnd.h"

namespace {

constexpr int Runs = 9;

void FillStack(TClipperWnd &wnd, uint32_t clips) {
  wnd.ClearStack(true);
  for (uint32_t i = 0; i < clips; ++i) {
    std::string text = "Clip number " + std::to_string(i) + " with a text longer than the menu ";
    text += std::string(200, 'x');
    AddBrick(wnd.PushClip(), CF_TEXT, nullptr, nullptr, text.c_str(),
             static_cast<uint32_t>(text.size() + 1));
    TMultyClip &clip = *wnd.Clip(0);
    SetClipTextFrom(clip, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    ComputeKinds(clip);
  }
}

int MenuObjects() {
  int count = 0;
  for (uintptr_t h = 1; h < 65536; ++h)
    if (IsMenu(reinterpret_cast<HMENU>(h))) ++count;
  return count;
}

}  // namespace

int main() {
  SaveClipsStack = false;
  RefreshDefaultCaptionWidth();
  TClipperWnd wnd;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  if (!wnd.Create(std::string(temp) + "ql-tray-bench")) return 2;
  wnd.Pause();
  FillStack(wnd, 256);

  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  TTrayMenu menu;
  menu.Init(owner);

  // The captions the rebuild makes, shortened once, for the floor.
  std::vector<std::string> captions;
  for (uint32_t i = 0; i < wnd.Count(); ++i) captions.push_back(ShortenCaption(wnd.Clip(i)->Text));

  const double rebuild = bench::MedianMicros(Runs, [&] { menu.Rebuild(); });
  HMENU floorMenu = nullptr;
  const double floor = bench::MedianMicros(
      Runs,
      [&] {
        floorMenu = CreatePopupMenu();
        for (size_t i = 0; i < TrayMenuRowCount; ++i)
          if (TrayMenuRows[i].Caption) AppendMenuA(floorMenu, MF_STRING, TrayMenuRows[i].Id, TrayMenuRows[i].Caption);
        HMENU clips = CreatePopupMenu();
        for (size_t i = 0; i < captions.size(); ++i)
          AppendMenuA(clips, MF_STRING, TrayClipCommandFirst + i, captions[i].c_str());
        AppendMenuA(floorMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(clips), "Restore recent clip");
      },
      [&] {
        if (floorMenu) DestroyMenu(floorMenu);
        floorMenu = nullptr;
      });
  const double shorten = bench::MedianMicros(Runs, [&] {
    for (uint32_t i = 0; i < wnd.Count(); ++i) ShortenCaption(wnd.Clip(i)->Text);
  });
  HMENU plain = nullptr;
  const double adding = bench::MedianMicros(
      Runs,
      [&] {
        plain = CreatePopupMenu();
        for (size_t i = 0; i < captions.size(); ++i)
          AddMenuItem(plain, -1, captions[i], false, i, TrayClipCommandFirst + i, 32, menu.Images());
      },
      [&] {
        if (plain) DestroyMenu(plain);
        plain = nullptr;
      });
  bench::Note("shortening 256 captions " + std::to_string(static_cast<int>(shorten)) +
              " us, adding 256 items with images " + std::to_string(static_cast<int>(adding)) + " us");
  bench::Note("tray menu with 256 clips: rebuild " + std::to_string(static_cast<int>(rebuild)) + " us");
  bench::Report("tray: menu rebuild, 256 clips", rebuild, floor, 2.0);

  // Many rebuilds leave no menus behind.
  const int before = MenuObjects();
  for (int i = 0; i < 50; ++i) menu.Rebuild();
  const int after = MenuObjects();
  if (after > before) bench::Note("menus grew by " + std::to_string(after - before) + " over 50 rebuilds");

  menu.Done();
  DestroyWindow(owner);
  wnd.DestroyWnd();
  return bench::ExitCode();
}
