// Browsing the notes pages is as fast as browsing clips of the same text. Quillory runs with a
// records file of 10,000 pages whose first ones hold 1 MiB each, and a stack of clips with the
// same 1 MiB texts. With Shift held in the typing application, Right is timed from SendInput to
// the application's WM_KEYUP of Right (the key down is swallowed, and Quillory answers the key up
// once it has handled the key down and drawn the pop-up), and Insert from SendInput to the
// application's paste. Pages and clips are measured in turns in one run.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "bench/support/KeyLatency.h"
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/SpineViewer.h"
#include "tests/support/Typist.h"

using namespace testsupport;
using bench::Median;

namespace {

constexpr int kBigPages = 8;
constexpr int kPages = 10000;
constexpr size_t kBigSize = 1 << 20;
constexpr int kRounds = 6;
constexpr int kKeysPerRound = 6;  // below kBigPages: the walk stays on 1 MiB items
constexpr char PopupClass[] = "TICanFly";

double Frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(f.QuadPart);
}

std::string BigText(int i) {
  std::string line = "page " + std::to_string(i) + " of big text, a line of words that repeats\r\n";
  std::string text;
  while (text.size() + line.size() <= kBigSize) text += line;
  return text;
}

std::string RecordsFile() {
  std::string out;
  for (int i = 0; i < kPages; ++i) {
    out += "#" + std::to_string(i) + " begin\r\n";
    if (i < kBigPages) {
      const std::string text = BigText(i);
      size_t start = 0;
      while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        out += "  " + text.substr(start, end - start) + "\r\n";
        start = end + 2;
      }
    } else {
      out += "  small page " + std::to_string(i) + "\r\n";
    }
    out += "#" + std::to_string(i) + " end\r\n";
  }
  return out;
}

std::string PopupText(DWORD pid) {
  HWND w = FindProcessWindow(pid, PopupClass);
  char text[256] = "";
  if (w && IsWindowVisible(w)) GetWindowTextA(w, text, sizeof text);
  return text;
}

// SendInput of a tap of `vk` to the typing application's WM_KEYUP of it, in microseconds.
bool TimeKey(Typist &typist, WORD vk, std::vector<double> &samples) {
  static const double frequency = Frequency();
  const size_t ups = typist.Events(WM_KEYUP).size();
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!KeyDown(vk) || !KeyUp(vk)) return false;
  if (!typist.WaitForMessage(WM_KEYUP, ups + 1, 20000)) return false;
  const auto events = typist.Events(WM_KEYUP);
  samples.push_back(static_cast<double>(events.back().qpc - start.QuadPart) * 1e6 / frequency);
  return true;
}

bool TimeInsert(Typist &typist, std::vector<double> &samples) {
  static const double frequency = Frequency();
  const size_t pastes = typist.Events(kTypistPasted).size();
  const size_t ups = typist.Events(WM_KEYUP).size();
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!KeyDown(VK_INSERT)) return false;
  if (!typist.WaitForMessage(kTypistPasted, pastes + 1, 20000)) return false;
  const auto events = typist.Events(kTypistPasted);
  samples.push_back(static_cast<double>(events.back().qpc - start.QuadPart) * 1e6 / frequency);
  KeyUp(VK_INSERT);
  return typist.WaitForMessage(WM_KEYUP, ups + 1, 20000);
}

}  // namespace

