// Number formatting and comparison of the routines unit, free of windows.h so that the
// Windows-free cores and native fuzzing builds can share them.
#pragma once
#include <cstdint>
#include <string>

// Decimal, with "-" for negative values (INT64_MIN included).
std::string Int64ToStr(int64_t value);
// Groups of three digits from the right, joined by `separator`, inner groups padded with zeros:
// 1234567 with ',' gives "1,234,567".
std::string FormatThousands(int64_t value, char separator);
// The last `digits` decimal digits of the value's magnitude with leading zeros (a negative value
// keeps its "-"); digits <= 0 gives an empty text.
std::string ZeroPad(int64_t value, int digits);

constexpr int CompareInt64(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
constexpr int64_t MaxInt64(int64_t a, int64_t b) { return a < b ? b : a; }
constexpr int64_t MinInt64(int64_t a, int64_t b) { return a < b ? a : b; }
