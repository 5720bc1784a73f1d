// Keystroke selection as a user meets it: Quillory runs with a few clips, a typing application in
// another process has the focus, and keys go in through SendInput. The pop-up is watched as a
// window of Quillory's process; its window text carries its caption and body.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "settings/props.h"
#include "common/QLMessages.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/SampleImages.h"
#include "tests/support/Screenshots.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/SpineViewer.h"
#include "tests/support/TestViewer.h"
#include "tests/support/Typist.h"

using namespace testsupport;

namespace {

constexpr DWORD Patience = 15000;
constexpr char PopupClass[] = "TICanFly";

// The pop-up unrolls for a moment: let it finish.
void Screenshot(const std::string &name) { RequestScreenshot("selection-" + name, 1000); }

std::vector<uint8_t> PictureDib(int w, int h) {
  return MakeDib24(w, h, [w, h](int x, int y, uint8_t *bgr) {
    const int dx = x - w / 2, dy = y - h / 2;
    const bool disc = dx * dx + dy * dy < (h / 3) * (h / 3);
    bgr[0] = disc ? 40 : uint8_t(200);
    bgr[1] = disc ? 200 : uint8_t(80 + 120 * y / h);
    bgr[2] = disc ? 250 : uint8_t(255 * x / w);
  });
}

struct Settings {
  int delayMs = 300;
  bool listenShift = true;
  bool listenCtrl = true;
  int placement = 0;
};

class SelectionTest : public CleanRegistryTest {
 protected:
  void TearDown() override {
    // Never leave a key down for the next test.
    for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_INSERT, VK_RIGHT, VK_LEFT}) KeyUp(vk);
    typist.reset();
    if (program) {
      EXPECT_TRUE(program->Stop());
    }
    program.reset();
    CleanRegistryTest::TearDown();
  }

  // Starts Quillory with the clipboard holding the first of `texts` (so the start-up capture takes
  // it, and no restore of an empty clipboard can race with a copy), then copies the others.
  void Start(const Settings &s, const std::vector<std::string> &texts = {}) {
    SetPropInt(nullptr, "ClipperActivationDelay", s.delayMs);
    SetPropBool(nullptr, "ListenForShift", s.listenShift);
    SetPropBool(nullptr, "ListenForCtrl", s.listenCtrl);
    SetPropInt(nullptr, "QuickViewPlacement", s.placement);
    SetPropBool(nullptr, "SaveClipsStack", false);
    delayMs = s.delayMs;
    if (texts.empty()) {
      ASSERT_TRUE(EmptyTheClipboard());
    } else {
      ASSERT_TRUE(SetClipboardText(texts.front()));
    }
    program = std::make_unique<ProgramUnderTest>("selection");
    ASSERT_TRUE(program->Start());
    ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program->ProcessId())) != nullptr; }, Patience));
    MonitorBlockView block;
    ASSERT_TRUE(WaitUntil([&] { return block.Read().masterProcessId == program->ProcessId(); }, Patience));
    if (!texts.empty()) {
      ASSERT_TRUE(WaitUntil([&] { return Count() == 1 && TopClipText() == texts.front(); }, Patience))
          << Count() << " clip(s), top \"" << TopClipText() << "\", clipboard \""
          << GetClipboardText().value_or("(none)") << "\"";
    }
    for (std::size_t i = 1; i < texts.size(); ++i) ASSERT_NO_FATAL_FAILURE(CopyText(texts[i]));
    typist = std::make_unique<Typist>();
    ASSERT_TRUE(typist->Started());
    ASSERT_TRUE(typist->Focus());
  }

  uint32_t Count() { return static_cast<uint32_t>(AskOwner(clips, WM_QL_GETCLIPSCOUNT)); }

  // Copies as another program does and waits until the clip is on the stack.
  void Copy(const std::vector<std::pair<UINT, Bytes>> &formats, const std::string &topText) {
    const uint32_t before = Count();
    ASSERT_TRUE(SetClipboardFormats(formats));
    ASSERT_TRUE(WaitUntil([&] { return Count() == before + 1 && TopClipText() == topText; }, Patience))
        << topText;
  }
  void CopyText(const std::string &text) {
    Copy({{CF_TEXT, Bytes(text.c_str(), text.c_str() + text.size() + 1)}}, text);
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
  // Waits until the pop-up shows a text that begins with `start`.
  ::testing::AssertionResult WaitForPopup(const std::string &start, DWORD timeoutMs = Patience) {
    if (WaitUntil([&] { return PopupText().rfind(start, 0) == 0; }, timeoutMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pop-up shows \"" << PopupText() << "\", not \"" << start << "\"";
  }
  // The caption begins with `caption` and the body is `body`.
  ::testing::AssertionResult WaitForPopup(const std::string &caption, const std::string &body) {
    auto shows = [&] {
      const std::string t = PopupText();
      const std::size_t nl = t.find('\n');
      return t.rfind(caption, 0) == 0 && nl != std::string::npos && t.substr(nl + 1) == body;
    };
    if (WaitUntil(shows, Patience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pop-up shows \"" << PopupText() << "\", not \"" << caption
                                         << "...\" with \"" << body << "\"";
  }
  bool WaitForNoPopup() { return WaitUntil([&] { return Popup() == nullptr; }, Patience); }
  // True when no pop-up appeared during the whole time.
  bool NoPopupFor(DWORD ms) {
    bool seen = false;
    WaitUntil([&] { seen = seen || Popup() != nullptr; return seen; }, ms, 5);
    return !seen;
  }

  std::size_t KeyUpsSeen() const { return typist->Events(WM_KEYUP).size(); }
  std::size_t KeyDownsOf(WORD vk) const {
    std::size_t n = 0;
    for (const TypistEvent &e : typist->Events(WM_KEYDOWN)) n += e.wParam == vk;
    return n;
  }
  // Taps a key and waits until its release reached the application: every key before it has been
  // answered by then.
  void Tap(WORD vk) {
    const std::size_t ups = KeyUpsSeen();
    ASSERT_TRUE(KeyDown(vk));
    ASSERT_TRUE(KeyUp(vk));
    ASSERT_TRUE(WaitUntil([&] { return KeyUpsSeen() > ups; }, Patience)) << vk;
  }
  void HoldModifier(WORD vk) {
    const std::size_t downs = KeyDownsOf(vk);
    ASSERT_TRUE(KeyDown(vk));
    ASSERT_TRUE(WaitUntil([&] { return KeyDownsOf(vk) > downs; }, Patience));
  }
  void ReleaseModifier(WORD vk) {
    const std::size_t ups = KeyUpsSeen();
    ASSERT_TRUE(KeyUp(vk));
    ASSERT_TRUE(WaitUntil([&] { return KeyUpsSeen() > ups; }, Patience));
  }

  std::unique_ptr<ProgramUnderTest> program;
  std::unique_ptr<Typist> typist;
  HWND clips = nullptr;
  int delayMs = 300;
};

// The caption up to the count of formats, which depends on what the system adds to a text.
std::string Caption(int n, int of) {
  return "Clip " + std::to_string(n) + " of " + std::to_string(of) + " (";
}

TEST_F(SelectionTest, ShiftReleasedBeforeTheDelayShowsAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start({1500}, {"older", "newest"}));
  HoldModifier(VK_SHIFT);
  ReleaseModifier(VK_SHIFT);
  EXPECT_TRUE(NoPopupFor(2500));
  EXPECT_EQ(TopClipText(), "newest");
  EXPECT_EQ(GetClipboardText().value_or(""), "newest");
  EXPECT_EQ(Count(), 2u);
}

TEST_F(SelectionTest, ShiftHeldShowsTheTopClipAndRightLeftWalkWithWrapping) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"alpha", "beta", "gamma"}));
  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup(Caption(1, 3), "[Clip]gamma"));
  EXPECT_EQ(GetForegroundWindow(), typist->Window()) << "the pop-up took the focus";
  Screenshot("text");
  const struct { WORD key; const char *shows; } steps[] = {
      {VK_RIGHT, "Clip 2 of 3"}, {VK_RIGHT, "Clip 3 of 3"}, {VK_RIGHT, "Clip 1 of 3"},
      {VK_LEFT, "Clip 3 of 3"},  {VK_LEFT, "Clip 2 of 3"},
  };
  for (const auto &step : steps) {
    Tap(step.key);
    EXPECT_TRUE(WaitForPopup(step.shows)) << step.shows;
  }
  EXPECT_TRUE(WaitForPopup(Caption(2, 3), "[Clip]beta"));
  EXPECT_EQ(KeyDownsOf(VK_RIGHT) + KeyDownsOf(VK_LEFT), 0u) << "the walking keys reached the application";
  EXPECT_EQ(GetForegroundWindow(), typist->Window());
  // Walking changes neither the stack nor the clipboard.
  EXPECT_EQ(TopClipText(), "gamma");
  EXPECT_EQ(GetClipboardText().value_or(""), "gamma");

  ReleaseModifier(VK_SHIFT);
  EXPECT_TRUE(WaitForNoPopup());
}