int main() {
  ResetProgramRegistry();
  SetPropBool(QLEngineSubkey, "FirstUse", false);
  SetPropBool(nullptr, "SaveClipsStack", false);
  SetPropInt(nullptr, "ClipperActivationDelay", 200);
  ProgramUnderTest program("notespages-bench");
  CreateDirectoryA((program.Dir() + "\\ClipsLib").c_str(), nullptr);
  {
    const std::string bytes = RecordsFile();
    HANDLE f = CreateFileA((program.Dir() + "\\ClipsLib\\Quick notes.QuillClipsLib").c_str(), GENERIC_WRITE, 0,
                           nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  // The clips: the same texts, newest last so that clip k shows page k's text.
  SetClipboardText(BigText(kBigPages - 1));
  if (!program.Start()) {
    std::printf("Quillory did not start\n");
    return 1;
  }
  HWND clips = nullptr;
  MonitorBlockView block;
  if (!WaitUntil([&] { return (clips = ClipsWindowOf(program.ProcessId())) != nullptr; }, 30000) ||
      !WaitUntil([&] { return block.Read().masterProcessId == program.ProcessId(); }, 30000)) {
    std::printf("Quillory did not become the keyboard master\n");
    return 1;
  }
  // The text on the clipboard at start is captured shortly after; a copy within that delay would
  // be taken in its place.
  if (!WaitUntil([&] { return AskOwner(clips, 1225) == 1; }, 30000)) {
    std::printf("the clip on the clipboard at start did not arrive\n");
    return 1;
  }
  for (int i = kBigPages - 2; i >= 0; --i) {
    SetClipboardText(BigText(i));
    const LRESULT want = kBigPages - i;
    if (!WaitUntil([&] { return AskOwner(clips, 1225) == want; }, 30000)) {
      std::printf("the clips did not arrive\n");
      return 1;
    }
  }
  Typist typist;
  if (!typist.Started() || !typist.Focus()) {
    std::printf("the typing application did not start\n");
    return 1;
  }
  const DWORD pid = program.ProcessId();
  KeyDown(VK_SHIFT);
  if (!WaitUntil([&] { return PopupText(pid).rfind("Clip 1 of", 0) == 0; }, 30000)) {
    std::printf("no pop-up\n");
    return 1;
  }
  bool pages = false;
  auto mode = [&](bool wantPages) {
    if (pages == wantPages) return true;
    KeyDown(VK_TAB);
    KeyUp(VK_TAB);
    pages = wantPages;
    return WaitUntil([&] {
      const std::string t = PopupText(pid);
      return wantPages ? t.find(" - page ") != std::string::npos : t.rfind("Clip ", 0) == 0;
    }, 30000);
  };
  std::vector<double> rightPages, rightClips, insertPages, insertClips;
  for (int round = 0; round <= kRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const bool p = (round + k) % 2 == 0;
      if (!mode(p)) {
        std::printf("could not switch the browsed list\n");
        return 1;
      }
      std::vector<double> right, insert;
      for (int i = 0; i < kKeysPerRound; ++i) {
        if (!TimeKey(typist, VK_RIGHT, right)) {
          std::printf("Right did not come through\n");
          return 1;
        }
      }
      // Let the last pop-up settle, then paste the shown item.
      Sleep(100);
      if (!TimeInsert(typist, insert)) {
        std::printf("Insert did not paste\n");
        return 1;
      }
      // A page put on the clipboard is captured as a clip: let that finish before going on.
      Sleep(400);
      // Back to where the round began, so that every round walks the same 1 MiB items (the pages
      // after the first ones are small).
      std::vector<double> back;
      for (int i = 0; i < kKeysPerRound; ++i) {
        if (!TimeKey(typist, VK_LEFT, back)) {
          std::printf("Left did not come through\n");
          return 1;
        }
      }
      if (round == 0) continue;
      auto &r = p ? rightPages : rightClips;
      auto &s = p ? insertPages : insertClips;
      r.insert(r.end(), right.begin(), right.end());
      s.insert(s.end(), insert.begin(), insert.end());
    }
  }
  KeyUp(VK_SHIFT);
  bench::Note("Right: SendInput -> the application's WM_KEYUP, medians of " + std::to_string(rightPages.size()) +
              " keys; Insert: SendInput -> the paste, medians of " + std::to_string(insertPages.size()));
  bench::Report("notes pages: Right over 1 MiB pages (floor: clips of the same text)", Median(rightPages),
                Median(rightClips), 1.2);
  bench::Report("notes pages: Shift+Insert of a 1 MiB page (floor: a clip of the same text)", Median(insertPages),
                Median(insertClips), 1.2);
  program.Stop();
  ResetProgramRegistry();
  return bench::ExitCode();
}
