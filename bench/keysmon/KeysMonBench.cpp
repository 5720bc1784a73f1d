// Delay from SendInput to the typing application's WM_KEYDOWN: without any hook, with the minimal
// forwarding hook of BenchForwardHook.dll (the floor), and with QLKeysMon monitoring. Both hooks
// forward to the same master, which answers at once. The three are measured in turns in one run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "bench/support/KeyLatency.h"
#include "common/mkbmonitor.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/Typist.h"

extern "C" __declspec(dllimport) bool BenchForwardStart(HWND master, UINT message);
extern "C" __declspec(dllimport) bool BenchBoundedStart(HWND master, UINT message);
extern "C" __declspec(dllimport) void BenchForwardStop();

using namespace testsupport;
using bench::Median;
using bench::MeasureKey;

namespace {

// As many rounds as one typing application's log holds (8192 messages): 46 x 4 setups x 20 keys
// pressed and released.
constexpr int kRounds = 45;
constexpr int kKeysPerRound = 20;

struct Setup {
  const char *name;
  std::function<void()> on, off;
  std::vector<double> samples;
  std::vector<double> roundMedians;
};

}  // namespace

int main() {
  Typist typist;
  if (!typist.Started() || !typist.Focus()) {
    std::printf("the typing application did not start\n");
    return 1;
  }
  KeysMaster master;  // answers 0 at once
  master.Run([] {
    StopMonitoring();
    ClearCallback();
  });

  std::vector<Setup> setups;
  setups.push_back({"no hook", [] {}, [] {}, {}, {}});
  setups.push_back({"minimal forwarding hook",
                    [&] { master.Run([&] { BenchForwardStart(master.Window(), master.Message()); }); },
                    [&] { master.Run([] { BenchForwardStop(); }); },
                    {},
                    {}});
  // ClearCallback at the end: the master window is the monitor's only while it is bound, so the
  // other hooks talk to the window as it was.
  setups.push_back({"QLKeysMon",
                    [&] { master.Bind(); },
                    [&] {
                      master.Unbind();
                      master.Run([] { ClearCallback(); });
                    },
                    {},
                    {}});
  // What the monitor did per key before it stopped waiting on a frozen master: one bounded send.
  setups.push_back({"bounded send",
                    [&] { master.Run([&] { BenchBoundedStart(master.Window(), master.Message()); }); },
                    [&] { master.Run([] { BenchForwardStop(); }); },
                    {},
                    {}});

  // A first round of each loads the hook libraries into the application; it is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    for (std::size_t i = 0; i < setups.size(); ++i) {
      Setup &s = setups[(i + round) % setups.size()];  // turns, so no setup always goes first
      s.on();
      std::vector<double> samples;
      for (int k = 0; k < kKeysPerRound; ++k) {
        if (!MeasureKey(typist, samples)) {
          std::printf("a key did not arrive (%s)\n", s.name);
          s.off();
          return 1;
        }
      }
      s.off();
      if (round > 0) {
        s.samples.insert(s.samples.end(), samples.begin(), samples.end());
        s.roundMedians.push_back(Median(samples));
      }
    }
  }

  const double none = Median(setups[0].samples);
  const double floor = Median(setups[1].samples);
  const double keysmon = Median(setups[2].samples);
  const double bounded = Median(setups[3].samples);
  const std::size_t forwarded = master.Count();
  bench::Note("SendInput -> WM_KEYDOWN in another process, medians of " +
              std::to_string(setups[0].samples.size()) + " keys each; without any hook " +
              std::to_string(static_cast<int>(none + 0.5)) + " us; master notifications " +
              std::to_string(forwarded));
  bench::Report("keysmon: SendInput to WM_KEYDOWN, QLKeysMon monitoring", keysmon, floor, 1.1);
  // The machine's load drifts over a run: each round's pair, taken minutes apart from the others
  // but seconds apart from each other, gives the steadier comparison.
  std::vector<double> pairRatios;
  for (std::size_t r = 0; r < setups[2].roundMedians.size(); ++r)
    pairRatios.push_back(setups[2].roundMedians[r] / setups[3].roundMedians[r]);
  bench::Note("QLKeysMon against the bounded send, median of the rounds' ratios: " +
              std::to_string(Median(pairRatios)));
  bench::Report("keysmon: the same against the bounded send it made before", keysmon, bounded, 1.02);
  return bench::ExitCode();
}
