// Timing and reporting for the benchmarks: medians of repeated runs, and a line per figure
// with its floor and ratio, so that one command prints every target.
#pragma once
#include <functional>
#include <string>

namespace bench {

double NowMicroseconds();
// Median of `runs` timings of fn (microseconds). `prepare` runs untimed before each run.
double MedianMicros(int runs, const std::function<void()> &fn,
                    const std::function<void()> &prepare = nullptr);
// Prints "<name>: <value> us (floor <floor> us, ratio <r>, target <= <target>) OK|OVER".
// Returns true when within target.
bool Report(const std::string &name, double valueUs, double floorUs, double targetRatio);
void Note(const std::string &text);
// Exit code for main: 0 when every reported figure met its target.
int ExitCode();

}  // namespace bench
