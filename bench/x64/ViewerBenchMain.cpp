// RiverurovViewerBench.exe, built for 32 and for 64 bits: one viewer's costs against the running
// Quillory, printed as "<figure> <median microseconds>" for x64_bench.sh to compare.
// With --put it first copies the 8 MiB clip the brick figure reads and waits until it is the top clip.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"

namespace {

// 8 << 20 is 8,388,608 bytes. GetBrickSize must return exactly this, so the top clip counts as the
// bench's own only when the whole brick arrived.
constexpr DWORD BigBrick = 8u << 20;
// Registered by name in main. The same name gives the same format number in every process, which
// is how FindBrickFormat finds the brick this program put.
constexpr char BigFormatName[] = "Quillory bench 8 MiB";

// Microseconds from the performance counter. The frequency is queried on every call: for example,
// a count of 3e9 at 1e7 ticks per second gives 3e8 µs.
double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

// Times `runs` calls and returns the middle value after sorting; with 1001 runs that is index 500.
// `runs` must be at least 1.
double Median(int runs, const std::function<void()> &fn) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const double start = Now();
    fn();
    t.push_back(Now() - start);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Retries opening the clipboard 100 times, 30 ms apart (about 3 s), because another program may
// hold it open. After a successful SetClipboardData the system owns the block, so it is freed here
// only when every open failed.
bool PutBigClip(UINT format) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, BigBrick);
  if (!block) return false;
  auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
  // A pattern that changes with the byte index, so the 8 MiB are not one repeated byte.
  for (DWORD i = 0; i < BigBrick; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  GlobalUnlock(block);
  for (int tries = 0; tries < 100; ++tries) {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      const bool ok = SetClipboardData(format, block) != nullptr;
      CloseClipboard();
      return ok;
    }
    Sleep(30);
  }
  GlobalFree(block);
  return false;
}

}  // namespace

// Waits up to 200 × 100 ms (20 s) for an owner to be active before doing anything.
int main(int argc, char **argv) {
  const UINT format = RegisterClipboardFormatA(BigFormatName);
  for (int i = 0; i < 200 && !RiverurovIsActive(); ++i) Sleep(100);
  if (!RiverurovIsActive()) {
    std::fprintf(stderr, "no owner\n");
    return 1;
  }
  // --put is recognised only as the first argument.
  if (argc > 1 && std::strcmp(argv[1], "--put") == 0 && !PutBigClip(format)) return 1;
  LONG brick = -1;
  // Polls up to 300 times, 100 ms apart (30 s), until clip 0 carries a brick of the bench's
  // format.
  for (int i = 0; i < 300 && brick < 0; ++i) {
    brick = FindBrickFormat(0, format);
    if (brick < 0) Sleep(100);
  }
  if (brick < 0 || GetBrickSize(0, brick) != BigBrick) {
    std::fprintf(stderr, "the 8 MiB clip is not on top\n");
    return 1;
  }
  // dest holds the whole brick, so each timed GetBrickData reads it in a single request.
  std::vector<uint8_t> info(ClipInfoRecordSize), dest(BigBrick);
  // Each line is "<figure> <median microseconds>" with two decimals, one figure per line.
  std::printf("GetClipInfo %.2f\n", Median(1001, [&] { GetClipInfo(0, info.data()); }));
  std::printf("GetBrickData8MiB %.2f\n",
              Median(21, [&] { GetBrickData(0, static_cast<DWORD>(brick), BigBrick, dest.data()); }));
  return 0;
}
