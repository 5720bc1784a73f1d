// Key latency as the typing application sees it: from SendInput to its own WM_KEYDOWN timestamp.
#pragma once
#include <windows.h>

#include <vector>

#include "tests/support/Typist.h"

namespace bench {

inline constexpr WORD LatencyKey = VK_F6;

// Types LatencyKey once and adds the delay to its key-down in microseconds to samples.
bool MeasureKey(testsupport::Typist &typist, std::vector<double> &samples);
double Median(std::vector<double> values);

}  // namespace bench
