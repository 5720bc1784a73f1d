// Round trips through Riverurov against a test owner in another process, each next to the floor
// of the bare work it cannot avoid: the cross-process SendMessage round trips and one copy.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/support/BenchReport.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/support/TestOwner.h"

namespace {

constexpr DWORD BigBrick = 8u << 20;
constexpr DWORD ChunkSize = BrickDataBufferSize;  // what one request 1238 may copy

// Medians of value and floor measured in alternation, so that both see the same machine load.
void Compare(const char *name, int runs, const std::function<void()> &value,
             const std::function<void()> &floor, double target) {
  std::vector<double> v, f;
  for (int i = 0; i < runs; ++i) {
    double t = bench::NowMicroseconds();
    floor();
    f.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    value();
    v.push_back(bench::NowMicroseconds() - t);
  }
  std::sort(v.begin(), v.end());
  std::sort(f.begin(), f.end());
  bench::Report(name, v[v.size() / 2], f[f.size() / 2], target);
}

}  // namespace

int main() {
  testsupport::TestOwnerProcess owner;
  if (!owner.Start("--clips 5 --big " + std::to_string(BigBrick))) {
    bench::Note("riverurov: the test owner did not start");
    return 1;
  }
  HWND echo = owner.Window();
  auto roundTrip = [echo] { SendMessageA(echo, WM_NULL, 0, 0); };

  std::vector<uint8_t> info(ClipInfoRecordSize), infoFrom(ClipInfoRecordSize, 1);
  if (!GetClipInfo(0, info.data())) {
    bench::Note("riverurov: GetClipInfo failed");
    return 1;
  }
  Compare("Riverurov GetClipInfo round trip", 2001, [&] { GetClipInfo(0, info.data()); },
          [&] {
            roundTrip();
            std::memcpy(info.data(), infoFrom.data(), info.size());
          },
          1.5);

  std::vector<uint8_t> dest(BigBrick, 0);
  if (!GetBrickData(1, 0, BigBrick, dest.data())) {
    bench::Note("riverurov: GetBrickData failed");
    return 1;
  }
  // The floor: the same bytes copied out of a shared mapping in one piece, plus one bare round
  // trip (what any bridge through shared memory needs at the least).
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, BigBrick, nullptr);
  auto *from = section ? static_cast<uint8_t *>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, BigBrick)) : nullptr;
  if (!from) {
    bench::Note("riverurov: no mapping for the floor");
    return 1;
  }
  std::memset(from, 1, BigBrick);
  bench::Note("riverurov: brick requests of up to " + std::to_string(ChunkSize) + " bytes");
  Compare("Riverurov GetBrickData 8 MiB", 41, [&] { GetBrickData(1, 0, BigBrick, dest.data()); },
          [&] {
            roundTrip();
            std::memcpy(dest.data(), from, BigBrick);
          },
          1.3);
  UnmapViewOfFile(from);
  CloseHandle(section);
  owner.Stop();
  return bench::ExitCode();
}
