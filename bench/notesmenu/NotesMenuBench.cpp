// Building the "Select page" menu of a file of 10,000 records in the notes browser, against the
// floor of appending the same, already shortened captions to a menu. Both are timed in turns.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Quill.h"
#include "settings/props.h"
#include "bench/support/BenchReport.h"
#include "common/routines.h"
#include "notes/WhereIsYourSmile.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {
constexpr int kRecords = 10000;
constexpr int kRuns = 9;
}  // namespace

int main() {
  ResetProgramRegistry();
  ResetPropertiesToDefaults();
  const std::string dir = MakeTempDir("notesmenu-bench");
  quill::MainBinDir = dir;
  CreateDirectoryA((dir + "\\ClipsLib").c_str(), nullptr);
  std::vector<std::string> texts;
  std::string bytes;
  for (int i = 0; i < kRecords; ++i) {
    // Lines of every length, some longer than the menu is wide.
    std::string line = "Record " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 90), 'w') + " & end";
    texts.push_back(line + "\r\nsecond line of the record\r\n");
    bytes += "#" + std::to_string(i) + " begin\r\n  " + line + "\r\n  second line of the record\r\n#" +
             std::to_string(i) + " end\r\n";
  }
  const std::string path = dir + "\\ClipsLib\\Bench.QuillClipsLib";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);

  MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
  TWhereIsYourSmile window;
  quill::NotesWindow = &window;
  if (!window.Create(false) || !window.OpenNotesFile(path, false, false) || window.NotesCount() != kRecords) {
    std::printf("the notes browser did not open the file\n");
    return 1;
  }
  std::vector<std::string> captions;
  for (const std::string &t : texts) captions.push_back(ShortenCaption(t, DefaultCaptionWidth()));

  HMENU menu = nullptr;
  const double built = bench::MedianMicros(
      kRuns, [&] { window.BuildNotesMenu(menu, MenuImageNote, true, [](int) {}); },
      [&] {
        window.ClearDynamicItems(menu);
        if (menu) DestroyMenu(menu);
        menu = CreatePopupMenu();
      });
  window.ClearDynamicItems(menu);
  const double floor = bench::MedianMicros(
      kRuns,
      [&] {
        UINT id = 1000;
        for (const std::string &c : captions) AppendMenuA(menu, MF_STRING, id++, c.c_str());
      },
      [&] {
        if (menu) DestroyMenu(menu);
        menu = CreatePopupMenu();
      });
  if (menu) DestroyMenu(menu);
  bench::Note("\"Select page\" menu of " + std::to_string(kRecords) + " records, medians of " + std::to_string(kRuns) +
              " builds");
  bench::Report("notes: Select page menu of 10,000 records (floor: appending the shortened captions)", built, floor,
                2.0);
  window.DestroyWnd();
  quill::NotesWindow = nullptr;
  RemoveTree(dir);
  ResetProgramRegistry();
  return bench::ExitCode();
}