TEST_F(SelectionTest, ShiftInsertPastesTheShownClipAndRaisesIt) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"first words", "second words", "third words"}));
  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup("Clip 1 of 3"));
  Tap(VK_RIGHT);
  Tap(VK_RIGHT);
  ASSERT_TRUE(WaitForPopup(Caption(3, 3), "[Clip]first words"));
  Tap(VK_INSERT);
  ASSERT_TRUE(typist->WaitForMessage(kTypistPasted, 1));
  EXPECT_EQ(typist->Pastes(), std::vector<std::string>{"first words"});
  EXPECT_EQ(KeyDownsOf(VK_INSERT), 1u) << "the paste key reaches the application";
  EXPECT_EQ(KeyDownsOf(VK_RIGHT), 0u);
  // The pasted clip is on top now, and the pop-up follows it.
  EXPECT_TRUE(WaitUntil([&] { return TopClipText() == "first words"; }, Patience));
  EXPECT_TRUE(WaitForPopup(Caption(1, 3), "[Clip]first words"));
  EXPECT_EQ(Count(), 3u);
  ReleaseModifier(VK_SHIFT);
  EXPECT_TRUE(WaitForNoPopup());
}

TEST_F(SelectionTest, CtrlVPastesTheShownClipLikewise) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"one", "two"}));
  HoldModifier(VK_CONTROL);
  ASSERT_TRUE(WaitForPopup("Clip 1 of 2"));
  Tap(VK_RIGHT);
  ASSERT_TRUE(WaitForPopup(Caption(2, 2), "[Clip]one"));
  Tap('V');
  ASSERT_TRUE(typist->WaitForMessage(kTypistPasted, 1));
  EXPECT_EQ(typist->Pastes(), std::vector<std::string>{"one"});
  EXPECT_EQ(KeyDownsOf(VK_RIGHT), 0u);
  EXPECT_EQ(KeyDownsOf('V'), 1u);
  EXPECT_TRUE(WaitUntil([&] { return TopClipText() == "one"; }, Patience));
  ReleaseModifier(VK_CONTROL);
  EXPECT_TRUE(WaitForNoPopup());
}

