/*
 * Helpers the Riverurov tests share: expected clip-info and preview records built by the test
 * support's fill routines, byte checks, timing, and a fixture that empties the collected text
 * before and after each test.
 */
#include "tests/system/riverurov/RiverurovFixture.h"

#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/support/ProgramRunner.h"

namespace rvtest {

std::string CollectedText() {
  // One byte over the capacity leaves room for a terminator; the string keeps only the n bytes
  // GetCollectedText reports.
  std::vector<char> buffer(CollectedCapacity + 1);
  const DWORD n = GetCollectedText(buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::string(buffer.data(), n);
}

std::vector<uint8_t> ExpectedClipInfo(const testsupport::TestClip &clip) {
  // Zero-filled first, so bytes the fill routine leaves alone compare as zero.
  std::vector<uint8_t> record(ClipInfoRecordSize, 0);
  testsupport::FillClipInfoRecord(clip, record.data());
  return record;
}

std::vector<uint8_t> ExpectedPreview(const testsupport::TestClip &clip, COLORREF background) {
  std::vector<uint8_t> record(PreviewRecordSize, 0);
  testsupport::FillPreviewRecord(clip, background, record.data());
  return record;
}

bool AllZero(const std::vector<uint8_t> &bytes) {
  for (uint8_t b : bytes)
    if (b) return false;
  return true;
}

bool Eventually(const std::function<bool()> &cond, DWORD timeoutMs) {
  return testsupport::WaitUntil(cond, timeoutMs);
}

DWORD MillisecondsOf(const std::function<void()> &fn) {
  // Unsigned DWORD subtraction still gives the right span if the tick count wraps once while fn
  // runs.
  const DWORD start = GetTickCount();
  fn();
  return GetTickCount() - start;
}

void RiverurovTest::SetUp() {
  // The shared memory lives as long as any process has it open; start every test from empty.
  ClearTextBuf(FALSE);
}

void RiverurovTest::TearDown() { ClearTextBuf(FALSE); }

}  // namespace rvtest
