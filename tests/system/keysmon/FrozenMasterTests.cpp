// A master that stops answering (hung, or every thread suspended as a debugger would) costs the
// desktop one bounded wait, not one per key; it still learns every key, once and in order, when it
// wakes, and from then on its answers count again.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FrozenProcess.h"
#include "tests/system/keysmon/KeysMonFixture.h"

using namespace testsupport;
using namespace keysmontests;

namespace {

using Seen = std::pair<WPARAM, bool>;  // virtual key, released

// What the master must see for keys typed with TypeKeys: each press and release, in order.
std::vector<Seen> Taps(const std::string &keys) {
  std::vector<Seen> out;
  for (char c : keys) {
    const WPARAM vk = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(c)));
    out.push_back({vk, false});
    out.push_back({vk, true});
  }
  return out;
}

std::vector<Seen> AsSeen(const std::vector<Keystroke> &got) {
  std::vector<Seen> out;
  for (const Keystroke &k : got) out.push_back({k.wParam, (k.lParam & kReleased) != 0});
  return out;
}

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

double QpcMs(std::int64_t ticks) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(f.QuadPart);
}

std::int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

class FrozenMasterTest : public KeysMonTest {
 protected:
  // Types keys into the application, waits for all their characters and returns the time from the
  // first key sent to the last release received, in milliseconds.
  double TypeAndWait(const std::string &keys) {
    typist_->Clear();
    const std::int64_t start = Now();
    EXPECT_TRUE(TypeKeys(keys));
    EXPECT_TRUE(typist_->WaitForMessage(WM_KEYUP, keys.size(), 60000));
    const std::vector<TypistEvent> ups = typist_->Events(WM_KEYUP);
    return ups.empty() ? 0 : QpcMs(ups.back().qpc - start);
  }

  // How many times the application waited the whole bound between two of its keyboard messages:
  // the mark of a hook that waits for a master that does not answer.
  std::size_t FullWaits() const {
    std::size_t waits = 0;
    std::int64_t last = 0;
    for (const TypistEvent &e : typist_->Events()) {
      if (e.message != WM_KEYDOWN && e.message != WM_KEYUP) continue;
      if (last && QpcMs(e.qpc - last) >= keysmon::kMasterTimeoutMs) ++waits;
      last = e.qpc;
    }
    return waits;
  }

  // The application got exactly these letters, each press and release once: nothing swallowed.
  void ExpectTyped(const std::string &keys) {
    EXPECT_EQ(typist_->Chars(), Lower(keys));
    EXPECT_EQ(typist_->Events(WM_KEYDOWN).size(), keys.size());
    EXPECT_EQ(typist_->Events(WM_KEYUP).size(), keys.size());
  }

  // Keys typed while the master hangs arrive at once and whole; released, it learns each of them
  // once, in order.
  void ExpectKeysLearntLate(KeysMaster &master, const std::string &keys) {
    master.Clear();
    master.Hang();
    TypeAndWait(keys);
    ExpectTyped(keys);
    EXPECT_LE(FullWaits(), 1u);
    master.Release();
    ASSERT_TRUE(master.WaitForCount(2 * keys.size()));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(AsSeen(WithoutSentinel(master.Received())), Taps(keys));
  }
};

