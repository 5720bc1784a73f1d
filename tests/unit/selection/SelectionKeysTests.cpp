// The decision for each keystroke, and whole key sequences played through the same rules as the
// clips window applies them.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/ClipperSelection.h"

using namespace selection;

namespace {

// Only bit 31 is set. The auto-repeat row in kCases uses 0x402A0001 instead, where bit 30 marks a
// key that was already down.
constexpr uint32_t Up = 0x80000000u;  // lParam of a release
// Plain virtual-key numbers for keys the tests name themselves. LCtrl is the left-Ctrl code, which
// the table expects to be handled as a foreign key, not as the listened Ctrl.
constexpr uint32_t A = 'A', F5 = 116, Home = 36, Down = 40, PageUp = 33, LCtrl = 162, Esc = 27;

// The three builders give the states the table needs: nothing held, a listened key held with the
// pop-up still pending, and a listened key held with the pop-up showing.
TSelectionState Idle() { return {}; }
TSelectionState ArmedWith(uint32_t key) { return {true, key, true, false}; }
TSelectionState ShowingWith(uint32_t key) { return {true, key, false, true}; }

// One table row. Only Action, Rearm and Result of the expected decision are compared. `what` names
// the row in failure output.
struct KeyCase {
  const char *what;
  TSelectionState state;
  uint32_t vk;
  uint32_t lParam;
  TKeyDecision expected;
};

// Googletest looks up this overload to print a parameter, so a failing row shows its description
// rather than raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.what; }

class SelectionDecideKeyTable : public ::testing::TestWithParam<KeyCase> {};

// Every row is decided with both modifiers listened to and the engine not paused. The action is
// cast to int so EXPECT_EQ can print it.
TEST_P(SelectionDecideKeyTable, Decides) {
  const KeyCase &c = GetParam();
  const TKeyDecision d = DecideKey(c.state, c.vk, c.lParam, {true, true}, false);
  EXPECT_EQ(static_cast<int>(d.Action), static_cast<int>(c.expected.Action)) << c.what;
  EXPECT_EQ(d.Rearm, c.expected.Rearm) << c.what;
  EXPECT_EQ(d.Result, c.expected.Result) << c.what;
}

// Rows that give only an action leave Rearm false and Result 0 through aggregate initialisation.
// An empty {} expects a value-initialised decision, the answer for an ignored key. Keys handled
// inside the showing pop-up return Result 1; the paste-through keys return 0.
const KeyCase kCases[] = {
    // Listened modifiers.
    {"Shift pressed when idle arms", Idle(), VkShift, 0x002A0001, {TKeyAction::Arm}},
    {"left Shift code arms", Idle(), VkLeftShift, 0, {TKeyAction::Arm}},
    {"right Shift code arms", Idle(), VkRightShift, 0, {TKeyAction::Arm}},
    {"Ctrl arms", Idle(), VkCtrl, 0, {TKeyAction::Arm}},
    {"left Ctrl code is not listened to", Idle(), LCtrl, 0, {TKeyAction::EndSelection}},
    {"auto-repeat of the held Shift is ignored", ArmedWith(VkShift), VkShift, 0x402A0001, {}},
    {"Ctrl while Shift is held ends", ShowingWith(VkShift), VkCtrl, 0, {TKeyAction::EndSelection, false}},
    {"Shift while Ctrl is held ends", ArmedWith(VkCtrl), VkShift, 0, {TKeyAction::EndSelection, false}},
    {"releasing the held Shift", ShowingWith(VkShift), VkShift, Up, {TKeyAction::ReleaseModifier}},
    {"releasing another modifier is ignored", ShowingWith(VkShift), VkCtrl, Up, {}},
    {"a release while idle is ignored", Idle(), VkShift, Up, {}},
    // Other keys before the pop-up.
    {"releases of other keys are ignored", ShowingWith(VkShift), VkRight, Up, {}},
    {"Shift+Left while armed puts off", ArmedWith(VkShift), VkLeft, 0, {TKeyAction::PutOff}},
    {"Shift+Home while armed puts off", ArmedWith(VkShift), Home, 0, {TKeyAction::PutOff}},
    {"Shift+Tab while armed puts off", ArmedWith(VkShift), VkTab, 0, {TKeyAction::PutOff}},
    {"Ctrl+C while Ctrl armed puts off", ArmedWith(VkCtrl), VkC, 0, {TKeyAction::PutOff}},
    {"Shift+C is a letter", ArmedWith(VkShift), VkC, 0, {TKeyAction::EndSelection, false}},
    {"a capital letter cancels", ArmedWith(VkShift), A, 0, {TKeyAction::EndSelection, false}},
    {"a mouse click cancels", ArmedWith(VkShift), VkMouseButton, 0, {TKeyAction::EndSelection, false}},
    {"an arrow when idle", Idle(), Down, 0, {TKeyAction::EndSelection, true}},
    {"a letter when idle", Idle(), A, 0, {TKeyAction::EndSelection, false}},
    // The pop-up is showing.
    {"Right walks on", ShowingWith(VkShift), VkRight, 0, {TKeyAction::Next, false, 1}},
    {"Left walks back", ShowingWith(VkShift), VkLeft, 0, {TKeyAction::Previous, false, 1}},
    {"Tab switches", ShowingWith(VkShift), VkTab, 0, {TKeyAction::ToggleBrowse, false, 1}},
    {"Enter activates", ShowingWith(VkShift), VkEnter, 0, {TKeyAction::ActivateAndEnd, false, 1}},
    {"Shift+Insert pastes through", ShowingWith(VkShift), VkInsert, 0, {TKeyAction::ActivateForPaste, false, 0}},
    {"left Shift+Insert pastes through", ShowingWith(VkLeftShift), VkInsert, 0, {TKeyAction::ActivateForPaste, false, 0}},
    {"Ctrl+V pastes through", ShowingWith(VkCtrl), VkV, 0, {TKeyAction::ActivateForPaste, false, 0}},
    {"Ctrl+Right walks on", ShowingWith(VkCtrl), VkRight, 0, {TKeyAction::Next, false, 1}},
    {"Shift+V is a letter", ShowingWith(VkShift), VkV, 0, {TKeyAction::EndSelection, false}},
    {"Ctrl+Insert is no paste key", ShowingWith(VkCtrl), VkInsert, 0, {TKeyAction::EndSelection, false}},
    {"Shift+Down ends and re-arms", ShowingWith(VkShift), Down, 0, {TKeyAction::EndSelection, true}},
    {"Shift+PageUp ends and re-arms", ShowingWith(VkShift), PageUp, 0, {TKeyAction::EndSelection, true}},
    {"Ctrl+C ends and re-arms", ShowingWith(VkCtrl), VkC, 0, {TKeyAction::EndSelection, true}},
    {"Escape ends", ShowingWith(VkShift), Esc, 0, {TKeyAction::EndSelection, false}},
    {"F5 ends", ShowingWith(VkShift), F5, 0, {TKeyAction::EndSelection, false}},
    {"a click ends without re-arming", ShowingWith(VkShift), VkMouseButton, 0, {TKeyAction::EndSelection, false}},
};
// ValuesIn makes one test instance per row of kCases.
INSTANTIATE_TEST_SUITE_P(Keys, SelectionDecideKeyTable, ::testing::ValuesIn(kCases));

// With the paused flag set and nothing listened to, every combination of 3 states, 7 keys and
// press or release (42 calls) must give the default decision.
TEST(SelectionDecideKey, ThePausedEngineIgnoresEverything) {
  for (const TSelectionState &s : {Idle(), ArmedWith(VkShift), ShowingWith(VkShift)})
    for (uint32_t vk : {VkShift, VkCtrl, VkRight, VkInsert, VkEnter, VkMouseButton, A})
      for (uint32_t lParam : {0u, Up}) EXPECT_EQ(DecideKey(s, vk, lParam, {}, true), TKeyDecision{}) << vk;
}

TEST(SelectionDecideKey, ModifiersThatAreNotListenedToAreOrdinaryKeys) {
  // Without Shift listening, Shift is a foreign key; Ctrl without listening is a navigation key.
  EXPECT_EQ(DecideKey(Idle(), VkShift, 0, {false, true}, false).Action, TKeyAction::EndSelection);
  EXPECT_EQ(DecideKey(Idle(), VkLeftShift, 0, {false, true}, false).Action, TKeyAction::EndSelection);
  // An unlistened Ctrl pressed while idle is decided like an arrow key: it ends the selection with
  // Rearm set.
  EXPECT_EQ(DecideKey(Idle(), VkCtrl, 0, {true, false}, false), (TKeyDecision{TKeyAction::EndSelection, true}));
  // While Shift is armed, an unlistened Ctrl puts the pop-up off, as Shift+Left does.
  EXPECT_EQ(DecideKey(ArmedWith(VkShift), VkCtrl, 0, {true, false}, false).Action, TKeyAction::PutOff);
}

// LongDelay(d) is d*5/4 plus 500, with the division truncating. So 1200 gives 1500+500=2000, 250
// gives 312+500=812, and 3 gives 3+500=503.
TEST(SelectionLongDelay, IsFiveQuartersAndHalfASecond) {
  EXPECT_EQ(LongDelay(1200), 2000u);
  EXPECT_EQ(LongDelay(250), 812u);
  EXPECT_EQ(LongDelay(0), 500u);
  EXPECT_EQ(LongDelay(3), 503u);
  // The expected value is computed in 64 bits and then cut to 32. For the maximum input, the
  // product must therefore not wrap before the division.
  EXPECT_EQ(LongDelay(0xFFFFFFFFu), static_cast<uint32_t>(0xFFFFFFFFull * 5 / 4 + 500));
}

// Both directions wrap around. A count of 0 or 1 gives index 0. For 5 items, 4 steps on to 0 and 0
// steps back to 4.
TEST(SelectionWalking, WrapsAndStaysWithFewerThanTwoItems) {
  struct Case { uint32_t index, count, next, previous; };
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 1, 1}, {1, 2, 0, 0},
      {0, 5, 1, 4}, {4, 5, 0, 3}, {2, 5, 3, 1}, {255, 256, 0, 254},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NextIndex(c.index, c.count), c.next) << c.index << " of " << c.count;
    EXPECT_EQ(PreviousIndex(c.index, c.count), c.previous) << c.index << " of " << c.count;
  }
}

