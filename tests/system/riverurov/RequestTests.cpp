// Requests of viewers answered by an owner in another process through the shared buffers.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/system/riverurov/RiverurovFixture.h"

using namespace testsupport;
using namespace rvtest;

namespace {

class RequestTest : public RiverurovTest {};

constexpr COLORREF Background = RGB(12, 34, 56);

TEST_F(RequestTest, ClipInfoIsTheOwnersRecordOrFalseAndZeros) {
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  const auto clips = MakeTestClips(DefaultClips, 4096);
  EXPECT_EQ(SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0), static_cast<LRESULT>(DefaultClips));
  std::vector<uint8_t> record(ClipInfoRecordSize);
  for (uint32_t i = 0; i < DefaultClips; ++i) {
    std::memset(record.data(), 0xCC, record.size());
    ASSERT_TRUE(GetClipInfo(i, record.data())) << i;
    // The owner leaves the padding alone; what it wrote must match byte for byte.
    record[12310] = record[12311] = 0;
    EXPECT_EQ(record, ExpectedClipInfo(clips[i])) << i;
  }
  // Right after a good answer, an index the owner ignores must not return that answer again.
  for (DWORD bad : {DefaultClips, DefaultClips + 1, 0xFFFFFFFFu}) {
    std::memset(record.data(), 0xCC, record.size());
    EXPECT_FALSE(GetClipInfo(bad, record.data())) << bad;
    EXPECT_TRUE(AllZero(record)) << bad;
  }
  EXPECT_FALSE(GetClipInfo(0, nullptr));
}

TEST_F(RequestTest, PreviewIsTheOwnersRecordAndNothingStale) {
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  const auto clips = MakeTestClips(DefaultClips, 4096);
  std::vector<uint8_t> record(PreviewRecordSize, 0xCC);
  ASSERT_TRUE(GetClipPreviewData(1, Background, record.data()));
  EXPECT_EQ(record, ExpectedPreview(clips[1], Background));

  // Facts only: a zero header means "invalid image", never the previous picture.
  std::memset(record.data(), 0xCC, record.size());
  ASSERT_TRUE(GetClipPreviewData(2, Background, record.data()));
  EXPECT_EQ(record, ExpectedPreview(clips[2], Background));
  TPreviewRecordHead head;
  std::memcpy(&head, record.data(), sizeof head);
  EXPECT_EQ(head.SourceWidth, 1000);
  EXPECT_EQ(head.Header.biSize, 0u);

  // A text clip has no picture: FALSE and zeros, even right after a picture.
  ASSERT_TRUE(GetClipPreviewData(1, Background, record.data()));
  std::memset(record.data(), 0xCC, record.size());
  EXPECT_FALSE(GetClipPreviewData(0, Background, record.data()));
  EXPECT_TRUE(AllZero(record));
  EXPECT_FALSE(GetClipPreviewData(99, Background, record.data()));
  EXPECT_TRUE(AllZero(record));
}

TEST_F(RequestTest, BrickQueriesAndReads) {
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start());
  const auto clips = MakeTestClips(DefaultClips, 4096);
  EXPECT_EQ(GetBrickFormat(0, 0), static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(GetBrickFormat(0, 1), 0xC123u);
  EXPECT_EQ(GetBrickFormat(0, 2), 0u);
  EXPECT_EQ(GetBrickSize(1, 0), 4096u);
  EXPECT_EQ(GetBrickSize(DefaultClips, 0), 0u);
  EXPECT_EQ(FindBrickFormat(0, 0xC123), 1);
  EXPECT_EQ(FindBrickFormat(0, CF_BITMAP), -1);
  EXPECT_EQ(FindBrickFormat(DefaultClips, CF_TEXT), -1);

  const std::vector<uint8_t> &text = clips[3].bricks[0].data;
  std::vector<uint8_t> got(text.size());
  ASSERT_TRUE(GetBrickData(3, 0, static_cast<DWORD>(got.size()), got.data()));
  EXPECT_EQ(got, text);
  // The first bytes only.
  std::vector<uint8_t> head(10);
  ASSERT_TRUE(GetBrickData(1, 0, 10, head.data()));
  EXPECT_EQ(head, std::vector<uint8_t>(clips[1].bricks[0].data.begin(),
                                       clips[1].bricks[0].data.begin() + 10));

  struct BadRead {
    DWORD clip, brick, count;
  } cases[] = {
      {1, 0, 4097},            // one byte past the end: the owner copies nothing
      {1, 1, 16},              // no such brick
      {DefaultClips, 0, 16},   // no such clip
      {1, 0, 3u << 20},        // far past the end
  };
  for (const BadRead &c : cases) {
    std::vector<uint8_t> dest(c.count, 0xCC);
    EXPECT_FALSE(GetBrickData(c.clip, c.brick, c.count, dest.data())) << c.clip << "/" << c.count;
    EXPECT_TRUE(AllZero(dest)) << c.clip << "/" << c.count;
  }
  EXPECT_TRUE(GetBrickData(1, 0, 0, nullptr));
  EXPECT_FALSE(GetBrickData(1, 5, 0, nullptr));
}

