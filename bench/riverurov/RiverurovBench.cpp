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

// A second thread that runs one job when asked, so that two copies can be timed at once.
class TWorker {
 public:
  TWorker() {
    go_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (go_ && done_) thread_ = CreateThread(nullptr, 0, &TWorker::Main, this, 0, nullptr);
  }
  ~TWorker() {
    if (thread_) {
      Start(nullptr);  // no job: the thread ends
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    if (go_) CloseHandle(go_);
    if (done_) CloseHandle(done_);
  }
  bool Ready() const { return thread_ != nullptr; }
  void Start(std::function<void()> job) {
    job_ = std::move(job);
    SetEvent(go_);
  }
  void Wait() { WaitForSingleObject(done_, INFINITE); }

 private:
  static DWORD WINAPI Main(void *self) {
    auto *w = static_cast<TWorker *>(self);
    for (;;) {
      WaitForSingleObject(w->go_, INFINITE);
      if (!w->job_) return 0;
      w->job_();
      SetEvent(w->done_);
    }
  }
  HANDLE go_ = nullptr, done_ = nullptr, thread_ = nullptr;
  std::function<void()> job_;
};

std::string Micros(double us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f us", us);
  return text;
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
  // Where the brick's time goes: the owner copies into the shared buffer and the viewer out of it,
  // two copies against the floor's one. Whether they could overlap depends on a second core
  // being free: the same two copies on two threads at once show what this machine gives.
  {
    std::vector<uint8_t> brick(BigBrick, 2), other(BigBrick, 3), out(BigBrick, 4);
    const double one = bench::MedianMicros(21, [&] { std::memcpy(dest.data(), from, BigBrick); });
    const double serial = bench::MedianMicros(21, [&] {
      std::memcpy(from, brick.data(), BigBrick);
      std::memcpy(dest.data(), from, BigBrick);
    });
    TWorker worker;
    if (!worker.Ready()) {
      bench::Note("riverurov: no second thread for the copies at once");
      return 1;
    }
    const double parallel = bench::MedianMicros(21, [&] {
      worker.Start([&] { std::memcpy(from, brick.data(), BigBrick); });
      std::memcpy(out.data(), other.data(), BigBrick);
      worker.Wait();
    });
    bench::Note("riverurov: one 8 MiB copy " + Micros(one) + "; owner's copy then viewer's " + Micros(serial) +
                "; two 8 MiB copies on two threads at once " + Micros(parallel) +
                " (near the single copy only when a second core is free)");
  }
  UnmapViewOfFile(from);
  CloseHandle(section);
  owner.Stop();
  return bench::ExitCode();
}
