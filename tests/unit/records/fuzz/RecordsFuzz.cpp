// libFuzzer harness for the records reader: any bytes read the same whatever the buffer and
// chunk sizes and in place, and records without LF or NUL written back read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/unit/records/RecordsParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t buffer = 1 + data[0] % 17;
  const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  using namespace recordstest;
  const Parsed whole = Parse(bytes);
  if (!(Parse(bytes, 1 + buffer % 5, buffer) == whole)) abort();
  if (!(Parse(bytes, SIZE_MAX, 0) == whole)) abort();  // in place, as loading reads
  if (!(Parse(bytes, SIZE_MAX, 64 * 1024, true).records.size() <= whole.records.size())) abort();

  // A text read back ends with CR LF (or is empty); LF only as part of that end.
  std::vector<std::string> clean;
  for (const std::string &text : whole.records) {
    bool ok = true;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\0' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ok = false;
    if (ok) clean.push_back(text);
  }
  const Parsed again = Parse(Write(clean));
  if (again.records != clean || again.outcome != Outcome::Clean || again.skipped) abort();
  return 0;
}