TEST(SelectionPopupFlags, FollowQuickViewPlacement) {
  // Placements 0 to 4 select the corner bits 0, 2, 8, 4 and 16. Values outside that range, such as
  // 5 and -1, give no corner bit.
  const std::pair<int, int> placements[] = {{0, 0}, {1, 2}, {2, 8}, {3, 4}, {4, 16}, {5, 0}, {-1, 0}};
  for (auto [placement, corner] : placements) {
    // 64 is always added, and 256 is added as well when the second argument is true.
    EXPECT_EQ(SelectionPopupFlags(placement, false), corner + 64) << placement;
    EXPECT_EQ(SelectionPopupFlags(placement, true), corner + 64 + 256) << placement;
  }
}

// The clips window's state changes, as it applies them, to play whole sequences.
struct Machine {
  // Mirrors the window's selection state that DecideKey reads.
  TSelectionState s;
  // Whether the pop-up timer is pending. Fire asserts it.
  bool timer = false;
  // The delay of the last timer that was set. Arm uses the plain 1200, while PutOff and re-arming
  // use LongDelay(1200)=2000.
  uint32_t timerDelay = 0;
  // Counts each Fire call that actually brought the pop-up up.
  int shown = 0;
  // Every decided action, in order, so a test can inspect the last one.
  std::vector<TKeyAction> actions;

