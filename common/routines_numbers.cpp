/*
 * Turns 64-bit integers into decimal text: MagnitudeDigits builds the unsigned digits once, and
 * each public routine adds the sign, separators or zero padding around them.
 */
#include "common/routines_numbers.h"

#include <algorithm>

namespace {
// Digits of |value| without a sign; INT64_MIN has no positive counterpart, so go unsigned.
std::string MagnitudeDigits(int64_t value) {
  // Unsigned negation wraps modulo 2^64, so INT64_MIN yields 9223372036854775808 without signed
  // overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  do {
    digits += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}
}  // namespace

std::string Int64ToStr(int64_t value) {
  return value < 0 ? "-" + MagnitudeDigits(value) : MagnitudeDigits(value);
}

std::string FormatThousands(int64_t value, char separator) {
  const std::string digits = MagnitudeDigits(value);
  std::string out = value < 0 ? "-" : "";
  // The leading group holds 1 to 3 digits: 1234567 has 7 digits, so head is 1, then ",234" and
  // ",567" follow.
  const size_t head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, head);
  for (size_t i = head; i < digits.size(); i += 3) {
    out += separator;
    out.append(digits, i, 3);
  }
  return out;
}

std::string ZeroPad(int64_t value, int digits) {
  if (digits <= 0) return "";
  std::string all = MagnitudeDigits(value);
  const size_t want = static_cast<size_t>(digits);
  // Extra leading digits are dropped: 12345 with 3 digits gives "345", and 7 gives "007".
  if (all.size() > want) all.erase(0, all.size() - want);
  if (all.size() < want) all.insert(0, want - all.size(), '0');
  return value < 0 ? "-" + all : all;
}
