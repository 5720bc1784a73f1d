// Delay from SendInput to the typing application's WM_KEYDOWN for an ordinary key (no listened
// modifier, no selection showing) with a running Quillory as the master, against the floor: the
// minimal forwarding hook with a master that answers at once. The two are measured in turns in
// one run; Quillory is paused (its hooks removed) while the floor is measured.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "bench/support/KeyLatency.h"
#include "common/QLMessages.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Typist.h"

extern "C" __declspec(dllimport) bool BenchForwardStart(HWND master, UINT message);
extern "C" __declspec(dllimport) void BenchForwardStop();

using namespace testsupport;
using bench::Median;
using bench::MeasureKey;

namespace {

constexpr int kRounds = 12;
constexpr int kKeysPerRound = 20;

struct Setup {
  const char *name;
  std::function<bool()> on, off;
  std::vector<double> samples;
};

}  // namespace

int main() {
  ResetProgramRegistry();
  SetClipboardText("a clip on the stack");
  ProgramUnderTest program("selection-bench");
  if (!program.Start()) {
    std::printf("Quillory did not start\n");
    return 1;
  }
  MonitorBlockView block;
  auto hooked = [&](bool on) {
    return WaitUntil([&] { return (block.Read().keyboardHook != 0) == on; }, 20000);
  };
  if (!WaitUntil([&] { return block.Read().masterProcessId == program.ProcessId(); }, 20000) ||
      !hooked(true)) {
    std::printf("Quillory did not become the keyboard master\n");
    return 1;
  }
  Typist typist;
  if (!typist.Started() || !typist.Focus()) {
    std::printf("the typing application did not start\n");
    return 1;
  }
  KeysMaster master;  // answers 0 at once; it is never bound to QLKeysMon
  auto pause = [&](bool paused) {
    PostMessageA(program.MainWindow(), WM_QL_ONOFFPAUSE, 0, 0);
    return hooked(!paused);
  };

  std::vector<Setup> setups;
  setups.push_back({"minimal forwarding hook",
                    [&] {
                      if (!pause(true)) return false;
                      bool ok = false;
                      master.Run([&] { ok = BenchForwardStart(master.Window(), master.Message()); });
                      return ok;
                    },
                    [&] {
                      master.Run([] { BenchForwardStop(); });
                      return pause(false);
                    },
                    {}});
  setups.push_back({"Quillory", [] { return true; }, [] { return true; }, {}});

  // A first round loads the hook libraries into the application; it is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    for (std::size_t i = 0; i < setups.size(); ++i) {
      Setup &s = setups[(i + round) % setups.size()];
      if (!s.on()) {
        std::printf("could not set up %s\n", s.name);
        return 1;
      }
      std::vector<double> samples;
      for (int k = 0; k < kKeysPerRound; ++k) {
        if (!MeasureKey(typist, samples)) {
          std::printf("a key did not arrive (%s)\n", s.name);
          return 1;
        }
      }
      if (!s.off()) {
        std::printf("could not undo %s\n", s.name);
        return 1;
      }
      if (round > 0) s.samples.insert(s.samples.end(), samples.begin(), samples.end());
    }
  }

  const double floor = Median(setups[0].samples);
  const double quillory = Median(setups[1].samples);
  bench::Note("SendInput -> WM_KEYDOWN of an ordinary key in another process, medians of " +
              std::to_string(setups[1].samples.size()) + " keys each; floor master notifications " +
              std::to_string(master.Count()));
  bench::Report("selection: ordinary key with Quillory as the master", quillory, floor, 1.2);
  program.Stop();
  ResetProgramRegistry();
  return bench::ExitCode();
}
