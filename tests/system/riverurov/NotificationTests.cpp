// Notifications between the owner and viewers in other processes: 1326/1327 from Riverurov,
// the owner's posted and sent notifications, and viewers that fetch inside their handlers.
#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/system/riverurov/RiverurovFixture.h"

using namespace testsupport;
using namespace rvtest;

namespace {

class NotificationTest : public RiverurovTest {};

TEST_F(NotificationTest, ViewersInOtherProcessesLearnWhenTheOwnerComesAndGoes) {
  TestViewerProcess first, second;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  EXPECT_FALSE(RiverurovIsActive());

  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  for (TestViewerProcess *viewer : {&first, &second})
    EXPECT_TRUE(Eventually([&] { return viewer->Received(WM_QL_OWNERACTIVE) == 1; }));
  EXPECT_TRUE(RiverurovIsActive());

  // The owner's own notifications: 1329 posted, 1330 sent and waited for.
  EXPECT_EQ(owner.Ask(TestOwnerSetPaused, 1), 1);
  EXPECT_TRUE(EngineIsPaused());
  EXPECT_TRUE(owner.Post(TestOwnerStackChanged));
  for (TestViewerProcess *viewer : {&first, &second}) {
    EXPECT_TRUE(Eventually([&] { return viewer->Received(WM_QL_PAUSED) == 1; }));
    EXPECT_TRUE(Eventually([&] { return viewer->Received(WM_QL_STACKCHANGED) == 1; }));
  }

  EXPECT_EQ(owner.Ask(TestOwnerDeactivate), 1);
  for (TestViewerProcess *viewer : {&first, &second})
    EXPECT_TRUE(Eventually([&] { return viewer->Received(WM_QL_OWNERINACTIVE) == 1; }));
  EXPECT_FALSE(RiverurovIsActive());
  EXPECT_EQ(first.Received(WM_QL_OWNERACTIVE), 1);
}

TEST_F(NotificationTest, ReleasedViewerHearsNothingMore) {
  TestViewer stays, leaves;
  ASSERT_NE(stays.Id(), 0u);
  ASSERT_NE(leaves.Id(), 0u);
  EXPECT_NE(stays.Id(), leaves.Id());
  EXPECT_EQ(AddViewer(stays.Window()), stays.Id());  // registering twice keeps one entry
  ReleaseViewer(leaves.Id());

  TestOwner owner(MakeTestClips(DefaultClips, 4096));
  owner.Activate();
  SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
  EXPECT_TRUE(Eventually([&] { return stays.Received(WM_QL_OWNERACTIVE) == 1; }));
  EXPECT_EQ(stays.Received(WM_QL_STACKCHANGED), 1);
  EXPECT_EQ(leaves.Received(WM_QL_OWNERACTIVE), 0);
  EXPECT_EQ(leaves.Received(WM_QL_STACKCHANGED), 0);
}

TEST_F(NotificationTest, ViewersFetchInsideTheirHandlersWhileOthersWait) {
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  TestViewerProcess first, second;
  ASSERT_TRUE(first.Start("--fetch-1330 --fetch-1328"));
  ASSERT_TRUE(second.Start("--fetch-1330 --fetch-1328"));
  // This thread is a viewer too, and it fetches inside 1330 while its own LoadClip waits.
  TestViewerOptions options;
  options.fetchOnStackChanged = true;
  options.fetchOnTextChanged = true;
  TestViewer local(options);

  constexpr int Rounds = 8;
  for (int i = 0; i < Rounds; ++i) ASSERT_TRUE(owner.Post(TestOwnerStackChanged));
  for (TestViewerProcess *viewer : {&first, &second})
    EXPECT_TRUE(Eventually([&] {
      return viewer->Ask(TestViewerInfosFetched) == Rounds * static_cast<int>(DefaultClips);
    }));

  // 1328 handlers read the text that caused them.
  ASSERT_TRUE(owner.Collect("collected while viewers read\r\n", true));
  const LRESULT length = static_cast<LRESULT>(GetCollectedTextLength());
  EXPECT_EQ(length, 30);
  for (TestViewerProcess *viewer : {&first, &second})
    EXPECT_TRUE(Eventually([&] { return viewer->Ask(TestViewerTextLength) == length; }));
  EXPECT_TRUE(Eventually([&] { return local.lastCollectedText == "collected while viewers read\r\n"; }));

  // The owner loads, then sends 1330 to every viewer before answering: the nested requests of
  // this thread and of the other processes are all served.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "rv-load-" + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "loaded", 6, &written, nullptr);
  CloseHandle(file);
  const int before = local.infosFetched;
  EXPECT_TRUE(LoadClip(path.c_str(), TRUE));
  EXPECT_EQ(local.infosFetched, before + static_cast<int>(DefaultClips) + 1);
  ASSERT_FALSE(local.lastTexts.empty());
  EXPECT_EQ(local.lastTexts.front(), "loaded");
  for (TestViewerProcess *viewer : {&first, &second})
    EXPECT_TRUE(Eventually([&] {
      return viewer->Ask(TestViewerInfosFetched) ==
             Rounds * static_cast<int>(DefaultClips) + static_cast<int>(DefaultClips) + 1;
    }));
  EXPECT_EQ(local.infosFailed, 0);
  EXPECT_EQ(first.Ask(TestViewerInfosFailed), 0);
  EXPECT_EQ(second.Ask(TestViewerInfosFailed), 0);
  DeleteFileA(path.c_str());
}

TEST_F(NotificationTest, RequestsWaitingWhileTheirViewerFetchesInsideAHandlerStayCorrect) {
  constexpr uint32_t Big = (2u << 20) + 777;
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start("--clips 5 --big " + std::to_string(Big)));
  const auto clips = MakeTestClips(DefaultClips, Big);
  TestViewerOptions options;
  options.fetchOnStackChanged = true;
  options.readBrickOnStackChanged = true;
  options.bigBrickBytes = Big;
  TestViewer local(options);

