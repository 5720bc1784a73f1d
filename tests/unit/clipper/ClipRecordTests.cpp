// The clip record: bricks, checksums, text summary, kinds, capture from and putting back onto the
// real clipboard of the Wine prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ClipperClip.h"
#include "engine/ClipperEngine.h"
#include "tests/support/ClipboardHelpers.h"

using namespace testsupport;

namespace {

// A name is passed only for registered formats. Returns what AddBrick returns, which is the new
// head brick when the add succeeds.
TClipData *AddBytes(TMultyClip &clip, uint32_t format, const std::string &bytes,
                    const char *name = nullptr) {
  return AddBrick(clip, format, name, nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Copies size() + 1 bytes, so the block ends with the terminating zero.
std::string Text0(const std::string &text) { return std::string(text.c_str(), text.size() + 1); }

// Size, plus each whole 4-byte little-endian word, plus each leftover byte on its own. For 01 02
// 03 that is 3 + 1 + 2 + 3 = 9. For 00 00 00 01 FF it is 5 + 0x01000000 + 0xFF. The eight FF bytes
// give 8 + 2 × 0xFFFFFFFF, which wraps to 6.
TEST(BrickChecksum, SizePlusLittleEndianWordsPlusTailBytes) {
  struct Case {
    std::string bytes;
    uint32_t expected;
  } cases[] = {
      {"", 0},
      {std::string("\x01", 1), 1 + 1},
      {std::string("\x01\x02\x03", 3), 3 + 1 + 2 + 3},
      {std::string("\x01\x00\x00\x00", 4), 4 + 1},
      {std::string("\x00\x00\x00\x01\xFF", 5), 5 + 0x01000000u + 0xFF},
      // Wraps modulo 2^32.
      {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 8u + 0xFFFFFFFFu + 0xFFFFFFFFu},
  };
  for (const auto &c : cases) {
    TMultyClip clip;
    // The checksum of a single brick does not depend on its format or name.
    TClipData *brick = AddBytes(clip, 0xC123, c.bytes, "Private");
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(BrickChecksum(*brick), c.expected) << c.bytes.size() << " bytes";
  }
}

TEST(ClipRecord, BricksGoToTheHeadAndAreFoundByFormatOrName) {
  TMultyClip clip;
  AddBytes(clip, CF_TEXT, Text0("one"));
  AddBytes(clip, 0xC001, "<b>x</b>", HtmlFormatName);
  AddBytes(clip, CF_UNICODETEXT, std::string("o\0n\0e\0\0\0", 8));
  ASSERT_EQ(clip.BrickCount, 3u);
  // Each add goes to the head, so the last one added is at index 0 and the first one added is
  // last.
  EXPECT_EQ(BrickAt(clip, 0)->Format, static_cast<uint32_t>(CF_UNICODETEXT));
  EXPECT_EQ(BrickAt(clip, 1)->FormatName, HtmlFormatName);
  EXPECT_EQ(BrickAt(clip, 2)->Format, static_cast<uint32_t>(CF_TEXT));
  EXPECT_EQ(BrickAt(clip, 3), nullptr);
  // The bricks are linked in both directions, through Prev and Next.
  EXPECT_EQ(BrickAt(clip, 1)->Prev, BrickAt(clip, 0));
  EXPECT_EQ(BrickAt(clip, 1)->Next, BrickAt(clip, 2));
  // Format 0 together with a name finds the brick by its name.
  EXPECT_EQ(FindBrick(clip, 0, HtmlFormatName), BrickAt(clip, 1));
  EXPECT_EQ(FindBrick(clip, CF_TEXT, nullptr), BrickAt(clip, 2));
  EXPECT_EQ(FindBrick(clip, CF_DIB, nullptr), nullptr);
  EXPECT_EQ(FindBrickIndex(clip, CF_TEXT), 2);
  EXPECT_EQ(FindBrickIndex(clip, CF_DIB), -1);
  // TotalSize is the sum of the data sizes: 4 + 8 + 8 = 20.
  EXPECT_EQ(clip.TotalSize, 4u + 8u + 8u);

  // After a reset, the checksum is 0 and the empty clip counts as spaces only.
  ResetClip(clip);
  EXPECT_EQ(clip.BrickCount, 0u);
  EXPECT_EQ(clip.FirstBrick, nullptr);
  EXPECT_EQ(clip.TotalSize, 0u);
  EXPECT_EQ(clip.Checksum, 0u);
  EXPECT_EQ(clip.SpacesOnly, 1);
  EXPECT_TRUE(clip.Text.empty());
}

TEST(ClipRecord, TextSummaryFromTheTextBrick) {
  struct Case {
    std::string bytes;  // the whole CF_TEXT block
    std::string text;
    uint32_t textLength;
    uint8_t spacesOnly;
  } cases[] = {
      {Text0("hello"), "hello", 5, 0},
      {Text0(" \r\n\t "), " \r\n\t ", 5, 1},
      {Text0(""), "", 0, 1},
      {Text0("  x  "), "  x  ", 5, 0},
      // Another program's block without a terminating zero: the scan stops at its end.
      {std::string("ABC", 3), "ABC", 3, 0},
      {Text0("cut\0after"), "cut", 3, 0},
  };
  // Text stops at the first zero or at the end of the block, and TextLength counts those
  // characters. SpacesOnly is 1 when every character is whitespace, and also when the text is
  // empty.
  for (const auto &c : cases) {
    TMultyClip clip;
    AddBytes(clip, CF_TEXT, c.bytes);
    EXPECT_EQ(clip.Text, c.text);
    EXPECT_EQ(clip.TextLength, c.textLength) << c.text;
    EXPECT_EQ(clip.SpacesOnly, c.spacesOnly) << c.text;
  }
}

TEST(ClipRecord, UnterminatedTextIsNotReadPastTheBlock) {
  // The block is followed by readable bytes that a zero-terminated read would pick up.
  const std::string memory = std::string("ABCDEFGH") + "tail-garbage" + std::string(1, '\0');
  TMultyClip clip;
  // Only 8 bytes are given, so the zero-terminated tail after them stays unread.
  SetClipTextFrom(clip, memory.data(), 8);
  EXPECT_EQ(clip.Text, "ABCDEFGH");
  EXPECT_EQ(clip.TextLength, 8u);
}

TEST(ClipRecord, LongTextKeeps12287CharactersAndTheBrickSizeAsLength) {
  const std::string text(20000, 'q');
  TMultyClip clip;
  AddBytes(clip, CF_TEXT, Text0(text));
  // Text keeps at most 12287 characters. Once the block reaches 12288 bytes, TextLength becomes
  // the block size, 20001 here, terminator included.
  EXPECT_EQ(clip.Text.size(), 12287u);
  EXPECT_EQ(clip.TextLength, 20001u);

  // At the border: a block of 12287 bytes still counts characters, one of 12288 its size.
  TMultyClip border;
  // With no terminator, 12287 bytes are counted as 12287 characters.
  AddBytes(border, CF_TEXT, std::string(12287, 'b'));
  EXPECT_EQ(border.TextLength, 12287u);
  TMultyClip over;
  // 12287 characters plus the zero make 12288 bytes, so the size is reported even though the text
  // is the same length.
  AddBytes(over, CF_TEXT, Text0(std::string(12287, 'b')));
  EXPECT_EQ(over.TextLength, 12288u);
  EXPECT_EQ(over.Text.size(), 12287u);
}

TEST(ClipRecord, KindsAndChecksumCountOnlySignificantFormats) {
  TMultyClip clip;
  const std::string text = Text0("Hi");
  const std::string unicode("H\0i\0\0\0", 6);
  const std::string html = "Version:0.9";
  const std::string other = "private bytes";
  AddBytes(clip, CF_TEXT, text);
  AddBytes(clip, CF_UNICODETEXT, unicode);
  AddBytes(clip, 0xC010, html, HtmlFormatName);
  AddBytes(clip, 0xC011, other, "Some Other Format");
  ComputeKinds(clip);
  // Kinds is taken from the text and HTML bricks only.
  EXPECT_EQ(clip.Kinds, 17u);
  // "Hi" plus its zero is 3 bytes. The private brick is left out of the checksum.
  EXPECT_EQ(clip.Checksum,
            BytesChecksum(text.data(), 3) + BytesChecksum(unicode.data(), 6) +
                BytesChecksum(html.data(), static_cast<uint32_t>(html.size())));

  struct KindCase {
    uint32_t format;
    const char *name;
    uint32_t kinds;
  } kindCases[] = {
      {CF_TEXT, nullptr, KindText},          {CF_DIB, nullptr, KindPicture},
      {CF_ENHMETAFILE, nullptr, KindPicture}, {CF_WAVE, nullptr, KindSound},
      {0xC020, RichTextFormatName, KindRichText}, {0xC021, HtmlFormatName, KindHtml},
      {0xC022, "html format", 0},             {CF_UNICODETEXT, nullptr, 0},
  };
  // CF_UNICODETEXT adds no kind, and the lower-case "html format" adds none either, because the
  // name match is case-sensitive.
  for (const auto &c : kindCases) {
    TMultyClip one;
    AddBrick(one, c.format, c.name, nullptr, "abcd", 4);
    ComputeKinds(one);
    EXPECT_EQ(one.Kinds, c.kinds) << c.format;
  }
}

TEST(ClipRecord, SameSignificantContentSeesThroughEqualSums) {
  // "ABCD1234" and "1234ABCD" have the same word sum in CF_TEXT and CF_UNICODETEXT.
  auto make = [](TMultyClip &clip, const std::string &text, const char *extra) {
    AddBytes(clip, CF_TEXT, Text0(text));
    std::string wide;
    // Widens each ASCII character to a UTF-16LE unit and ends with a 2-byte zero.
    for (char c : text) wide += std::string{c, '\0'};
    wide += std::string(2, '\0');
    AddBytes(clip, CF_UNICODETEXT, wide);
    if (extra) AddBytes(clip, 0xC030, extra, "Private Data");
  };
  TMultyClip a, b, c, d;
  make(a, "ABCD1234", nullptr);
  make(b, "1234ABCD", nullptr);
  make(c, "ABCD1234", "differs only here");
  make(d, "ABCD1234", "and here");
  ASSERT_EQ(a.Checksum, b.Checksum);
  // Equal sums are not enough: the significant bytes themselves are compared.
  EXPECT_FALSE(SameSignificantContent(a, b));
  EXPECT_TRUE(SameSignificantContent(a, c));
  // Private bricks are not significant, so their differing bytes are ignored.
  EXPECT_TRUE(SameSignificantContent(c, d));

  TMultyClip textOnly;
  AddBytes(textOnly, CF_TEXT, Text0("ABCD1234"));
  // The Unicode brick is missing, so the significant content differs.
  EXPECT_FALSE(SameSignificantContent(a, textOnly));
}

// ---- against the clipboard of the prefix ---------------------------------------------------

class ClipboardCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the globals that the capture and put-back paths read, since a test may change them.
    ClipboardOpenerWindow = nullptr;
    clipper::PlainTextMode = false;
    clipper::CurrentProfile = Profiles[0];
  }
  void TearDown() override {
    clipper::PlainTextMode = false;
    clipper::CurrentProfile = Profiles[0];
    // Every test must balance its clipboard opens and closes.
    EXPECT_EQ(ClipboardNesting(), 0);
  }
};

TEST_F(ClipboardCapture, TextUnicodeAndHtmlGiveKinds17AndAChecksumOverAllThree) {
  const UINT html = RegisterFormat(HtmlFormatName);
  const UINT other = RegisterFormat("Quillory Test Private");
  const std::string text = Text0("Formatted");
  std::string wide;
  for (char c : std::string("Formatted")) wide += std::string{c, '\0'};
  wide += std::string(2, '\0');
  const std::string htmlBytes = "Version:0.9\r\n<b>Formatted</b>";
  ASSERT_TRUE(SetClipboardFormats(
      {{CF_TEXT, text}, {CF_UNICODETEXT, wide}, {html, htmlBytes}, {other, "xyz"}}));

  TMultyClip clip;
  CaptureFromClipboard(clip);
  // 0 means the clip is not marked as oversized.
  EXPECT_EQ(clip.Flags, 0u);
  EXPECT_EQ(clip.Kinds, 17u);
  ASSERT_NE(FindBrick(clip, CF_TEXT, nullptr), nullptr);
  ASSERT_NE(FindBrick(clip, CF_UNICODETEXT, nullptr), nullptr);
  ASSERT_NE(FindBrick(clip, 0, HtmlFormatName), nullptr);
  // The private format is captured as a brick even though it is left out of the checksum.
  ASSERT_NE(FindBrick(clip, 0, "Quillory Test Private"), nullptr);
  EXPECT_EQ(clip.Checksum, BrickChecksum(*FindBrick(clip, CF_TEXT, nullptr)) +
                               BrickChecksum(*FindBrick(clip, CF_UNICODETEXT, nullptr)) +
                               BrickChecksum(*FindBrick(clip, 0, HtmlFormatName)));
  EXPECT_EQ(clip.Text, "Formatted");
  // The standard formats come first in capture order, so the registered ones are at the head.
  EXPECT_EQ(BrickAt(clip, clip.BrickCount - 1)->Format, static_cast<uint32_t>(CF_TEXT));
}

TEST_F(ClipboardCapture, TenMiBInOneFormatGivesAnEmptyOversizedClip) {
  const UINT big = RegisterFormat("Quillory Test Big");
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, Text0("small")}, {big, std::string(10 << 20, 'x')}}));
  TMultyClip clip;
  CaptureFromClipboard(clip);
  // One format of 10 MiB drops the whole clip, the small text included; only the flag is left.
  EXPECT_EQ(clip.Flags, ClipFlagOversized);
  EXPECT_EQ(clip.BrickCount, 0u);
  EXPECT_EQ(clip.TotalSize, 0u);
  EXPECT_TRUE(clip.Text.empty());
}