  // Decides with both modifiers listened to and the engine running, then applies the action to the
  // local state as the window would.
  long Key(uint32_t vk, bool release = false) {
    const TKeyDecision d = DecideKey(s, vk, release ? Up : 0, {true, true}, false);
    actions.push_back(d.Action);
    switch (d.Action) {
      case TKeyAction::Arm: timer = true; timerDelay = 1200; s.Armed = s.KeyHeld = true; s.ListenedKey = vk; break;
      case TKeyAction::EndSelection: End(d.Rearm); break;
      // End runs while KeyHeld is still true. Passing rearm false leaves Armed false; only then is
      // the key marked as no longer held.
      case TKeyAction::ReleaseModifier: End(false); s.KeyHeld = false; break;
      case TKeyAction::PutOff: timer = true; timerDelay = LongDelay(1200); break;
      case TKeyAction::ActivateAndEnd: End(true); break;
      // Next, Previous, ToggleBrowse and ActivateForPaste change none of the state this model
      // tracks.
      default: break;
    }
    return d.Result;
  }
  // Always stops the timer. If nothing is showing, it returns and leaves Armed as it was, so
  // ending during the armed phase only cancels the pending pop-up.
  void End(bool rearm) {
    timer = false;
    if (!s.SelectionActive) return;
    s.SelectionActive = false;
    // Re-arms only while the listened key is still down, waiting LongDelay(1200)=2000 before
    // showing again.
    s.Armed = s.KeyHeld && rearm;
    if (s.Armed) timer = true, timerDelay = LongDelay(1200);
  }
  // Shows the pop-up only if the key is still held and it is not already showing. A stale timer
  // just clears itself.
  void Fire() {
    ASSERT_TRUE(timer);
    timer = false;
    if (s.KeyHeld && !s.SelectionActive) s.Armed = false, s.SelectionActive = true, ++shown;
  }
};

