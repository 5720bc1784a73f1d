// Capture costs of the clips window, each against a floor measured in the same run:
// - an 8 MiB single-format clip against opening the clipboard, GetClipboardData and copying the
//   same 8 MiB into a block of our own;
// - a small text with 255 clips on the stack against the same capture with one clip on it.
// The clipboard is written by another process before every timed run, so that no run reads data
// that Wine already holds in this process.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/clipsRiverurov.h"
#include "bench/support/BenchReport.h"
#include "engine/ClipperWnd.h"
#include "engine/PrivateCopies.h"

namespace {

constexpr int Runs = 15;
constexpr DWORD BigSize = 8u * 1048576u;
int fillCounter = 0;

std::string BenchDir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path);
  return dir.substr(0, dir.find_last_of('\\'));
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Runs the writer and keeps this thread answering while it works (we are a clipboard viewer).
void WriteClipboard(const std::string &format, DWORD size) {
  const std::string exe = BenchDir() + "\\helpers\\CaptureBenchWriter.exe";
  std::string commandLine = "\"" + exe + "\" \"" + format + "\" " + std::to_string(size) + " " +
                            std::to_string(++fillCounter);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return;
  while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
    Pump();
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  Pump();
}

double FloorCopy(UINT format) {
  if (!OpenClipboard(nullptr)) return 0;
  HANDLE data = GetClipboardData(format);
  const SIZE_T size = data ? GlobalSize(data) : 0;
  void *copy = size ? GlobalAlloc(GMEM_FIXED, size) : nullptr;
  if (const void *source = copy ? GlobalLock(data) : nullptr) {
    memcpy(copy, source, size);
    GlobalUnlock(data);
  }
  CloseClipboard();
  if (copy) GlobalFree(copy);
  return static_cast<double>(size);
}

using Pair = std::pair<double, double>;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Medians of two measurements taken in turns, so that a busy machine weighs on both alike.
Pair Interleaved(int runs, const std::function<void()> &prepareA, const std::function<void()> &a,
                 const std::function<void()> &prepareB, const std::function<void()> &b) {
  std::vector<double> timesA, timesB;
  auto timed = [](const std::function<void()> &prepare, const std::function<void()> &fn,
                  std::vector<double> &times) {
    prepare();
    const double start = bench::NowMicroseconds();
    fn();
    times.push_back(bench::NowMicroseconds() - start);
  };
  // Each goes first every other time, so that neither gains from what the other left warm.
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      timed(prepareA, a, timesA);
      timed(prepareB, b, timesB);
    } else {
      timed(prepareB, b, timesB);
      timed(prepareA, a, timesA);
    }
  }
  return {Median(timesA), Median(timesB)};
}

void FillStack(TClipperWnd &wnd, uint32_t clips) {
  wnd.ClearStack(true);
  for (uint32_t i = 0; i < clips; ++i) {
    const std::string text = "stacked clip number " + std::to_string(i);
    AddBrick(wnd.PushClip(), CF_TEXT, nullptr, nullptr, text.c_str(),
             static_cast<uint32_t>(text.size() + 1));
  }
}

}  // namespace

int main() {
  // No stack files from a bench.
  SaveClipsStack = false;
  TClipperWnd wnd;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  if (!wnd.Create(std::string(temp) + "ql-capture-bench")) return 2;
  // Captures are run by hand below, never from the viewer chain's timer.
  wnd.Pause();
  const std::string bigFormat = "Quillory Bench Data";
  const UINT bigId = RegisterClipboardFormatA(bigFormat.c_str());

  // 8 MiB in one format, then in a significant one (the checksum reads the data once more).
  for (const auto &[format, id, name] :
       {std::tuple{bigFormat, bigId, "capture: 8 MiB single-format clip"},
        std::tuple{std::string("wave"), UINT(CF_WAVE), "capture: 8 MiB sound clip (checksummed)"}}) {
    const Pair times = Interleaved(
        Runs, [&, format = format] { WriteClipboard(format, BigSize); },
        [&, id = id] { FloorCopy(id); },
        [&, format = format] {
          wnd.ClearStack(true);
          WriteClipboard(format, BigSize);
        },
        [&] { wnd.CaptureNow(); });
    if (wnd.Count() != 1 || wnd.Clip(0)->TotalSize != BigSize) bench::Note("the clip was not captured");
    bench::Report(name, times.second, times.first, 1.5);
  }

  // A small text on a stack of one clip, and on a stack of 255.
  auto prepareSmall = [&](uint32_t stacked) {
    FillStack(wnd, stacked);
    // The collected text grows with every capture; each run starts from the same.
    ClearTextBuf(FALSE);
    WriteClipboard("text", 200);
  };
  const Pair small = Interleaved(
      Runs * 3, [&] { prepareSmall(1); }, [&] { wnd.CaptureNow(); }, [&] { prepareSmall(255); },
      [&] { wnd.CaptureNow(); });
  if (wnd.Count() != 256) bench::Note("the small text was not captured");
  bench::Report("capture: small text with 255 clips on the stack", small.second, small.first, 1.5);

  // The same small capture with the check for private copies on, against it off.
  const Pair privacy = Interleaved(
      Runs * 7, [&] { prepareSmall(1); SkipPrivateClips = false; }, [&] { wnd.CaptureNow(); },
      [&] { prepareSmall(1); SkipPrivateClips = true; }, [&] { wnd.CaptureNow(); });
  if (wnd.Count() != 2) bench::Note("the small text was not captured with the check on");
  std::vector<double> checks;
  if (OpenClipboard(nullptr)) {
    const std::vector<UINT> formats = ClipboardFormatList();
    for (int i = 0; i < Runs * 7; ++i) {
      const double start = bench::NowMicroseconds();
      privacy::FormatsArePrivate(formats);
      checks.push_back(bench::NowMicroseconds() - start);
    }
    CloseClipboard();
  }
  bench::Note("the check for private copies alone: " + std::to_string(Median(checks)) + " us, " +
              std::to_string(100.0 * Median(checks) / privacy.first) + " % of the capture without it");
  bench::Report("capture: small text, private-copy check on against off", privacy.second, privacy.first, 1.05);

  wnd.DestroyWnd();
  // The pause above is stored like a user's; leave the prefix as we found it.
  SetPropBool(QLClipperSubkey, "Paused", false);
  return bench::ExitCode();
}
