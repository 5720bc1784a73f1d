// Rebuilding the tray menu (the previous one freed) against the floor of appending the same,
// already shortened captions into the same submenus with AppendMenu: once with 256 clips alone,
// once with 256 clips and a records file of 10,000 records (both records submenus).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Quill.h"
#include "app/QuillTrayMenu.h"
#include "settings/props.h"
#include "bench/support/BenchReport.h"
#include "common/routines.h"
#include "engine/ClipperWnd.h"
#include "notes/WhereIsYourSmile.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {

// Median of nine runs is the fifth smallest.
constexpr int Runs = 9;
// Records in the written file; opening it must report exactly this many.
constexpr int Records = 10000;

// Empties the stack, then pushes `clips` text clips whose captions exceed 200 characters. The code
// takes the clip just pushed to be Clip(0) when setting its text and kinds.
void FillStack(TClipperWnd &wnd, uint32_t clips) {
  wnd.ClearStack(true);
  for (uint32_t i = 0; i < clips; ++i) {
    std::string text = "Clip number " + std::to_string(i) + " with a text longer than the menu ";
    text += std::string(200, 'x');
    // Lengths are text.size() + 1, counting the terminating NUL.
    AddBrick(wnd.PushClip(), CF_TEXT, nullptr, nullptr, text.c_str(),
             static_cast<uint32_t>(text.size() + 1));
    TMultyClip &clip = *wnd.Clip(0);
    SetClipTextFrom(clip, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    ComputeKinds(clip);
  }
}

// A records file of lines of every length, some wider than the menu, with "&" to escape.
std::string WriteRecordsFile(const std::string &dir) {
  std::string bytes;
  for (int i = 0; i < Records; ++i) {
    // The i % 90 extra 'w' characters make line widths cycle through 90 lengths. Each record sits
    // between "#i begin" and "#i end" lines, with a second line inside.
    const std::string line =
        "Record " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 90), 'w') + " & end";
    bytes += "#" + std::to_string(i) + " begin\r\n  " + line + "\r\n  second line of the record\r\n#" +
             std::to_string(i) + " end\r\n";
  }
  const std::string path = dir + "\\ClipsLib\\Bench.QuillClipsLib";
  // CREATE_ALWAYS replaces any earlier file of that name.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return path;
}

// Counts the handle values from 1 to 65535 that IsMenu accepts, to compare menu counts before and
// after rebuilds.
int MenuObjects() {
  int count = 0;
  for (uintptr_t h = 1; h < 65536; ++h)
    if (IsMenu(reinterpret_cast<HMENU>(h))) ++count;
  return count;
}

// The floor: the menu's rows, then the same captions appended into the same submenus.
double AppendFloor(const std::vector<std::string> &clipCaptions, const std::vector<std::string> &recordCaptions) {
  // Each timed run builds a new menu; the next run's prepare destroys the previous one, so
  // destruction stays out of the timing.
  HMENU floorMenu = nullptr;
  return bench::MedianMicros(
      Runs,
      [&] {
        floorMenu = CreatePopupMenu();
        // Rows with no caption are skipped.
        for (size_t i = 0; i < TrayMenuRowCount; ++i)
          if (TrayMenuRows[i].Caption) AppendMenuA(floorMenu, MF_STRING, TrayMenuRows[i].Id, TrayMenuRows[i].Caption);
        HMENU clips = CreatePopupMenu();
        for (size_t i = 0; i < clipCaptions.size(); ++i)
          AppendMenuA(clips, MF_STRING, TrayClipCommandFirst + i, clipCaptions[i].c_str());
        AppendMenuA(floorMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(clips), "Restore recent clip");
        // Without records the floor stops after the clips submenu.
        if (recordCaptions.empty()) return;
        // Two submenus, each holding every record caption with ids counting up from
        // TrayCommandLimit, so 10,000 records mean 20,000 items.
        for (const char *name : {"Paste record", "Records"}) {
          HMENU records = CreatePopupMenu();
          UINT id = TrayCommandLimit;
          for (const std::string &caption : recordCaptions) AppendMenuA(records, MF_STRING, id++, caption.c_str());
          AppendMenuA(floorMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(records), name);
        }
      },
      [&] {
        if (floorMenu) DestroyMenu(floorMenu);
        floorMenu = nullptr;
      });
}

}  // namespace