  // Each request below reaches the owner while it is busy; the owner then notifies, and this
  // thread's handler uses the same shared buffers before the outer answer is copied out.
  std::vector<uint8_t> record(ClipInfoRecordSize);
  std::vector<uint8_t> brick(Big);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(owner.Post(TestOwnerStallThenNotify, 300));
    EXPECT_TRUE(GetClipInfo(2, record.data()));
    record[12310] = record[12311] = 0;
    EXPECT_EQ(record, ExpectedClipInfo(clips[2])) << round;

    ASSERT_TRUE(owner.Post(TestOwnerStallThenNotify, 300));
    std::fill(record.begin(), record.end(), 0xCC);
    EXPECT_FALSE(GetClipInfo(DefaultClips, record.data())) << round;
    EXPECT_TRUE(AllZero(record)) << round;

    ASSERT_TRUE(owner.Post(TestOwnerStallThenNotify, 300));
    std::fill(brick.begin(), brick.end(), 0);
    EXPECT_TRUE(GetBrickData(1, 0, Big, brick.data()));
    EXPECT_TRUE(brick == clips[1].bricks[0].data) << round;
  }
  EXPECT_TRUE(Eventually([&] { return local.Received(WM_QL_STACKCHANGED) == 9; }))
      << local.Received(WM_QL_STACKCHANGED) << " id " << local.Id() << " fetched " << local.infosFetched;
  EXPECT_EQ(local.infosFailed, 0);
  EXPECT_EQ(local.brickReadsBad, 0);
  EXPECT_EQ(local.brickReadsGood, 9);
}

TEST_F(NotificationTest, ViewerWaitingForABusyBufferStillAnswersTheOwner) {
  // Another viewer holds the brick data buffer for a few seconds: eight slow chunks.
  constexpr DWORD Big = 8 * 65536;
  const std::string data = "--clips 5 --big " + std::to_string(Big);
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start(data + " --brick-delay 400"));
  TestViewerProcess reader;
  ASSERT_TRUE(reader.Start(data));
  TestViewer local;
  ASSERT_EQ(reader.Ask(TestViewerStartBrickReads, 1, 1), 1);
  ASSERT_TRUE(Eventually([&] { return owner.Ask(TestOwnerRequestCount, WM_QL_GETBRICKDATA) > 0; }));

  // The owner notifies between the reader's chunks while this thread waits for the buffer.
  ASSERT_TRUE(owner.Post(TestOwnerStallThenNotify, 0));
  std::vector<uint8_t> got(Big);
  EXPECT_TRUE(GetBrickData(1, 0, Big, got.data()));
  EXPECT_TRUE(got == MakeTestClips(5, Big)[1].bricks[0].data);
  EXPECT_EQ(local.Received(WM_QL_STACKCHANGED), 1);
  EXPECT_LT(owner.Ask(TestOwnerLastNotifyMs), 1000);
  EXPECT_TRUE(Eventually([&] { return reader.Ask(TestViewerBrickReadsGood) == 1; }));
}

TEST_F(NotificationTest, DeadAndHungViewersDoNotHoldUpTheOwner) {
  TestOwner owner(MakeTestClips(DefaultClips, 4096));
  owner.Activate();
  TestViewerProcess alive, dead, hung;
  ASSERT_TRUE(alive.Start());
  ASSERT_TRUE(dead.Start());
  ASSERT_TRUE(hung.Start());
  dead.Kill();
  ASSERT_TRUE(hung.Post(TestViewerHang, 60000));

  DWORD first = MillisecondsOf([] { SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0); });
  EXPECT_LT(first, 15000u);
  EXPECT_TRUE(Eventually([&] { return alive.Received(WM_QL_STACKCHANGED) == 1; }));

  // Once the system sees the viewer as hung, the owner passes it by at once.
  ASSERT_TRUE(Eventually([&] { return IsHungAppWindow(hung.Window()) != FALSE; }));
  DWORD second = MillisecondsOf([] { SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0); });
  EXPECT_LT(second, 1500u);
  PostMsgToViewers(WM_QL_PAUSED, 1, 0);
  EXPECT_TRUE(Eventually([&] { return alive.Received(WM_QL_PAUSED) == 1; }));
  EXPECT_TRUE(Eventually([&] { return alive.Received(WM_QL_STACKCHANGED) == 2; }));
  hung.Kill();
}

}  // namespace
