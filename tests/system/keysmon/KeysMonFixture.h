// What the tests of QLKeysMon share: a typing application in another process with the focus, a
// clean shared block before and after each test, and a sentinel key to wait for the hooks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/mkbmonitor.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Typist.h"

namespace keysmontests {

using namespace testsupport;

inline constexpr LPARAM kReleased = LPARAM(1) << 31;
inline constexpr WORD kSentinel = VK_F8;  // a key no test swallows

inline std::uint32_t Bits(HWND h) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
}

inline std::size_t CountKey(const std::vector<TypistEvent> &events, UINT message, WPARAM vk) {
  std::size_t n = 0;
  for (const TypistEvent &e : events)
    if (e.message == message && e.wParam == vk) ++n;
  return n;
}

class KeysMonTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTypist({}); }
  void TearDown() override {
    typist_.reset();
    ResetMonitor();
  }

  void StartTypist(const TypistOptions &options) {
    ASSERT_TRUE(block_.Valid());
    ResetMonitor();
    typist_ = std::make_unique<Typist>(options);
    ASSERT_TRUE(typist_->Started());
    ASSERT_TRUE(typist_->Focus());
  }

  // Whatever an earlier test left in the shared block must not leak into this one.
  static void ResetMonitor() {
    StopMonitoring();
    ClearCallback();
    Finalize();
  }

  // Taps the sentinel key and waits until the application has its release: everything sent before
  // has then passed the hooks.
  bool Settle() {
    const std::size_t before = CountKey(typist_->Events(), WM_KEYUP, kSentinel);
    if (!TapKey(kSentinel)) return false;
    return WaitUntil([&] { return CountKey(typist_->Events(), WM_KEYUP, kSentinel) > before; }, 20000,
                     1);
  }

  // The master's notifications without the sentinel's.
  static std::vector<Keystroke> WithoutSentinel(const std::vector<Keystroke> &all) {
    std::vector<Keystroke> out;
    for (const Keystroke &k : all)
      if (k.wParam != kSentinel) out.push_back(k);
    return out;
  }

  MonitorBlockView block_;
  std::unique_ptr<Typist> typist_;
};

}  // namespace keysmontests