TEST_F(SelectionTest, WithOneClipRightDoesNothingButIsStillSwallowed) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"lonely"}));
  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup(Caption(1, 1), "[Clip]lonely"));
  Tap(VK_RIGHT);
  Tap(VK_LEFT);
  EXPECT_TRUE(WaitForPopup(Caption(1, 1), "[Clip]lonely"));
  EXPECT_EQ(KeyDownsOf(VK_RIGHT) + KeyDownsOf(VK_LEFT), 0u);
  ReleaseModifier(VK_SHIFT);
}

TEST_F(SelectionTest, SelectingTextWithShiftLeftWaitsForTheLongDelay) {
  // 400 ms, so the long delay is 400 * 5 / 4 + 500 = 1000 ms after the last navigation key.
  ASSERT_NO_FATAL_FAILURE(Start({400}, {"clip"}));
  HoldModifier(VK_SHIFT);
  Tap(VK_LEFT);
  const DWORD afterLeft = GetTickCount();
  EXPECT_EQ(KeyDownsOf(VK_LEFT), 1u) << "selecting text is not taken from the application";
  // Nothing before the long delay (the short one has long passed by then)...
  EXPECT_TRUE(NoPopupFor(750)) << "the pop-up came with the short delay";
  // ...and the pop-up once it is over.
  ASSERT_TRUE(WaitForPopup("Clip 1 of 1"));
  EXPECT_GE(GetTickCount() - afterLeft, 750u);
  ReleaseModifier(VK_SHIFT);
  EXPECT_TRUE(WaitForNoPopup());
}

