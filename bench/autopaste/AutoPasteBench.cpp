// Automatic pasting in a notes browser holding 10,000 records: one clipboard change notification
// handled (the checks, the clipboard read, the insertion, the change handling, the forwarding to
// the next viewer), at the caret and at the bottom, against the floor of the same insertions made
// directly with EM_REPLACESEL into the same editor at the same place. Both are timed in turns.
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Quill.h"
#include "settings/props.h"
#include "bench/support/BenchReport.h"
#include "notes/WhereIsYourSmile.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {

constexpr int kRecords = 10000;
constexpr int kRuns = 41;
constexpr char kCopied[] = "a few words copied in another program, as a user collects them";

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The next viewer in the chain: it only counts what it is passed.
int g_forwarded = 0;
LRESULT CALLBACK NextViewerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DRAWCLIPBOARD) {
    ++g_forwarded;
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

}  // namespace

int main() {
  ResetProgramRegistry();
  ResetPropertiesToDefaults();
  const std::string dir = MakeTempDir("autopaste-bench");
  quill::MainBinDir = dir;
  CreateDirectoryA((dir + "\\ClipsLib").c_str(), nullptr);
  std::string bytes;
  for (int i = 0; i < kRecords; ++i)
    bytes += "#" + std::to_string(i) + " begin\r\n  Record " + std::to_string(i) +
             "\r\n  with a second line of text\r\n#" + std::to_string(i) + " end\r\n";
  const std::string path = dir + "\\ClipsLib\\Bench.QuillClipsLib";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);

  // A viewer behind the browser in the chain, so that the notification is passed on.
  WNDCLASSA wc{};
  wc.lpfnWndProc = &NextViewerProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QLBenchNextViewer";
  RegisterClassA(&wc);
  HWND next = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  HWND nextOfNext = SetClipboardViewer(next);

  MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
  TWhereIsYourSmile window;
  quill::NotesWindow = &window;
  if (!window.Create(false) || !window.OpenNotesFile(path, false, false) || window.NotesCount() != kRecords) {
    std::printf("the notes browser did not open the file\n");
    return 1;
  }
  window.SelectNote(kRecords / 2, true, false);
  // Another program's copy: no owner window, not written by the browser's process as its own.
  if (!SetClipboardText(kCopied)) {
    std::printf("could not write the clipboard\n");
    return 1;
  }
  // A record of some length, the caret in its middle.
  std::string record;
  for (int i = 0; i < 40; ++i) record += "line " + std::to_string(i) + " of the record being collected into\r\n";
  const HWND editor = window.EditBox;
  auto prepare = [&] {
    SendMessageA(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(record.c_str()));
    SendMessageA(editor, EM_SETSEL, 600, 600);
  };
  auto endOfText = [&] {
    GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
    return SendMessageA(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0);
  };
  bool ok = true;
  for (uint8_t mode : {uint8_t{1}, uint8_t{3}}) {
    window.SetAutoPasteMode(mode);
    std::vector<double> handled, floor;
    for (int run = 0; run <= kRuns; ++run) {
      prepare();
      const int forwarded = g_forwarded;
      double t0 = bench::NowMicroseconds();
      SendMessageA(window.Handle(), WM_DRAWCLIPBOARD, 0, 0);
      const double a = bench::NowMicroseconds() - t0;
      if (g_forwarded != forwarded + 1) ok = false;
      const std::string after = window.GetNoteText(window.CurrentNote());
      prepare();
      t0 = bench::NowMicroseconds();
      if (mode == 3) {
        const LRESULT end = endOfText();
        SendMessageA(editor, EM_SETSEL, end, end);
        SendMessageA(editor, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
      }
      SendMessageA(editor, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(kCopied));
      const double b = bench::NowMicroseconds() - t0;
      // Both ways must have made the same text.
      if (window.GetNoteText(window.CurrentNote()) != after) ok = false;
      if (run == 0) continue;  // warm-up
      handled.push_back(a);
      floor.push_back(b);
    }
    const char *where = mode == 1 ? "at the caret" : "at the bottom";
    bench::Report(std::string("notes: automatic paste ") + where +
                      ", 10,000 records (floor: EM_REPLACESEL of the same text there)",
                  MedianOf(handled), MedianOf(floor), 1.5);
  }
  bench::Note("one WM_DRAWCLIPBOARD handled vs. the same insertions, medians of " + std::to_string(kRuns) +
              " alternating runs");
  if (!ok) {
    std::printf("the two ways did not make the same text, or the notification was not passed on\n");
    return 1;
  }
  window.SetAutoPasteMode(0);
  window.DestroyWnd();
  ChangeClipboardChain(next, nextOfNext);
  DestroyWindow(next);
  return bench::ExitCode();
}