TEST(SelectionSequences, ShiftHeldLongEnoughShowsAndReleaseHides) {
  Machine m;
  EXPECT_EQ(m.Key(VkShift), 0);
  EXPECT_EQ(m.Key(VkShift), 0);  // repeats while held
  m.Fire();
  EXPECT_TRUE(m.s.SelectionActive);
  EXPECT_EQ(m.Key(VkRight), 1);
  // Pressing Right with the pop-up showing walks to the next clip and returns 1. Releasing Right
  // returns 0. Insert pastes through with the pop-up still up.
  EXPECT_EQ(m.Key(VkRight, true), 0);
  EXPECT_EQ(m.Key(VkInsert), 0);
  EXPECT_EQ(m.actions.back(), TKeyAction::ActivateForPaste);
  EXPECT_TRUE(m.s.SelectionActive);
  // Releasing Shift hides the pop-up, marks the key up and leaves no timer pending.
  m.Key(VkShift, true);
  EXPECT_FALSE(m.s.SelectionActive);
  EXPECT_FALSE(m.s.KeyHeld);
  EXPECT_FALSE(m.timer);
}

// Left while Shift is armed restarts the timer at 2000. The capital A then ends the selection.
// Because nothing was showing, End only stops the timer, so Fire is never reached.
TEST(SelectionSequences, SelectingTextPutsThePopupOffAndACapitalCancelsIt) {
  Machine m;
  m.Key(VkShift);
  m.Key(VkLeft);
  EXPECT_TRUE(m.timer);
  EXPECT_EQ(m.timerDelay, 2000u);
  m.Key(A);
  EXPECT_FALSE(m.timer) << "the pending pop-up is cancelled";
  m.Key(VkShift, true);
  EXPECT_EQ(m.shown, 0);
}

// Enter activates and ends with re-arm while Shift is down. The second Fire brings the pop-up
// back, so two showings are counted.
TEST(SelectionSequences, EnterActivatesAndWaitsAgainWhileShiftStaysDown) {
  Machine m;
  m.Key(VkShift);
  m.Fire();
  EXPECT_EQ(m.Key(VkEnter), 1);
  EXPECT_FALSE(m.s.SelectionActive);
  EXPECT_TRUE(m.s.Armed);
  EXPECT_EQ(m.timerDelay, 2000u);
  m.Fire();
  EXPECT_EQ(m.shown, 2);
  // A click closes it and nothing comes back while Shift stays down.
  m.Key(VkMouseButton);
  EXPECT_FALSE(m.s.SelectionActive);
  EXPECT_FALSE(m.s.Armed);
  EXPECT_FALSE(m.timer);
}

}  // namespace
