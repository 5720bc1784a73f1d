// Shared pieces of the Riverurov tests: expected records and waiting for other processes.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestOwner.h"
#include "tests/support/TestViewer.h"

namespace rvtest {

// The owner's data set unless a test says otherwise.
inline constexpr uint32_t DefaultClips = 5;
inline constexpr DWORD PatientMs = 20000;

std::vector<uint8_t> ExpectedClipInfo(const testsupport::TestClip &clip);
std::vector<uint8_t> ExpectedPreview(const testsupport::TestClip &clip, COLORREF background);
bool AllZero(const std::vector<uint8_t> &bytes);
// Waits, pumping this thread's messages, until cond holds.
bool Eventually(const std::function<bool()> &cond, DWORD timeoutMs = PatientMs);
DWORD MillisecondsOf(const std::function<void()> &fn);

// What the collected text can hold, and all of it as GetCollectedText gives it.
inline constexpr DWORD CollectedCapacity = 131071;
std::string CollectedText();

class RiverurovTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace rvtest
