// Owners that hang, are slow or die: viewers never wait forever and never give up on slow work.
#include <string>
#include <vector>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/system/riverurov/RiverurovFixture.h"

using namespace testsupport;
using namespace rvtest;

namespace {

class RobustnessTest : public RiverurovTest {};

TEST_F(RobustnessTest, HungOwnerFailsViewerCallsPromptly) {
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  std::vector<uint8_t> record(ClipInfoRecordSize);
  SetLastError(ERROR_TIMEOUT);
  ASSERT_TRUE(GetClipInfo(0, record.data()));
  // An answer is told from no answer by the last error.
  EXPECT_EQ(0u, GetLastError());
  // Queued with the sent messages, so the owner hangs before it sees the next request
  // (a posted message would wait behind it).
  ASSERT_TRUE(SendNotifyMessageA(owner.Window(), TestOwnerHang, 120000, 0));

  std::fill(record.begin(), record.end(), 0xCC);
  DWORD error = 0;
  const DWORD first = MillisecondsOf([&] {
    const BOOL got = GetClipInfo(0, record.data());
    error = GetLastError();
    EXPECT_FALSE(got);
  });
  EXPECT_LT(first, 15000u);
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), error);
  EXPECT_TRUE(AllZero(record));
  // A count of 0 that is no answer says so too.
  const LRESULT count = SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0);
  error = GetLastError();
  EXPECT_EQ(0, count);
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), error);

  // Once the owner counts as hung, even a request with a generous bound fails at once.
  ASSERT_TRUE(Eventually([&] { return IsHungAppWindow(owner.Window()) != FALSE; }));
  std::vector<uint8_t> preview(PreviewRecordSize, 0xCC), brick(4096, 0xCC);
  const DWORD second = MillisecondsOf([&] {
    EXPECT_FALSE(GetClipPreviewData(1, 0, preview.data()));
    EXPECT_FALSE(GetBrickData(1, 0, 4096, brick.data()));
    EXPECT_FALSE(SaveClip(0, "C:\\hung.qlsi"));
    EXPECT_EQ(GetBrickSize(1, 0), 0u);
  });
  EXPECT_LT(second, 5000u);
  EXPECT_TRUE(AllZero(preview));
  EXPECT_TRUE(AllZero(brick));
  owner.Kill();
}

TEST_F(RobustnessTest, SlowSaveStillSucceeds) {
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start("--save-delay 3000"));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "rv-slow-" + std::to_string(GetCurrentProcessId());
  DeleteFileA(path.c_str());
  const DWORD ms = MillisecondsOf([&] { EXPECT_TRUE(SaveClip(0, path.c_str())); });
  EXPECT_GE(ms, 2900u);
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // Cheap queries meanwhile keep working once it has finished.
  EXPECT_EQ(SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0), static_cast<LRESULT>(DefaultClips));
  DeleteFileA(path.c_str());
}

TEST_F(RobustnessTest, OwnerThatDiedIsForgottenAndViewersAreTold) {
  TestViewerProcess viewer;
  ASSERT_TRUE(viewer.Start());
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  ASSERT_TRUE(Eventually([&] { return viewer.Received(WM_QL_OWNERACTIVE) == 1; }));
  owner.Kill();

  std::vector<uint8_t> record(ClipInfoRecordSize, 0xCC);
  const DWORD ms = MillisecondsOf([&] { EXPECT_FALSE(GetClipInfo(0, record.data())); });
  EXPECT_LT(ms, 3000u);
  EXPECT_TRUE(AllZero(record));
  EXPECT_FALSE(RiverurovIsActive());
  EXPECT_TRUE(Eventually([&] { return viewer.Received(WM_QL_OWNERINACTIVE) == 1; }));

  // A new owner takes over as usual.
  TestOwnerProcess next;
  ASSERT_TRUE(next.Start());
  EXPECT_TRUE(RiverurovIsActive());
  EXPECT_TRUE(GetClipInfo(0, record.data()));
  EXPECT_TRUE(Eventually([&] { return viewer.Received(WM_QL_OWNERACTIVE) == 2; }));
}

TEST_F(RobustnessTest, StrayDeactivateDoesNotCutOffTheOwner) {
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  Deactivate();  // from a process that is not the owner
  EXPECT_TRUE(RiverurovIsActive());
  EXPECT_EQ(SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0), static_cast<LRESULT>(DefaultClips));
}

}  // namespace