TEST_F(FrozenMasterTest, AHungMasterCostsOneWaitAndLearnsEveryKeyOnceInOrderWhenItAnswersAgain) {
  KeysMaster master;
  // It would swallow D if it answered in time.
  master.SetAnswer([](WPARAM vk, LPARAM flags) -> LRESULT { return vk == 'D' && !(flags & kReleased); });
  master.Bind();
  ASSERT_TRUE(Settle());
  master.Clear();

  master.Hang();
  const std::string keys = "QUIETLYDWAITINGDFORD";  // 20 keys
  const double ms = TypeAndWait(keys);
  std::printf("20 keys with the master hung: %.0f ms\n", ms);
  ExpectTyped(keys);
  EXPECT_LE(FullWaits(), 1u);
  EXPECT_EQ(master.Count(), 0u);

  master.Release();
  EXPECT_TRUE(master.WaitForCount(2 * keys.size()));
  ASSERT_TRUE(Settle());

  EXPECT_EQ(AsSeen(WithoutSentinel(master.Received())), Taps(keys));

  // Awake again: the very next key waits for the answer, and D is swallowed.
  master.Clear();
  typist_->Clear();
  ASSERT_TRUE(TypeKeys("DE"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(typist_->Chars(), "e");
  EXPECT_EQ(AsSeen(WithoutSentinel(master.Received())), Taps("DE"));
}

TEST_F(FrozenMasterTest, AMasterHungPastTheSystemsPatienceStillLearnsEveryKey) {
  KeysMaster master;
  master.Bind();
  ASSERT_TRUE(Settle());
  master.Clear();
  master.Hang();
  // Long enough for the system to count it as hung and refuse to queue anything for it at once.
  Sleep(6000);
  const std::string keys = "PATIENT";
  TypeAndWait(keys);
  ExpectTyped(keys);
  EXPECT_LE(FullWaits(), 1u);

  master.Release();
  ASSERT_TRUE(master.WaitForCount(2 * keys.size()));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(AsSeen(WithoutSentinel(master.Received())), Taps(keys));
}

TEST_F(FrozenMasterTest, ASlowMasterThatAnswersWithinTheBoundIsWaitedForEveryTime) {
  KeysMaster master;
  master.SetAnswer([](WPARAM vk, LPARAM flags) -> LRESULT {
    Sleep(keysmon::kMasterTimeoutMs / 3);
    return vk == 'S' && !(flags & kReleased);
  });
  master.Bind();
  ASSERT_TRUE(TypeKeys("SASAS"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(typist_->Chars(), "aa");  // every S swallowed
  EXPECT_EQ(AsSeen(WithoutSentinel(master.Received())), Taps("SASAS"));
}

// A master slower than the bound took the key before the send gave up on it: the key queued
// again after the time-out is not handed to it a second time, and answers that come too late
// swallow nothing.
TEST_F(FrozenMasterTest, AMasterSlowerThanTheBoundSeesEachKeyOnce) {
  KeysMaster master;
  master.SetAnswer([](WPARAM vk, LPARAM flags) -> LRESULT {
    Sleep(keysmon::kMasterTimeoutMs * 3 / 2);
    return vk == 'S' && !(flags & kReleased);
  });
  master.Bind();
  const std::string keys = "SO";
  TypeAndWait(keys);
  ExpectTyped(keys);
  ASSERT_TRUE(Settle());
  // The sentinel's press and release come after everything else from the same thread.
  ASSERT_TRUE(master.WaitForCount(2 * keys.size() + 2, 20000));
  EXPECT_EQ(AsSeen(WithoutSentinel(master.Received())), Taps(keys));
}

// Programs built for Unicode have Unicode windows: such a master is watched and answered alike.
TEST_F(FrozenMasterTest, AUnicodeMasterWindowIsAnsweredAndLearnsItsLateKeysAlike) {
  KeysMaster master(WM_QL_KEYSTROKE, true);
  ASSERT_TRUE(IsWindowUnicode(master.Window()));
  const LONG_PTR procedure = GetWindowLongPtrW(master.Window(), GWLP_WNDPROC);
  master.SetAnswer([](WPARAM vk, LPARAM flags) -> LRESULT { return vk == 'D' && !(flags & kReleased); });
  master.Bind();
  EXPECT_NE(GetPropA(master.Window(), keysmon::kWatchedPropName), nullptr);
  EXPECT_TRUE(IsWindowUnicode(master.Window()));  // and stays one
  typist_->Clear();
  ASSERT_TRUE(TypeKeys("DE"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(typist_->Chars(), "e");
  ASSERT_NO_FATAL_FAILURE(ExpectKeysLearntLate(master, "UNICODE"));

  // No longer the master: the window is left as it was.
  master.Run([] { ClearCallback(); });
  EXPECT_EQ(GetPropA(master.Window(), keysmon::kWatchedPropName), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(master.Window(), GWLP_WNDPROC), procedure);
  EXPECT_TRUE(IsWindowUnicode(master.Window()));
}

// A master window that the library does not watch (one bound from another process) is asked the
// slower way, which loses no key either.
TEST_F(FrozenMasterTest, AMasterWindowThatIsNotWatchedStillLearnsEveryKeyOnceInOrder) {
  KeysMaster master;
  master.SetAnswer([](WPARAM vk, LPARAM flags) -> LRESULT { return vk == 'N' && !(flags & kReleased); });
  master.Bind();
  ASSERT_NE(RemovePropA(master.Window(), keysmon::kWatchedPropName), nullptr);
  typist_->Clear();
  ASSERT_TRUE(TypeKeys("NO"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(typist_->Chars(), "o");
  ASSERT_NO_FATAL_FAILURE(ExpectKeysLearntLate(master, "UNWATCHED"));
}

TEST_F(FrozenMasterTest, AMasterProcessFrozenByAnotherProcessLearnsItsKeysWhenThawed) {
  KeysMasterProcess frozenMaster;
  ASSERT_TRUE(frozenMaster.Start());
  ASSERT_TRUE(Settle());
  FrozenProcess freeze(frozenMaster.ProcessId());
  ASSERT_TRUE(freeze.Frozen());
  const std::string keys = "ABCDEFGHIJKLMNOPQRST";
  const double ms = TypeAndWait(keys);
  std::printf("20 keys with the master process suspended: %.0f ms\n", ms);
  ExpectTyped(keys);
  EXPECT_LE(FullWaits(), 1u);

  // Thawed, it answers again: the next keys pass as usual and nothing is lost on the way.
  freeze.Thaw();
  ASSERT_TRUE(Settle());
  typist_->Clear();
  ASSERT_TRUE(TypeKeys("UV"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(typist_->Chars(), "uv");
  frozenMaster.Kill();
}

TEST_F(FrozenMasterTest, ANewMasterBoundWhileTheOldOneIsFrozenIsAskedFromItsFirstKey) {
  KeysMasterProcess old;
  ASSERT_TRUE(old.Start());
  FrozenProcess freeze(old.ProcessId());
  ASSERT_TRUE(freeze.Frozen());
  TypeAndWait("OLD");
  ExpectTyped("OLD");

  // The old master's hooks stay (its process lives); only the window to ask changes.
  KeysMaster fresh;
  fresh.SetAnswer([](WPARAM vk, LPARAM flags) -> LRESULT { return vk == 'N' && !(flags & kReleased); });
  fresh.Run([&] { SetCallback(fresh.Window(), fresh.Message()); });
  typist_->Clear();
  ASSERT_TRUE(TypeKeys("NEW"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(typist_->Chars(), "ew");
  EXPECT_EQ(AsSeen(WithoutSentinel(fresh.Received())), Taps("NEW"));
  fresh.Run([] { ClearCallback(); });
  freeze.Thaw();
  old.Kill();
}

TEST_F(FrozenMasterTest, AMasterThatDiesWhileFrozenLeavesNoWaitBehind) {
  // Hooks from a master here that answers; the window to ask belongs to a process that is frozen
  // and then dies.
  KeysMaster hooks;
  hooks.SetAnswer([](WPARAM vk, LPARAM flags) -> LRESULT { return vk == 'K' && !(flags & kReleased); });
  hooks.Bind();
  KeysMasterProcess doomed;
  ASSERT_TRUE(doomed.Start());
  ASSERT_EQ(block_.Read().masterProcessId, doomed.ProcessId());
  FrozenProcess freeze(doomed.ProcessId());
  ASSERT_TRUE(freeze.Frozen());
  TypeAndWait("FROZEN");
  ExpectTyped("FROZEN");

  doomed.Kill();
  freeze.Thaw();  // nothing left to resume
  TypeAndWait("GONE");
  ExpectTyped("GONE");
  EXPECT_EQ(FullWaits(), 0u);

  // The master here takes the callback back and is asked at once.
  hooks.Clear();
  hooks.Run([&] { SetCallback(hooks.Window(), hooks.Message()); });
  typist_->Clear();
  ASSERT_TRUE(TypeKeys("KEY"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(typist_->Chars(), "ey");
  EXPECT_EQ(AsSeen(WithoutSentinel(hooks.Received())), Taps("KEY"));
}

TEST_F(FrozenMasterTest, RestartedHooksWaitForAFrozenMasterOnceMore) {
  KeysMaster hooks;
  hooks.Bind();
  KeysMasterProcess frozenMaster;
  ASSERT_TRUE(frozenMaster.Start());
  FrozenProcess freeze(frozenMaster.ProcessId());
  ASSERT_TRUE(freeze.Frozen());
  TypeAndWait("AB");
  ExpectTyped("AB");

  // StopMonitoring forgets that the master is silent: the first key after the restart waits the
  // bound again (the master might have woken meanwhile), and the rest go through at once.
  const std::uint32_t before = block_.Read().keyboardHook;
  hooks.Run([] {
    StopMonitoring();
    StartMonitoring();
  });
  ASSERT_NE(block_.Read().keyboardHook, 0u);
  ASSERT_NE(block_.Read().keyboardHook, before);
  const std::int64_t start = Now();
  TypeAndWait("CDEF");
  ExpectTyped("CDEF");
  const std::vector<TypistEvent> downs = typist_->Events(WM_KEYDOWN);
  ASSERT_FALSE(downs.empty());
  EXPECT_GE(QpcMs(downs[0].qpc - start), keysmon::kMasterTimeoutMs * 0.9);
  EXPECT_LE(FullWaits(), 1u);
  freeze.Thaw();
  frozenMaster.Kill();
}

}  // namespace
