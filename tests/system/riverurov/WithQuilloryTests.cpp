// The bridge between the real clips window of Quillory.exe and test viewers.
#include <string>
#include <vector>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/system/riverurov/RiverurovFixture.h"

using namespace testsupport;
using namespace rvtest;

namespace {

class WithQuilloryTest : public CleanRegistryTest {};

// One viewer lives in this process and another runs as a separate TestViewerProcess, so
// owner-active and copy notices must reach both. The test then reads a private format back in full
// through the brick API and checks that it fails and zeroes the buffer once the program has
// stopped.
TEST_F(WithQuilloryTest, ViewersSeeCopiesAndReadLargeFormatsWhole) {
  TestViewerOptions options;
  options.fetchOnStackChanged = true;
  options.fetchOnTextChanged = true;
  TestViewer viewer(options);
  TestViewerProcess other;
  ASSERT_TRUE(other.Start("--fetch-1330 --fetch-1328"));

  ProgramUnderTest program("riverurov");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(Eventually([] { return RiverurovIsActive() != FALSE; }));
  EXPECT_TRUE(Eventually([&] { return viewer.Received(WM_QL_OWNERACTIVE) == 1; }));
  EXPECT_TRUE(Eventually([&] { return other.Received(WM_QL_OWNERACTIVE) == 1; }));
  EXPECT_FALSE(EngineIsPaused());

  // A text and a large private format, many brick data buffers long.
  const UINT format = RegisterFormat("Quillory bridge test data");
  // 300000 bytes filled from a reproducible pattern keyed by each byte's index, so a piece read at
  // the wrong offset or a lost chunk shows up as a mismatch in the comparison below.
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(TestPatternByte(7, 0, static_cast<uint32_t>(i)));
  // The text is 12 bytes: the 11 characters of "bridge text" plus the terminating NUL that CF_TEXT
  // carries.
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, std::string("bridge text", 12)}, {format, big}}));

  ASSERT_TRUE(Eventually([&] { return !viewer.lastTexts.empty() && viewer.lastTexts[0] == "bridge text"; }));
  EXPECT_TRUE(Eventually([&] { return viewer.lastCollectedText.find("bridge text") != std::string::npos; }));
  EXPECT_TRUE(Eventually([&] { return other.Ask(TestViewerInfosFetched) >= 1; }));
  EXPECT_EQ(viewer.infosFailed, 0);
  EXPECT_EQ(other.Ask(TestViewerInfosFailed), 0);

  // The brick of `format` on clip 0; a negative index means the clip has no such format.
  const LONG brick = FindBrickFormat(0, format);
  ASSERT_GE(brick, 0);
  ASSERT_EQ(GetBrickSize(0, brick), big.size());
  std::string got(big.size(), '\0');
  ASSERT_TRUE(GetBrickData(0, brick, static_cast<DWORD>(got.size()), got.data()));
  EXPECT_TRUE(got == big);
  // Asking for one byte more than the brick holds must fail, and the whole buffer, including the
  // extra byte, must come back as NUL rather than keep its 'x' filling.
  std::string tooMany(big.size() + 1, 'x');
  EXPECT_FALSE(GetBrickData(0, brick, static_cast<DWORD>(tooMany.size()), tooMany.data()));
  EXPECT_EQ(tooMany, std::string(big.size() + 1, '\0'));

  ASSERT_TRUE(program.Stop());
  EXPECT_TRUE(Eventually([&] { return viewer.Received(WM_QL_OWNERINACTIVE) == 1; }));
  EXPECT_FALSE(RiverurovIsActive());
  // The record is filled with 0xCC first, so the AllZero check proves that GetClipInfo cleared
  // every byte when it failed.
  std::vector<uint8_t> record(ClipInfoRecordSize, 0xCC);
  EXPECT_FALSE(GetClipInfo(0, record.data()));
  EXPECT_TRUE(AllZero(record));
}

}  // namespace