int main() {
  ResetProgramRegistry();
  ResetPropertiesToDefaults();
  SaveClipsStack = false;
  RefreshDefaultCaptionWidth();
  const std::string dir = MakeTempDir("tray-bench");
  quill::MainBinDir = dir;
  CreateDirectoryA((dir + "\\ClipsLib").c_str(), nullptr);

  TClipperWnd wnd;
  // Exit code 2 if the clipper window could not be created, 1 for the other failures.
  if (!wnd.Create(dir + "\\stack")) return 2;
  wnd.Pause();
  FillStack(wnd, 256);

  // A hidden STATIC popup window serves as the menu's owner.
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  TTrayMenu menu;
  menu.Init(owner);

  std::vector<std::string> clipCaptions;
  // Captions are shortened before timing, so the floor appends finished captions; shortening is
  // timed on its own below.
  for (uint32_t i = 0; i < wnd.Count(); ++i) clipCaptions.push_back(ShortenCaption(wnd.Clip(i)->Text));

  // 256 clips, no records.
  const double rebuild = bench::MedianMicros(Runs, [&] { menu.Rebuild(); });
  const double floor = AppendFloor(clipCaptions, {});
  const double shorten = bench::MedianMicros(Runs, [&] {
    for (uint32_t i = 0; i < wnd.Count(); ++i) ShortenCaption(wnd.Clip(i)->Text);
  });
  // The clips-only case is only noted, not held to a target.
  bench::Note("tray menu with 256 clips: rebuild " + std::to_string(static_cast<int>(rebuild)) + " us, floor " +
              std::to_string(static_cast<int>(floor)) + " us (ratio " + std::to_string(rebuild / floor) +
              "); shortening the 256 captions " + std::to_string(static_cast<int>(shorten)) + " us");

  // 256 clips and 10,000 records in the notes browser.
  MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
  TWhereIsYourSmile notes;
  quill::NotesWindow = &notes;
  const std::string path = WriteRecordsFile(dir);
  // Opening runs only if the window was created, and a count other than Records stops the bench.
  if (!notes.Create(false) || !notes.OpenNotesFile(path, false, false) || notes.NotesCount() != Records) {
    std::printf("the notes browser did not open the records file\n");
    return 1;
  }
  std::vector<std::string> recordCaptions;
  for (uint32_t i = 0; i < notes.NotesCount(); ++i) recordCaptions.push_back(ShortenCaption(notes.GetNoteText(i)));
  // Rebuild is timed again, now with the notes window holding the records file.
  const double rebuildAll = bench::MedianMicros(Runs, [&] { menu.Rebuild(); });
  const double floorAll = AppendFloor(clipCaptions, recordCaptions);
  bench::Note("tray menu with 256 clips and 10,000 records: rebuild " +
              std::to_string(static_cast<int>(rebuildAll / 1000)) + " ms");
  bench::Report("tray: menu rebuild, 256 clips and 10,000 records", rebuildAll, floorAll, 2.0);

  // Many rebuilds leave no menus behind.
  const int before = MenuObjects();
  // Growth over five rebuilds is only noted; it does not change the exit code.
  for (int i = 0; i < 5; ++i) menu.Rebuild();
  const int after = MenuObjects();
  if (after > before) bench::Note("menus grew by " + std::to_string(after - before) + " over 5 rebuilds");

  // Teardown frees the menu before its owner window, then the notes and clipper windows, the
  // folder and the registry.
  menu.Done();
  DestroyWindow(owner);
  notes.DestroyWnd();
  quill::NotesWindow = nullptr;
  wnd.DestroyWnd();
  RemoveTree(dir);
  ResetProgramRegistry();
  return bench::ExitCode();
}