TEST_F(SelectionTest, ACapitalLetterCancelsThePendingPopup) {
  ASSERT_NO_FATAL_FAILURE(Start({1000}, {"clip"}));
  HoldModifier(VK_SHIFT);
  Tap('Q');
  ASSERT_TRUE(typist->WaitForChars("Q"));
  // Shift stays down well past both delays.
  EXPECT_TRUE(NoPopupFor(3000));
  ReleaseModifier(VK_SHIFT);
  EXPECT_EQ(typist->Chars(), "Q");
}

TEST_F(SelectionTest, AMouseClickClosesThePopupWithoutComingBack) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"clip"}));
  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup("Clip 1 of 1"));
  const std::size_t clicks = typist->Events(WM_LBUTTONDOWN).size();
  ASSERT_TRUE(Click(MouseButton::Left, typist->Center()));
  ASSERT_TRUE(typist->WaitForMessage(WM_LBUTTONDOWN, clicks + 1));
  EXPECT_TRUE(WaitForNoPopup());
  // Still holding Shift: no re-arming, not even after the long delay (300 * 5 / 4 + 500 = 875 ms).
  EXPECT_TRUE(NoPopupFor(2000));
  ReleaseModifier(VK_SHIFT);
}

TEST_F(SelectionTest, AnEmptyStackSaysThereIsNothingToSelectFrom) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  ASSERT_EQ(Count(), 0u);
  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup("[Info]Empty clipboard.\nThere is nothing to select from."));
  Screenshot("empty");
  // Walking an empty stack is swallowed and harmless; a paste key gets through with nothing new.
  Tap(VK_RIGHT);
  Tap(VK_INSERT);
  EXPECT_EQ(KeyDownsOf(VK_RIGHT), 0u);
  EXPECT_EQ(KeyDownsOf(VK_INSERT), 1u);
  EXPECT_EQ(Count(), 0u);
  ReleaseModifier(VK_SHIFT);
  EXPECT_TRUE(WaitForNoPopup());
}

TEST_F(SelectionTest, TheFifthSelectionSwitchesTheHoldShiftTipOffForGood) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"clip"}));
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(GetPropBool(nullptr, "ShowHoldShifTrayIconTip", true)) << "before selection " << i;
    HoldModifier(VK_SHIFT);
    ASSERT_TRUE(WaitForPopup("Clip 1 of 1")) << i;
    ReleaseModifier(VK_SHIFT);
    ASSERT_TRUE(WaitForNoPopup());
  }
  auto raw = ReadRawValue(HKEY_LOCAL_MACHINE, std::string(ProgramRoot) + "\\Properties", "ShowHoldShifTrayIconTip");
  ASSERT_TRUE(raw.has_value()) << "the tip setting was not written";
  EXPECT_FALSE(GetPropBool(nullptr, "ShowHoldShifTrayIconTip", true));
  // The next start keeps it off.
  ASSERT_TRUE(program->Stop());
  ASSERT_TRUE(program->Start());
  EXPECT_FALSE(GetPropBool(nullptr, "ShowHoldShifTrayIconTip", true));
}

TEST_F(SelectionTest, ListenForShiftOffLeavesShiftAlone) {
  ASSERT_NO_FATAL_FAILURE(Start({300, false, true}, {"clip"}));
  HoldModifier(VK_SHIFT);
  EXPECT_TRUE(NoPopupFor(1500));
  Tap(VK_RIGHT);
  EXPECT_EQ(KeyDownsOf(VK_RIGHT), 1u);
  ReleaseModifier(VK_SHIFT);
  // Ctrl still works.
  HoldModifier(VK_CONTROL);
  EXPECT_TRUE(WaitForPopup("Clip 1 of 1"));
  ReleaseModifier(VK_CONTROL);
}

TEST_F(SelectionTest, APausedEngineIgnoresTheKeys) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"clip"}));
  PostMessageA(program->MainWindow(), WM_QL_ONOFFPAUSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_ISPAUSED) == 1; }, Patience));
  HoldModifier(VK_SHIFT);
  EXPECT_TRUE(NoPopupFor(1200));
  Tap(VK_RIGHT);
  EXPECT_EQ(KeyDownsOf(VK_RIGHT), 1u);
  ReleaseModifier(VK_SHIFT);
}

