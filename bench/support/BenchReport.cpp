/*
 * Timing and reporting shared by the benchmarks. NowMicroseconds turns the performance counter
 * into microseconds. MedianMicros times a function and runs an untimed prepare step before each
 * run. Report prints one line per figure and clears a process-wide flag when a ratio is over its
 * target; ExitCode turns that flag into 1.
 */
#include "bench/support/BenchReport.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {
namespace {
bool g_allWithin = true;
}

double NowMicroseconds() {
  // The counter frequency is read once, on the first call, and reused after that.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

double MedianMicros(int runs, const std::function<void()> &fn, const std::function<void()> &prepare) {
  std::vector<double> times;
  times.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    const double start = NowMicroseconds();
    fn();
    times.push_back(NowMicroseconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times.empty() ? 0 : times[times.size() / 2];
}

bool Report(const std::string &name, double valueUs, double floorUs, double targetRatio) {
  // A floor of zero or less gives ratio 0, which passes any target of zero or more.
  const double ratio = floorUs > 0 ? valueUs / floorUs : 0;
  const bool ok = ratio <= targetRatio;
  if (!ok) g_allWithin = false;
  std::printf("%-60s %12.1f us  floor %12.1f us  ratio %5.2f  target <= %.2f  %s\n", name.c_str(),
              valueUs, floorUs, ratio, targetRatio, ok ? "OK" : "OVER");
  std::fflush(stdout);
  return ok;
}

void Note(const std::string &text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

int ExitCode() { return g_allWithin ? 0 : 1; }

}  // namespace bench
