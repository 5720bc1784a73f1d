/*
 * Measures one key's delay. It clears the typist's log, stamps the performance counter and presses
 * LatencyKey. It then polls every millisecond, for up to 10 s, for the first WM_KEYDOWN the typist
 * logged and converts the counter difference to microseconds. Finally it releases the key and
 * waits for its key-up.
 */
#include "bench/support/KeyLatency.h"

#include <algorithm>

namespace bench {

namespace {
double Frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(f.QuadPart);
}
}  // namespace

bool MeasureKey(testsupport::Typist &typist, std::vector<double> &samples) {
  static const double frequency = Frequency();
  typist.Clear();
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!testsupport::KeyDown(LatencyKey)) return false;
  const DWORD begin = GetTickCount();
  std::vector<testsupport::TypistEvent> downs;
  while ((downs = typist.Events(WM_KEYDOWN)).empty()) {
    if (GetTickCount() - begin > 10000) return false;
    Sleep(1);
  }
  samples.push_back(static_cast<double>(downs[0].qpc - start.QuadPart) * 1e6 / frequency);
  if (!testsupport::KeyUp(LatencyKey)) return false;
  return typist.WaitForMessage(WM_KEYUP, 1, 10000);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