TEST_F(RequestTest, DataThatLooksLikeAMarkerIsStillDelivered) {
  // Bricks made of the very bytes Riverurov marks chunks with, owned by this thread.
  std::vector<TestClip> clips(1);
  for (uint8_t fill : {0x5A, 0xA5, 0x00}) {
    for (uint32_t size : {1u, 7u, 16u, 17u, 5000u, (1u << 20) + 3}) {
      TestBrick b;
      b.format = 0xC000 + fill;
      b.data.assign(size, fill);
      clips[0].bricks.push_back(b);
    }
  }
  TestOwner owner(clips);
  owner.Activate();
  for (size_t i = 0; i < clips[0].bricks.size(); ++i) {
    const auto &want = clips[0].bricks[i].data;
    std::vector<uint8_t> got(want.size(), 0x11);
    EXPECT_TRUE(GetBrickData(0, static_cast<DWORD>(i), static_cast<DWORD>(got.size()), got.data()))
        << i;
    EXPECT_EQ(got, want) << i;
  }
}

TEST_F(RequestTest, ChunkedReadsOfSeveralViewersStayApart) {
  constexpr uint32_t Big = (3u << 20) + 12345;  // many whole chunks and a part
  const std::string data = "--clips 5 --big " + std::to_string(Big);
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start(data));
  TestViewerProcess first, second;
  ASSERT_TRUE(first.Start(data));
  ASSERT_TRUE(second.Start(data));
  constexpr int Reads = 6;
  ASSERT_EQ(first.Ask(TestViewerStartBrickReads, 1, Reads), 1);
  ASSERT_EQ(second.Ask(TestViewerStartBrickReads, 3 | (1 << 16), Reads * 4), 1);

  // Meanwhile this thread reads the big brick as a third viewer.
  const auto clips = MakeTestClips(5, Big);
  std::vector<uint8_t> got(Big);
  for (int i = 0; i < 3; ++i) {
    std::fill(got.begin(), got.end(), 0);
    ASSERT_TRUE(GetBrickData(1, 0, Big, got.data()));
    EXPECT_TRUE(got == clips[1].bricks[0].data) << i;
  }
  // One byte too many: the last chunk fails after many were copied, and nothing is handed out.
  std::vector<uint8_t> tooMany(Big + 1, 0xCC);
  EXPECT_FALSE(GetBrickData(1, 0, Big + 1, tooMany.data()));
  EXPECT_TRUE(AllZero(tooMany));
  for (TestViewerProcess *viewer : {&first, &second})
    EXPECT_TRUE(Eventually([&] { return viewer->Ask(TestViewerBrickReadsLeft) == 0; }, 60000));
  EXPECT_EQ(first.Ask(TestViewerBrickReadsGood), Reads);
  EXPECT_EQ(second.Ask(TestViewerBrickReadsGood), Reads * 4);
  EXPECT_EQ(first.Ask(TestViewerBrickReadsBad), 0);
  EXPECT_EQ(second.Ask(TestViewerBrickReadsBad), 0);
}

TEST_F(RequestTest, BigBricksKeptInSectionsAreCopiedWithoutTheBuffer) {
  constexpr uint32_t Big = (3u << 20) + 12345;
  TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start("--clips 5 --shared-bricks --big " + std::to_string(Big)));
  const auto clips = MakeTestClips(5, Big);
  const std::vector<uint8_t> &want = clips[1].bricks[0].data;
  std::vector<uint8_t> got(Big);
  for (int round = 0; round < 2; ++round) {  // the second from the view kept since the first
    std::fill(got.begin(), got.end(), 0);
    ASSERT_TRUE(GetBrickData(1, 0, Big, got.data())) << round;
    EXPECT_TRUE(got == want) << round;
  }
  std::vector<uint8_t> head(10);
  ASSERT_TRUE(GetBrickData(1, 0, 10, head.data()));
  EXPECT_EQ(head, std::vector<uint8_t>(want.begin(), want.begin() + 10));
  EXPECT_EQ(owner.Ask(TestOwnerRequestCount, WM_QL_GETBRICKDATA), 0);

  // Small bricks still come through the buffer; a read past the end is refused as before.
  const std::vector<uint8_t> &text = clips[3].bricks[0].data;
  std::vector<uint8_t> small(text.size());
  ASSERT_TRUE(GetBrickData(3, 0, static_cast<DWORD>(small.size()), small.data()));
  EXPECT_EQ(small, text);
  std::vector<uint8_t> tooMany(Big + 1, 0xCC);
  EXPECT_FALSE(GetBrickData(1, 0, Big + 1, tooMany.data()));
  EXPECT_TRUE(AllZero(tooMany));
  EXPECT_GE(owner.Ask(TestOwnerRequestCount, WM_QL_GETBRICKDATA), 1);
}