TEST_F(SelectionTest, QuickViewPlacementPutsThePopupInTheCorner) {
  // 4: bottom-right.
  ASSERT_NO_FATAL_FAILURE(Start({300, true, true, 4}, {"corner"}));
  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup("Clip 1 of 1"));
  RECT rc{};
  ASSERT_TRUE(WaitUntil([&] { return Popup() && GetWindowRect(Popup(), &rc) && rc.bottom > 0; }, Patience));
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN) - 3);
  EXPECT_EQ(rc.bottom, GetSystemMetrics(SM_CYSCREEN) - 3);
  ReleaseModifier(VK_SHIFT);
}

TEST_F(SelectionTest, WithoutPlacementThePopupHangsFromThreeQuartersOfTheScreen) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"top edge"}));
  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup("Clip 1 of 1"));
  RECT rc{};
  ASSERT_TRUE(Popup() && GetWindowRect(Popup(), &rc));
  EXPECT_EQ(rc.top, 3);
  const int cx = GetSystemMetrics(SM_CXSCREEN);
  EXPECT_EQ(rc.left, std::min<int>(cx * 3 / 4, cx - (rc.right - rc.left) - 3));
  ReleaseModifier(VK_SHIFT);
}

// Swallowed keys are answered before the slow work: a big picture to preview and viewers that
// take their time over every stack change. A late answer would let the key through.
TEST_F(SelectionTest, SwallowedKeysStaySwallowedWhileViewersAndAPictureTakeTheirTime) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {"plain words"}));
  std::vector<std::unique_ptr<TestViewerProcess>> viewers;
  for (int i = 0; i < 3; ++i) {
    viewers.push_back(std::make_unique<TestViewerProcess>());
    ASSERT_TRUE(viewers.back()->Start("--fetch-1330"));
  }
  const std::vector<uint8_t> dib = PictureDib(1600, 1200);
  Copy({{CF_DIB, Bytes(dib.begin(), dib.end())}}, "");
  ASSERT_EQ(Count(), 2u);

  HoldModifier(VK_SHIFT);
  ASSERT_TRUE(WaitForPopup("Clip 1 of 2"));
  EXPECT_NE(PopupText().find("Actual size: 1600 x 1200 px\nPreview: 16%"), std::string::npos) << PopupText();
  Screenshot("picture");
  for (int i = 0; i < 4; ++i) Tap(i % 2 ? VK_LEFT : VK_RIGHT);  // the picture is drawn again each time
  ASSERT_TRUE(WaitForPopup("Clip 1 of 2"));
  Tap(VK_RIGHT);
  ASSERT_TRUE(WaitForPopup(Caption(2, 2), "[Clip]plain words"));

  // Each viewer stops answering for a while; Enter raises the clip and tells them synchronously.
  for (auto &v : viewers) v->Post(TestViewerHang, 1200);
  Tap(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return TopClipText() == "plain words"; }, Patience));
  EXPECT_EQ(KeyDownsOf(VK_RETURN), 0u) << "the swallowed Enter reached the application";
  EXPECT_EQ(typist->Chars().find('\r'), std::string::npos);
  EXPECT_EQ(KeyDownsOf(VK_RIGHT) + KeyDownsOf(VK_LEFT), 0u);
  EXPECT_EQ(GetClipboardText().value_or(""), "plain words");

  // Enter ended the selection and re-armed it: it comes back while Shift stays down. This time the
  // picture is activated with Shift+Insert while the viewers hang again.
  ASSERT_TRUE(WaitForPopup(Caption(1, 2), "[Clip]plain words"));
  Tap(VK_RIGHT);
  ASSERT_TRUE(WaitForPopup("Clip 2 of 2"));
  for (auto &v : viewers) v->Post(TestViewerHang, 1200);
  Tap(VK_INSERT);
  EXPECT_EQ(KeyDownsOf(VK_INSERT), 1u);
  EXPECT_TRUE(WaitUntil([&] { return GetClipboardFormat(CF_DIB).has_value(); }, Patience));
  EXPECT_EQ(KeyDownsOf(VK_RIGHT), 0u);
  ReleaseModifier(VK_SHIFT);
  EXPECT_TRUE(WaitForNoPopup());
  for (auto &v : viewers) v->Stop();
}

}  // namespace
