// Riverurov built for x86_64 in a 64-bit process, next to 32-bit viewers, against 32-bit owners:
// the tests' owner and the real Quillory.exe. Run in a 64-bit prefix by x64_test.sh.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "riverurov/RiverurovShared.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/SampleImages.h"
#include "tests/support/TestOwner.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestViewer.h"

using namespace testsupport;

namespace {

// The build stops unless pointers are 8 bytes wide, so the handle and answer widening checked
// below only ever runs in a 64-bit process.
static_assert(sizeof(void *) == 8, "this is the 64-bit side of the bridge");

// Each wait in this file polls its condition through WaitUntil for up to 20 seconds; a condition
// still false by then fails the assertion around it.
bool Eventually(const std::function<bool()> &cond) { return WaitUntil(cond, 20000); }

// An empty vector also counts as all zero; it is used to show that a failed GetClipInfo cleared a
// record buffer that had been filled with 0xCC.
bool AllZero(const std::vector<uint8_t> &bytes) {
  for (uint8_t b : bytes)
    if (b) return false;
  return true;
}

// Each case pairs a 32-bit value as the mapping stores it with the 64-bit handle U32ToHandle must
// give: up to 0x7FFFFFFF the bits are kept, while 0x87654321 has its top bit set and gains
// 0xFFFFFFFF above it; HandleToU32 must then return the stored 32 bits unchanged.
TEST(X64Handles, HandlesFromTheMappingAreSignExtended) {
  const struct {
    uint32_t stored;
    uint64_t handle;
  } cases[] = {{0x00010044u, 0x10044u}, {0x7FFFFFFFu, 0x7FFFFFFFu},
               {0x87654321u, 0xFFFFFFFF87654321ull}, {0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    HWND h = riverurov::U32ToHandle(c.stored);
    EXPECT_EQ(c.handle, reinterpret_cast<uintptr_t>(h));
    EXPECT_EQ(c.stored, riverurov::HandleToU32(h));
  }
}

// The 32-bit owner's answers arrive sign-extended; the bridge reads them as 32 bits.
TEST(X64WithTestOwner, AnswersAreReadAs32Bits) {
  TestOwnerProcess owner;  // the 32-bit test owner
  // 2271560481 is 0x87654321, a memory figure with its top bit set, so the raw answer shows
  // whether it was widened.
  ASSERT_TRUE(owner.Start("--clips 3 --big 70000 --memory-used 2271560481"));
  ASSERT_TRUE(Eventually([] { return RiverurovIsActive() != FALSE; }));

  DWORD_PTR raw = 0;
  // The raw SendMessageTimeout result, before the bridge narrows it.
  ASSERT_TRUE(SendMessageTimeoutA(owner.Window(), WM_QL_GETMEMORYUSED, 0, 0, SMTO_NORMAL, 5000, &raw));
  EXPECT_EQ(0xFFFFFFFF87654321ull, raw) << "Wine no longer sign-extends 32-bit answers";

  // On this side LRESULT is 64 bits, so the static_cast yields 0x0000000087654321: SendMsgToOwner
  // must keep only the low 32 bits of the sign-extended answer.
  EXPECT_EQ(static_cast<LRESULT>(0x87654321u), SendMsgToOwner(WM_QL_GETMEMORYUSED, 0, 0));
  EXPECT_EQ(3, SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0));
  // FindBrickFormat answers -1 both for a format clip 0 lacks and, below, for clip 77, which lies
  // past the owner's 3 clips.
  EXPECT_EQ(-1, FindBrickFormat(0, 0xC999));
  EXPECT_EQ(-1, FindBrickFormat(77, CF_TEXT));
  // The check depends on MakeTestClips(3, 70000) building the same clips the owner was started
  // with.
  const std::vector<TestClip> clips = MakeTestClips(3, 70000);
  const TestBrick &big = clips[1].bricks[0];
  EXPECT_EQ(big.data.size(), GetBrickSize(1, 0));
  EXPECT_EQ(big.format, GetBrickFormat(1, 0));
  std::vector<uint8_t> got(big.data.size());
  // The buffer is exactly GetBrickSize bytes, so all of the brick must arrive in one call.
  ASSERT_TRUE(GetBrickData(1, 0, static_cast<DWORD>(got.size()), got.data()));
  EXPECT_TRUE(got == big.data);
  owner.Stop();
  EXPECT_TRUE(Eventually([] { return RiverurovIsActive() == FALSE; }));
}

TEST(X64WithQuillory, A64BitViewerNextToA32BitOneServedByTheRealProgram) {
  // Both viewers start before Quillory: no owner answers at once.
  TestViewerOptions options;
  options.fetchOnStackChanged = true;
  options.fetchOnTextChanged = true;
  TestViewer viewer(options);
  ASSERT_NE(0u, viewer.Id());
  TestViewerProcess other;  // 32-bit
  ASSERT_TRUE(other.Start("--fetch-1330 --fetch-1328"));
  // With no owner yet, the calls give their inactive answers: not active, 0 clips, format -1, and
  // GetClipInfo fails.
  EXPECT_FALSE(RiverurovIsActive());
  EXPECT_EQ(0, SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0));
  EXPECT_EQ(-1, FindBrickFormat(0, CF_TEXT));
  std::vector<uint8_t> record(ClipInfoRecordSize, 0xCC);
  EXPECT_FALSE(GetClipInfo(0, record.data()));
  EXPECT_TRUE(AllZero(record));