TEST_F(RequestTest, AForgedTicketFallsBackToTheBuffer) {
  // The ticket lies in memory any process may write: a section that does not match it in every
  // field is not read, and the bytes come through the owner's buffer instead.
  constexpr uint32_t Big = (2u << 20) + 777;
  const auto clips = MakeTestClips(3, Big);
  const std::vector<uint8_t> &want = clips[1].bricks[0].data;
  struct Forgery {
    const char *name;
    std::function<void(sharedbricks::TBlockTag &)> alter;
  } forgeries[] = {
      {"larger than the section", [](auto &t) { t.Size += 1u << 20; }},
      {"another serial", [](auto &t) { t.Serial += 1; }},
      {"another run", [](auto &t) { t.RunTag ^= 0x100; }},
      {"no such handle", [](auto &t) { t.Section = 0; }},
      {"another process", [](auto &t) { t.OwnerProcessId = GetCurrentProcessId() + 4; }},
      {"no magic", [](auto &t) { t.Magic ^= 1; }},
  };
  for (const Forgery &f : forgeries) {
    SCOPED_TRACE(f.name);
    TestOwner owner(clips);
    owner.sharedBricks = true;
    owner.alterTicket = f.alter;
    owner.Activate();
    std::vector<uint8_t> got(Big, 0);
    ASSERT_TRUE(GetBrickData(1, 0, Big, got.data()));
    EXPECT_TRUE(got == want);
    EXPECT_GE(owner.RequestCount(WM_QL_GETBRICKDATA), 1);
  }
  TestOwner honest(clips);
  honest.sharedBricks = true;
  honest.Activate();
  std::vector<uint8_t> got(Big, 0);
  ASSERT_TRUE(GetBrickData(1, 0, Big, got.data()));
  EXPECT_TRUE(got == want);
  EXPECT_EQ(honest.RequestCount(WM_QL_GETBRICKDATA), 0);
}

TEST_F(RequestTest, SaveAndLoadPassTheirPathThroughTheTargetPath) {
  TestOwner owner(MakeTestClips(DefaultClips, 4096));
  owner.Activate();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "rv-save-" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(SaveClip(3, path.c_str()));
  EXPECT_EQ(owner.lastTargetPath, path);
  char seen[TargetPathSize];
  GetTargetPath(seen);
  EXPECT_EQ(std::string(seen), path);

  EXPECT_FALSE(SaveClip(DefaultClips, path.c_str()));
  ASSERT_TRUE(LoadClip(path.c_str(), TRUE));
  ASSERT_EQ(owner.clips.size(), DefaultClips + 1);
  EXPECT_EQ(owner.clips[0].text, "Test clip 3");
  EXPECT_FALSE(LoadClip((path + "-missing").c_str(), FALSE));

  // 263 characters fit; 264 do not, and the owner is not even asked.
  const int saves = owner.RequestCount(WM_QL_SAVECLIP);
  std::string longest = std::string(temp) + std::string(263 - std::strlen(temp), 'p');
  EXPECT_FALSE(SaveClip(0, (longest + "q").c_str()));
  EXPECT_FALSE(LoadClip((longest + "q").c_str(), FALSE));
  EXPECT_EQ(owner.RequestCount(WM_QL_SAVECLIP), saves);
  SaveClip(0, longest.c_str());  // may fail in the file system; the path must arrive whole
  EXPECT_EQ(owner.lastTargetPath, longest);
  EXPECT_FALSE(SaveClip(0, nullptr));
  DeleteFileA(path.c_str());
}

TEST_F(RequestTest, WithoutAnOwnerEverythingAnswersAtOnce) {
  ASSERT_FALSE(RiverurovIsActive());
  std::vector<uint8_t> info(ClipInfoRecordSize, 0xCC), preview(PreviewRecordSize, 0xCC),
      brick(64, 0xCC);
  const DWORD ms = MillisecondsOf([&] {
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_FALSE(PlainTextModeIsOn());
    EXPECT_EQ(GetCurrentProfileId(), 0u);
    EXPECT_EQ(SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0), 0);
    EXPECT_FALSE(PostMsgToOwner(WM_QL_DELETECLIP, 0, 0));
    EXPECT_FALSE(GetClipInfo(0, info.data()));
    EXPECT_FALSE(GetClipPreviewData(0, Background, preview.data()));
    EXPECT_EQ(GetBrickFormat(0, 0), 0u);
    EXPECT_EQ(GetBrickSize(0, 0), 0u);
    EXPECT_EQ(FindBrickFormat(0, CF_TEXT), -1);
    EXPECT_FALSE(GetBrickData(0, 0, 64, brick.data()));
    EXPECT_FALSE(SaveClip(0, "C:\\nowhere.qlsi"));
    EXPECT_FALSE(LoadClip("C:\\nowhere.qlsi", TRUE));
  });
  EXPECT_LT(ms, 3000u);
  EXPECT_TRUE(AllZero(info));
  EXPECT_TRUE(AllZero(preview));
  EXPECT_TRUE(AllZero(brick));
  // Deactivating when nobody is active is harmless.
  Deactivate();
  EXPECT_FALSE(RiverurovIsActive());
}

}  // namespace
