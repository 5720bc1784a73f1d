// Request 1231 against a running Quillory: a folder view asks, through Riverurov, for the preview
// of a clip that another program copied.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/SpineViewer.h"

using namespace testsupport;

namespace {

constexpr DWORD Patience = 15000;

Bytes Dib24(int w, int h, int claimedHeight = 0) {
  const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = claimedHeight ? claimedHeight : h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  Bytes bytes(reinterpret_cast<const char *>(&header), sizeof header);
  Bytes rows(stride * h, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      rows[stride * y + x * 3] = char(30);     // blue
      rows[stride * y + x * 3 + 1] = char(140);  // green
      rows[stride * y + x * 3 + 2] = char(220);  // red
    }
  return bytes + rows;
}

class PreviewRequestTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    ASSERT_TRUE(EmptyTheClipboard());
    program = std::make_unique<ProgramUnderTest>("pictures");
    ASSERT_TRUE(program->Start());
    ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, Patience));
    viewer = std::make_unique<SpineViewer>();
  }
  void TearDown() override {
    viewer.reset();
    if (program) {
      EXPECT_TRUE(program->Stop());
    }
    program.reset();
    CleanRegistryTest::TearDown();
  }
  void Copy(const std::vector<std::pair<UINT, Bytes>> &formats) {
    const int before = viewer->Received(WM_QL_STACKCHANGED);
    ASSERT_TRUE(SetClipboardFormats(formats));
    ASSERT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_STACKCHANGED) > before; }, Patience));
  }
  // The record as a viewer receives it; `written` tells whether the owner wrote one.
  std::vector<uint8_t> Preview(DWORD index, bool *written = nullptr) {
    std::vector<uint8_t> buf(PreviewRecordSize, 0xAB);
    const BOOL got = GetClipPreviewData(index, RGB(255, 255, 255), buf.data());
    if (written) *written = got != FALSE;
    return buf;
  }

  std::unique_ptr<ProgramUnderTest> program;
  std::unique_ptr<SpineViewer> viewer;
};

TEST_F(PreviewRequestTest, TextClipGetsNoPreview) {
  Copy({{CF_TEXT, Bytes("just words", 11)}});
  bool written = true;
  Preview(0, &written);
  EXPECT_FALSE(written);
  Preview(1, &written);  // no such clip
  EXPECT_FALSE(written);
}

TEST_F(PreviewRequestTest, LargePictureIsBoundedForTheViewer) {
  Copy({{CF_DIB, Dib24(1000, 1000)}});
  bool written = false;
  const auto buf = Preview(0, &written);
  EXPECT_TRUE(written);
  TPreviewRecordHead head;
  std::memcpy(&head, buf.data(), sizeof head);
  EXPECT_EQ(head.SourceKind, 8u);
  EXPECT_EQ(head.SourceWidth, 1000);
  EXPECT_EQ(head.SourceHeight, 1000);
  EXPECT_GE(head.WidthMicrons, 1);
  EXPECT_EQ(head.Header.biSize, 40u);
  EXPECT_EQ(head.Header.biWidth, 295);
  EXPECT_EQ(head.Header.biHeight, 295);
  EXPECT_EQ(head.Header.biBitCount, 24);
  const uint8_t *pixel = buf.data() + PreviewPixelsOffset + ((295 * 3 + 3) / 4 * 4) * 100 + 3 * 100;
  EXPECT_EQ(pixel[0], 30);
  EXPECT_EQ(pixel[1], 140);
  EXPECT_EQ(pixel[2], 220);
}

TEST_F(PreviewRequestTest, HostileBitmapGivesNoPreviewAndNoCrash) {
  // The header claims 50000 rows; the brick holds 10.
  Copy({{CF_DIB, Dib24(40, 10, 50000)}});
  bool written = true;
  Preview(0, &written);
  EXPECT_FALSE(written);
  EXPECT_TRUE(program->IsRunning());
  TPreviewRecordHead head;
  // The engine still answers: the next picture previews.
  Copy({{CF_DIB, Dib24(20, 10)}});
  std::memcpy(&head, Preview(0, &written).data(), sizeof head);
  EXPECT_TRUE(written);
  EXPECT_EQ(head.SourceKind, 8u);
  EXPECT_EQ(head.Header.biWidth, 20);
}

}  // namespace