  // ProgramUnderTest("x64") starts the real Quillory as owner; each viewer must then get exactly
  // one WM_QL_OWNERACTIVE.
  ProgramUnderTest program("x64");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(Eventually([] { return RiverurovIsActive() != FALSE; }));
  EXPECT_TRUE(Eventually([&] { return viewer.Received(WM_QL_OWNERACTIVE) == 1; }));
  EXPECT_TRUE(Eventually([&] { return other.Received(WM_QL_OWNERACTIVE) == 1; }));

  // A text with a picture, then a private format of 8 MiB, the most one clip may hold.
  const std::vector<uint8_t> dib = MakeDib24(40, 30, [](int x, int y, uint8_t *bgr) {
    bgr[0] = static_cast<uint8_t>(x * 6);
    bgr[1] = static_cast<uint8_t>(y * 8);
    bgr[2] = 0x80;
  });
  // The string of 16 bytes holds the 15 characters and their terminating NUL, which is why the
  // collected text length is checked against 15.
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, std::string("x64 bridge text", 16)},
                                   {CF_DIB, std::string(dib.begin(), dib.end())}}));
  ASSERT_TRUE(Eventually([&] { return !viewer.lastTexts.empty() && viewer.lastTexts[0] == "x64 bridge text"; }));
  EXPECT_GE(viewer.Received(WM_QL_STACKCHANGED), 1);
  EXPECT_TRUE(Eventually([&] { return viewer.lastCollectedText.find("x64 bridge text") != std::string::npos; }));
  EXPECT_GE(GetCollectedTextLength(), 15u);
  std::vector<char> text(131072);
  EXPECT_GE(GetCollectedText(text.data(), static_cast<DWORD>(text.size())), 15u);
  EXPECT_NE(nullptr, std::strstr(text.data(), "x64 bridge text"));

  std::vector<uint8_t> preview(PreviewRecordSize);
  ASSERT_TRUE(GetClipPreviewData(0, RGB(255, 255, 255), preview.data()));
  TPreviewRecordHead head;
  std::memcpy(&head, preview.data(), sizeof head);
  EXPECT_EQ(8u, head.SourceKind);
  EXPECT_EQ(40, head.SourceWidth);
  EXPECT_EQ(30, head.SourceHeight);
  // A biSize of 40 is the size of a BITMAPINFOHEADER, so the preview carries a plain 24-bit
  // header.
  EXPECT_EQ(40u, head.Header.biSize);
  EXPECT_EQ(24, head.Header.biBitCount);

  const UINT format = RegisterFormat("Quillory x64 bridge data");
  // 8u << 20 is 8388608 bytes, 8 MiB.
  std::string big(8u << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(TestPatternByte(9, 1, static_cast<uint32_t>(i)));
  ASSERT_TRUE(SetClipboardFormats({{format, big}}));
  ASSERT_TRUE(Eventually([] { return FindBrickFormat(0, RegisterClipboardFormatA("Quillory x64 bridge data")) >= 0; }));
  // Two clips: the text with its picture, then the 8 MiB one on top.
  EXPECT_EQ(2u, static_cast<uint32_t>(SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0)));
  EXPECT_GE(static_cast<uint32_t>(SendMsgToOwner(WM_QL_GETMEMORYUSED, 0, 0)), big.size());
  const LONG brick = FindBrickFormat(0, format);
  // The new top clip holds only the private format, so CF_TEXT is not found at index 0.
  EXPECT_EQ(-1, FindBrickFormat(0, CF_TEXT));
  ASSERT_EQ(big.size(), GetBrickSize(0, brick));
  EXPECT_EQ(format, GetBrickFormat(0, brick));
  std::string got(big.size(), '\0');
  ASSERT_TRUE(GetBrickData(0, brick, static_cast<DWORD>(got.size()), got.data()));
  EXPECT_TRUE(got == big) << "the 8 MiB brick differs";
  // The 32-bit viewer was started with two fetch options and must have fetched at least twice
  // without a failure.
  EXPECT_TRUE(Eventually([&] { return other.Ask(TestViewerInfosFetched) >= 2; }));
  EXPECT_EQ(0, other.Ask(TestViewerInfosFailed));
  EXPECT_EQ(0, viewer.infosFailed);

  // Saved by path, and loaded back as a new top clip.
  const std::string dir = MakeTempDir("x64save");
  const std::string path = dir + "\\text clip.qlsi";
  // Index 1 is the text clip, since the 8 MiB clip is now at 0; loading it back puts the text on
  // top again.
  ASSERT_TRUE(SaveClip(1, path.c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
  ASSERT_TRUE(LoadClip(path.c_str(), FALSE));
  EXPECT_TRUE(Eventually([&] { return !viewer.lastTexts.empty() && viewer.lastTexts[0] == "x64 bridge text"; }));
  EXPECT_FALSE(LoadClip((dir + "\\missing.qlsi").c_str(), FALSE));
  RemoveTree(dir);

  ASSERT_TRUE(program.Stop());
  EXPECT_TRUE(Eventually([&] { return viewer.Received(WM_QL_OWNERINACTIVE) == 1; }));
  EXPECT_TRUE(Eventually([&] { return other.Received(WM_QL_OWNERINACTIVE) == 1; }));
  // Once Quillory has stopped, GetClipInfo fails again as it did before it started.
  EXPECT_FALSE(GetClipInfo(0, record.data()));
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // This process found the 64-bit Riverurov.dll through WINEPATH; the 32-bit helpers it starts
  // look for theirs along the same path, so the 32-bit deliverables come first for them.
  char path[32768] = "";
  GetEnvironmentVariableA("PATH", path, sizeof path);
  // The deliverables directory is put in front of the inherited PATH before any test starts a
  // helper.
  SetEnvironmentVariableA("PATH", (DeliverablesDir() + ";" + path).c_str());
  return RUN_ALL_TESTS();
}