TEST_F(ClipboardCapture, ExactlyEightMiBIsStillStored) {
  const UINT big = RegisterFormat("Quillory Test Big");
  // Exactly 8 << 20 bytes is still accepted, so the limit is inclusive.
  ASSERT_TRUE(SetClipboardFormats({{big, std::string(8 << 20, 'y')}}));
  TMultyClip clip;
  CaptureFromClipboard(clip);
  EXPECT_EQ(clip.Flags, 0u);
  EXPECT_EQ(clip.TotalSize, 8u << 20);
}

TEST_F(ClipboardCapture, PutBackWritesEveryFormatOrOnlyTextInPlainTextMode) {
  const UINT html = RegisterFormat(HtmlFormatName);
  TMultyClip clip;
  AddBytes(clip, CF_TEXT, Text0("plain"));
  AddBytes(clip, html, "<i>plain</i>", HtmlFormatName);
  AddBytes(clip, CF_UNICODETEXT, std::string("p\0l\0a\0i\0n\0\0\0", 12));

  // Outside plain text mode, every brick is written back.
  PutOnClipboard(clip);
  EXPECT_EQ(GetClipboardText(), "plain");
  EXPECT_EQ(GetClipboardFormat(html), "<i>plain</i>");

  struct Case {
    uint32_t profile;
    bool htmlExpected;
  } cases[] = {{0, false}, {2, false}, {1, true}};
  for (const auto &c : cases) {
    clipper::PlainTextMode = true;
    clipper::CurrentProfile = Profiles[c.profile];
    PutOnClipboard(clip);
    EXPECT_EQ(GetClipboardText(), "plain") << c.profile;
    EXPECT_TRUE(GetClipboardFormat(CF_UNICODETEXT).has_value()) << c.profile;
    EXPECT_EQ(GetClipboardFormat(html).has_value(), c.htmlExpected) << c.profile;
  }
}

