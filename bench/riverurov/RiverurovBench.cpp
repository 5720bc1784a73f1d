// Round trips through Riverurov against a test owner in another process, each next to the floor
// of the bare work it cannot avoid: the cross-process SendMessage round trips and one copy.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/support/TestOwner.h"

namespace {

constexpr DWORD BigBrick = 8u << 20;
constexpr DWORD ChunkSize = BrickDataBufferSize;  // what one request 1238 may copy

std::string Micros(double us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f us", us);
  return text;
}

// Medians of value and floor measured in alternation, so that both see the same machine load.
// A target of 0 prints the figures as a note.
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
  const double median = v[v.size() / 2], floorMedian = f[f.size() / 2];
  if (target > 0) {
    bench::Report(name, median, floorMedian, target);
    return;
  }
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f", median / floorMedian);
  bench::Note(std::string("riverurov: ") + name + ": " + Micros(median) + " (floor " + Micros(floorMedian) +
              ", ratio " + ratio + ")");
}

}  // namespace

// 8 MiB brick reads against the floor of one copy out of a shared mapping plus one bare round
// trip. `args` picks how the test owner keeps the brick.
bool CompareBrickReads(const char *name, const std::string &args, double target) {
  testsupport::TestOwnerProcess owner;
  if (!owner.Start("--clips 5 --big " + std::to_string(BigBrick) + args)) {
    bench::Note("riverurov: the test owner did not start");
    return false;
  }
  HWND echo = owner.Window();
  std::vector<uint8_t> dest(BigBrick, 0);
  const double start = bench::NowMicroseconds();
  if (!GetBrickData(1, 0, BigBrick, dest.data())) {
    bench::Note("riverurov: GetBrickData failed");
    return false;
  }
  const double first = bench::NowMicroseconds() - start;
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, BigBrick, nullptr);
  auto *from = section ? static_cast<uint8_t *>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, BigBrick)) : nullptr;
  if (!from) {
    bench::Note("riverurov: no mapping for the floor");
    if (section) CloseHandle(section);
    return false;
  }
  std::memset(from, 1, BigBrick);
  Compare(name, 41, [&] { GetBrickData(1, 0, BigBrick, dest.data()); },
          [&] {
            SendMessageA(echo, WM_NULL, 0, 0);
            std::memcpy(dest.data(), from, BigBrick);
          },
          target);
  bench::Note(std::string("riverurov: ") + name + ": the first read " + Micros(first) +
              " (what is mapped or touched for the first time then)");
  UnmapViewOfFile(from);
  CloseHandle(section);
  owner.Stop();
  return true;
}

int main() {
  testsupport::TestOwnerProcess owner;
  if (!owner.Start("--clips 5")) {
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

  owner.Stop();
  // Big bricks are kept in sections, as Quillory keeps them: the viewer maps and copies once.
  if (!CompareBrickReads("Riverurov GetBrickData 8 MiB", " --shared-bricks", 1.3)) return 1;
  // For comparison, an owner that answers through the brick data buffer only (two copies).
  bench::Note("riverurov: brick requests of up to " + std::to_string(ChunkSize) + " bytes");
  if (!CompareBrickReads("GetBrickData 8 MiB through the buffer", "", 0)) return 1;
  return bench::ExitCode();
}
