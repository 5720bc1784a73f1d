// Quillory frozen (every thread suspended from this process) while the user types into another
// program: the keys arrive without a wait each, and once Quillory runs again its view of the
// keyboard is right: no pop-up for a Shift released meanwhile, and the selection works as before.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "common/QLMessages.h"
#include "keysmon/QLKeysMonBlock.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/FrozenProcess.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SpineViewer.h"
#include "tests/support/Typist.h"

using namespace testsupport;

namespace {

constexpr DWORD Patience = 15000;
constexpr char PopupClass[] = "TICanFly";
constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRST";  // 20 keys

double QpcMs(std::int64_t ticks) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(f.QuadPart);
}

struct FreezeCase {
  const char *name;
  bool popupShowing;  // Shift held long enough for the pop-up before the freeze
};

void PrintTo(const FreezeCase &c, std::ostream *os) { *os << c.name; }

class FrozenQuilloryTest : public CleanRegistryTest, public ::testing::WithParamInterface<FreezeCase> {
 protected:
  void TearDown() override {
    for (WORD vk : {VK_SHIFT, VK_RIGHT}) KeyUp(vk);
    typist.reset();
    if (program) {
      EXPECT_TRUE(program->Stop());
    }
    program.reset();
    CleanRegistryTest::TearDown();
  }

  void Start() {
    ASSERT_TRUE(SetClipboardText("kept through the freeze"));
    program = std::make_unique<ProgramUnderTest>("keysmon-frozen");
    ASSERT_TRUE(program->Start());
    HWND clips = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program->ProcessId())) != nullptr; }, Patience));
    MonitorBlockView block;
    ASSERT_TRUE(WaitUntil([&] { return block.Read().masterProcessId == program->ProcessId(); }, Patience));
    ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_GETCLIPSCOUNT) == 1; }, Patience));
    typist = std::make_unique<Typist>();
    ASSERT_TRUE(typist->Started());
    ASSERT_TRUE(typist->Focus());
  }

  HWND Popup() const {
    HWND w = FindProcessWindow(program->ProcessId(), PopupClass);
    return w && IsWindowVisible(w) ? w : nullptr;
  }
  std::string PopupText() const {
    HWND w = Popup();
    if (!w) return "";
    char text[8192] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  bool WaitForPopup() {
    return WaitUntil([&] { return PopupText().rfind("Clip 1 of 1", 0) == 0; }, Patience);
  }
  bool WaitForNoPopup() { return WaitUntil([&] { return Popup() == nullptr; }, Patience); }
  bool NoPopupFor(DWORD ms) {
    bool seen = false;
    WaitUntil([&] { seen = seen || Popup() != nullptr; return seen; }, ms, 5);
    return !seen;
  }
  std::size_t KeyDownsOf(WORD vk) const {
    std::size_t n = 0;
    for (const TypistEvent &e : typist->Events(WM_KEYDOWN)) n += e.wParam == vk;
    return n;
  }
  std::size_t KeyUpsOf(WORD vk) const {
    std::size_t n = 0;
    for (const TypistEvent &e : typist->Events(WM_KEYUP)) n += e.wParam == vk;
    return n;
  }
  void HoldShift() {
    const std::size_t downs = KeyDownsOf(VK_SHIFT);
    ASSERT_TRUE(KeyDown(VK_SHIFT));
    ASSERT_TRUE(WaitUntil([&] { return KeyDownsOf(VK_SHIFT) > downs; }, Patience));
  }
  // Gaps of the whole bound between the application's keyboard messages: keys that waited for
  // an answer that did not come.
  std::size_t FullWaits() const {
    std::size_t waits = 0;
    std::int64_t last = 0;
    for (const TypistEvent &e : typist->Events()) {
      if (e.message != WM_KEYDOWN && e.message != WM_KEYUP) continue;
      if (last && QpcMs(e.qpc - last) >= keysmon::kMasterTimeoutMs) ++waits;
      last = e.qpc;
    }
    return waits;
  }

  std::unique_ptr<ProgramUnderTest> program;
  std::unique_ptr<Typist> typist;
};

TEST_P(FrozenQuilloryTest, TypingGoesOnAndTheSelectionIsRightOnceItRunsAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(HoldShift());
  if (GetParam().popupShowing) {
    ASSERT_TRUE(WaitForPopup());
  }

  FrozenProcess freeze(program->ProcessId());
  ASSERT_TRUE(freeze.Frozen());
  typist->Clear();
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  ASSERT_TRUE(KeyUp(VK_SHIFT));
  ASSERT_TRUE(TypeKeys(Letters));
  const std::size_t keys = sizeof Letters - 1;
  ASSERT_TRUE(typist->WaitForMessage(WM_KEYUP, keys + 1, 60000));
  const std::vector<TypistEvent> ups = typist->Events(WM_KEYUP);
  std::printf("Shift up and %zu keys into another program with Quillory frozen: %.0f ms\n", keys,
              QpcMs(ups.back().qpc - start.QuadPart));

  // Every key arrived once, in order, and nothing was swallowed.
  std::string expected;
  for (const char *c = Letters; *c; ++c) expected += static_cast<char>(std::tolower(*c));
  EXPECT_EQ(typist->Chars(), expected);
  EXPECT_EQ(typist->Events(WM_KEYDOWN).size(), keys);
  EXPECT_EQ(ups.size(), keys + 1);
  EXPECT_EQ(KeyUpsOf(VK_SHIFT), 1u);
  EXPECT_LE(FullWaits(), 1u);
  if (GetParam().popupShowing) {
    EXPECT_NE(Popup(), nullptr);  // frozen with it
  }

  freeze.Thaw();
  // It learns that Shift went up: the pop-up closes, and none opens for the released key.
  EXPECT_TRUE(WaitForNoPopup());
  EXPECT_TRUE(NoPopupFor(3000));

  // And the selection works as before: holding Shift opens it, Right is swallowed.
  typist->Clear();
  ASSERT_NO_FATAL_FAILURE(HoldShift());
  ASSERT_TRUE(WaitForPopup());
  RequestScreenshot(std::string("keysmon-after-thaw-") + GetParam().name, 1000);
  const std::size_t before = typist->Events(WM_KEYUP).size();
  ASSERT_TRUE(TapKey(VK_RIGHT));
  ASSERT_TRUE(WaitUntil([&] { return typist->Events(WM_KEYUP).size() > before; }, Patience));
  EXPECT_EQ(KeyDownsOf(VK_RIGHT), 0u) << "Right reached the application";
  EXPECT_TRUE(WaitForPopup());
  ASSERT_TRUE(KeyUp(VK_SHIFT));
  EXPECT_TRUE(WaitForNoPopup());
}

INSTANTIATE_TEST_SUITE_P(Freezes, FrozenQuilloryTest,
                         ::testing::Values(FreezeCase{"PendingSelection", false},
                                           FreezeCase{"PopupShowing", true}),
                         [](const ::testing::TestParamInfo<FreezeCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