TEST_F(ClipboardCapture, EnhancedMetafileIsKeptAsItsBitsAndPutBackAsAMetafile) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  Rectangle(dc, 0, 0, 40, 30);
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  // Passing a null buffer makes GetEnhMetaFileBits return the size of the metafile in bytes.
  const UINT bits = GetEnhMetaFileBits(metafile, 0, nullptr);
  ASSERT_GT(bits, 0u);
  ASSERT_TRUE(OpenClipboardRetry());
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_ENHMETAFILE, metafile), nullptr);
  CloseClipboard();

  TMultyClip clip;
  CaptureFromClipboard(clip);
  const TClipData *brick = FindBrick(clip, CF_ENHMETAFILE, nullptr);
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(brick->Size, bits);
  EXPECT_EQ(clip.Kinds & KindPicture, KindPicture);

  // The clipboard is emptied so that what is read back can only come from PutOnClipboard.
  EmptyTheClipboard();
  PutOnClipboard(clip);
  ASSERT_TRUE(OpenClipboardRetry());
  HENHMETAFILE back = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
  const UINT backBits = back ? GetEnhMetaFileBits(back, 0, nullptr) : 0;
  CloseClipboard();
  // The brick's bits became a metafile handle again, and that handle holds the same number of
  // bytes.
  EXPECT_EQ(backBits, bits);
}

TEST_F(ClipboardCapture, NestedOpenClosesOnlyAtTheOutermostClose) {
  ASSERT_TRUE(ClipboardOpen());
  ASSERT_TRUE(ClipboardOpen());
  // The second open only raises the nesting count.
  EXPECT_EQ(ClipboardNesting(), 2);
  ClipboardClose();
  EXPECT_EQ(ClipboardNesting(), 1);
  // Still open here: another open from this thread's point of view is a nesting step only.
  ClipboardEmpty();
  // Emptying the clipboard leaves the nesting count unchanged.
  EXPECT_EQ(ClipboardNesting(), 1);
  ClipboardClose();
  // Only this outermost close really closes the clipboard.
  EXPECT_EQ(ClipboardNesting(), 0);
  // Really closed: the clipboard can be opened again at once.
  EXPECT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

}  // namespace
