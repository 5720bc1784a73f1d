// Twenty keys (press and release) typed into another process while the master of QLKeysMon is
// frozen (every thread of its process suspended), against the same twenty keys with no hook at
// all, measured in turns in one run: from the first SendInput to the application's last WM_KEYUP.
// A frozen master may cost one bounded wait, not one per key. For reference, the same keys also go
// through a keyboard hook that does nothing (BenchForwardHook.dll without a master): what any hook
// costs the application, whatever it does.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "bench/support/KeyLatency.h"
#include "common/mkbmonitor.h"
#include "keysmon/QLKeysMonBlock.h"
#include "tests/support/FrozenProcess.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/Typist.h"

extern "C" __declspec(dllimport) bool BenchForwardStart(HWND master, UINT message);
extern "C" __declspec(dllimport) void BenchForwardStop();

using namespace testsupport;
using bench::Median;

namespace {

constexpr int kRounds = 8;
constexpr char kKeys[] = "ABCDEFGHIJKLMNOPQRST";
constexpr std::size_t kKeyCount = sizeof kKeys - 1;

double Frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(f.QuadPart);
}

// Microseconds from the first key sent to the last release received, or a negative value when the
// keys did not all arrive.
double TypeTwenty(Typist &typist) {
  typist.Clear();
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!TypeKeys(kKeys) || !typist.WaitForMessage(WM_KEYUP, kKeyCount, 30000)) return -1;
  const std::vector<TypistEvent> ups = typist.Events(WM_KEYUP);
  if (typist.Chars().size() != kKeyCount) return -1;
  return static_cast<double>(ups.back().qpc - start.QuadPart) * 1e6 / Frequency();
}

// One key through the hooks and back: the master has answered and the library is loaded.
bool Settle(Typist &typist) {
  typist.Clear();
  return TapKey(VK_F8) && typist.WaitForMessage(WM_KEYUP, 1, 20000);
}

// No hooks and no master left from a master process that was killed.
void Forget() {
  StopMonitoring();
  ClearCallback();
  Finalize();
}

}  // namespace

int main() {
  Forget();
  Typist typist;
  if (!typist.Started() || !typist.Focus()) {
    std::printf("the typing application did not start\n");
    return 1;
  }

  enum Setup { kNoHook, kEmptyHook, kFrozen, kSetups };
  const char *const names[kSetups] = {"no hook", "empty hook", "frozen master"};
  std::vector<double> samples[kSetups];
  // A first round of each is not counted: it loads the hook libraries into the application.
  for (int round = 0; round <= kRounds; ++round) {
    for (int turn = 0; turn < kSetups; ++turn) {
      const Setup setup = static_cast<Setup>((turn + round) % kSetups);
      double us = 0;
      if (setup == kNoHook) {
        us = TypeTwenty(typist);
      } else if (setup == kEmptyHook) {
        if (!BenchForwardStart(nullptr, 0)) {
          std::printf("could not install the empty hook\n");
          return 1;
        }
        us = TypeTwenty(typist);
        BenchForwardStop();
      } else {
        KeysMasterProcess master;
        if (!master.Start() || !Settle(typist)) {
          std::printf("the master process did not start\n");
          return 1;
        }
        FrozenProcess freeze(master.ProcessId());
        if (!freeze.Frozen()) {
          std::printf("could not freeze the master\n");
          return 1;
        }
        us = TypeTwenty(typist);
        freeze.Thaw();
        master.Kill();
        Forget();
      }
      if (us < 0) {
        std::printf("the keys did not arrive (%s)\n", names[setup]);
        return 1;
      }
      if (round > 0) samples[setup].push_back(us);
    }
  }

  const double floor = Median(samples[kNoHook]);
  const double empty = Median(samples[kEmptyHook]);
  const double figure = Median(samples[kFrozen]);
  const double bound = keysmon::kMasterTimeoutMs * 1000.0;
  const auto us = [](double v) { return std::to_string(static_cast<int>(v + 0.5)) + " us"; };
  bench::Note("20 keys down and up into another process, first SendInput -> last WM_KEYUP, medians of " +
              std::to_string(samples[kFrozen].size()) + " runs: no hook " + us(floor) + ", empty hook " +
              us(empty) + ", master frozen " + us(figure) + "; allowed: one bound (" +
              std::to_string(keysmon::kMasterTimeoutMs) + " ms) + 1.2 x no hook = " +
              us(bound + 1.2 * floor) + "; one bound + the empty hook = " + us(bound + empty));
  bench::Report("keysmon: 20 keys with the master frozen", figure, floor, (bound + 1.2 * floor) / floor);
  // Any keyboard hook at all makes each key cost more; beyond that, a frozen master costs one bound.
  bench::Report("keysmon: 20 keys with the master frozen, against the empty hook", figure, empty,
                (bound + 1.2 * empty) / empty);
  return bench::ExitCode();
}
