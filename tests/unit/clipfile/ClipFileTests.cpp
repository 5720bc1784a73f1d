// Clip files and the stack files through real files in the Wine prefix, on the real clip model.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pictures/intheair.h"
#include "settings/props.h"
#include "engine/ClipFile.h"
#include "engine/ClipFileProgress.h"
#include "engine/ClipperStack.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestPaths.h"
#include "tests/unit/clipfile/ClipFileBytes.h"

using cliptest::GetU32;
using cliptest::RawFile;
using cliptest::RawRecord;

namespace {

// Reads the whole file as raw bytes; when the file cannot be opened, the stream gives no
// characters and the result is an empty string.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The file is opened with trunc, so a shorter write leaves none of the older, longer content
// behind. The broken-file loop reuses one path and relies on this.
void WriteAll(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}
// This is also true for a folder, because it only asks whether the path has attributes.
bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Registering the same name again returns the same id within the session. The tests compare
// against ids that the reader got by registering stored names.
UINT Registered(const char *name) { return RegisterClipboardFormatA(name); }

// The brick includes the terminating zero, so it is text.size() + 1 bytes long. A failing ASSERT
// inside this void helper only returns from the helper, not from the test.
void AddText(TMultyClip &clip, const std::string &text) {
  ASSERT_TRUE(AddBrick(clip, CF_TEXT, nullptr, nullptr, text.c_str(), uint32_t(text.size() + 1)));
}
// The bytes are stored exactly as given, with no terminator added.
void AddBytes(TMultyClip &clip, UINT format, const std::string &bytes) {
  ASSERT_TRUE(AddBrick(clip, format, nullptr, nullptr, bytes.data(), uint32_t(bytes.size())));
}

// Walks Next from FirstBrick, so the pairs are in head-first order. Comparing these pairs checks
// both the order and the content of the bricks.
std::vector<std::pair<UINT, std::string>> Bricks(const TMultyClip &clip) {
  std::vector<std::pair<UINT, std::string>> out;
  for (const TClipData *b = clip.FirstBrick; b; b = b->Next)
    out.emplace_back(b->Format, std::string(static_cast<const char *>(b->Data), b->Size));
  return out;
}

// What the stack routines showed.
struct UiLog {
  // Each text passed to the message callback, in the order of the calls.
  std::vector<std::string> messages;
  // The number of progress callbacks.
  int progress = 0;
  // The number of hide callbacks.
  int hides = 0;
};
// The callbacks capture nothing, so they reach the fixture's log through this global. It points at
// a live log only between SetUp and TearDown.
UiLog *CurrentLog = nullptr;

class ClipFileTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder. Settings are reset so limits changed by one test do
  // not carry into the next. StackUi is swapped for callbacks that record into log_ instead of
  // showing anything.
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("clipfile");
    ASSERT_FALSE(dir_.empty());
    ResetPropertiesToDefaults();
    CurrentLog = &log_;
    StackUi = StackPersistenceUi{[](const char *text) { CurrentLog->messages.push_back(text); },
                                 [](const char *, const char *) { ++CurrentLog->progress; },
                                 [] { ++CurrentLog->hides; }};
  }
  void TearDown() override {
    // The default UI is restored before CurrentLog is cleared, so no recording callback is left
    // pointing at a null log.
    StackUi = DefaultStackUi();
    CurrentLog = nullptr;
    ResetPropertiesToDefaults();
    testsupport::RemoveTree(dir_);
  }
  std::string Path(const std::string &name) const { return dir_ + "\\" + name; }

  std::string dir_;
  UiLog log_;
};

// ---- single files -----------------------------------------------------------------------------

TEST_F(ClipFileTest, TextUnicodeAndHtmlRoundTripHeadFirstAndComeBackReversed) {
  // The id is looked up again here so it matches whatever id the session gives the HTML name.
  const UINT html = Registered("HTML Format");
  TMultyClip clip;
  AddText(clip, "Hello");
  AddBytes(clip, CF_UNICODETEXT, std::string("H\0e\0l\0l\0o\0\0\0", 12));
  AddBytes(clip, html, "<b>Hello</b>");
  // Kinds is computed once every brick is in place.
  ComputeKinds(clip);
  ASSERT_EQ(clip.Kinds, 17u);

  const std::string path = Path("three.qlsi");
  ASSERT_TRUE(SaveClipFile(clip, path.c_str()));
  const std::string file = ReadAll(path);
  // The header is 16 bytes, and each record is a 16-byte head plus its name and data. HTML is 16 +
  // 11 + 12 = 39, Unicode 16 + 12 = 28 (no name), and text 16 + 6 = 22, for 105 bytes in all.
  ASSERT_EQ(file.size(), 16u + (16 + 11 + 12) + (16 + 12) + (16 + 6));
  EXPECT_EQ(file.substr(0, 8), "TheClip!");
  // The header holds the record count at offset 8 and the offset of the first record at offset 12.
  EXPECT_EQ(GetU32(file, 8), 3u);
  EXPECT_EQ(GetU32(file, 12), 16u);
  // The head brick first: the registered format by name with id 0.
  EXPECT_EQ(GetU32(file, 16), 16u + 16 + 11 + 12);
  // Format id 0 marks a registered format, whose name (NameLength 11) comes right after the head
  // and before its 12 data bytes.
  EXPECT_EQ(GetU32(file, 20), 0u);
  EXPECT_EQ(GetU32(file, 24), 11u);
  EXPECT_EQ(GetU32(file, 28), 12u);
  EXPECT_EQ(file.substr(32, 11), "HTML Format");
  EXPECT_EQ(file.substr(43, 12), "<b>Hello</b>");
  // Then the standard formats by number, without names.
  EXPECT_EQ(GetU32(file, 55), 55u + 16 + 12);
  EXPECT_EQ(GetU32(file, 59), UINT(CF_UNICODETEXT));
  EXPECT_EQ(GetU32(file, 63), 0u);
  EXPECT_EQ(GetU32(file, 67), 12u);
  // Inside the record at 83, the format is at +4 and the name length at +8. The data runs from +16
  // to the end of the file.
  EXPECT_EQ(GetU32(file, 83 + 4), UINT(CF_TEXT));
  EXPECT_EQ(GetU32(file, 83 + 8), 0u);
  EXPECT_EQ(file.substr(83 + 16), std::string("Hello\0", 6));

  TMultyClip back;
  // Reading adds each record at the head, just as AddBrick does. The file's first record therefore
  // ends up last, and the read order is the reverse of the saved clip's order.
  ASSERT_TRUE(ReadClipFile(back, path.c_str()));
  EXPECT_EQ(back.BrickCount, 3u);
  auto saved = Bricks(clip), read = Bricks(back);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], saved[2]);
  EXPECT_EQ(read[1], saved[1]);
  EXPECT_EQ(read[2], saved[0]);
  EXPECT_EQ(back.FirstBrick->Next->Next->FormatName, "HTML Format");
  // Kinds, Checksum, TotalSize and Text are rebuilt while reading, and they match the values of
  // the saved clip.
  EXPECT_EQ(back.Kinds, clip.Kinds);
  EXPECT_EQ(back.Checksum, clip.Checksum);
  EXPECT_EQ(back.TotalSize, clip.TotalSize);
  EXPECT_EQ(back.Text, "Hello");
  EXPECT_EQ(back.SpacesOnly, 0);
}

TEST_F(ClipFileTest, PrivateFormatOnlyGivesAnEmptyFileAndDoesNotQualify) {
  TMultyClip clip;
  AddBytes(clip, Registered("Quillory private test format"), "private bytes");
  ASSERT_EQ(clip.BrickCount, 1u);
  // A clip with only a private registered format has nothing worth saving.
  EXPECT_FALSE(QualifiesForSave(clip));

  const std::string path = Path("private.qlsi");
  // Saving still succeeds, but the private brick is not written. The result is a bare header with
  // a count of 0.
  ASSERT_TRUE(SaveClipFile(clip, path.c_str()));
  const std::string file = ReadAll(path);
  ASSERT_EQ(file.size(), 16u);
  EXPECT_EQ(GetU32(file, 8), 0u);

  TMultyClip back;
  AddText(back, "stale");  // the read resets the target
  // A 16-byte header with no records reads successfully and gives an empty clip.
  ASSERT_TRUE(ReadClipFile(back, path.c_str()));
  EXPECT_EQ(back.BrickCount, 0u);
  EXPECT_EQ(back.TotalSize, 0u);
  EXPECT_TRUE(back.Text.empty());
  EXPECT_FALSE(QualifiesForSave(back));
}

TEST_F(ClipFileTest, SavingOverALongerFileLeavesExactlyTheNewBytes) {
  const std::string path = Path("over.qlsi");
  // The existing file is much longer than the one about to be saved.
  WriteAll(path, std::string(5000, 'Z'));
  TMultyClip clip;
  AddText(clip, "short");
  ASSERT_TRUE(SaveClipFile(clip, path.c_str()));
  // 16 header + 16 record head + 6 text bytes = 38, so no byte of the old 5000 is left.
  EXPECT_EQ(ReadAll(path).size(), 16u + 16 + 6);
  TMultyClip back;
  ASSERT_TRUE(ReadClipFile(back, path.c_str()));
  EXPECT_EQ(back.Text, "short");
}

TEST_F(ClipFileTest, SavingToAnUnwritablePathFails) {
  TMultyClip clip;
  AddText(clip, "x");
  // The folder does not exist, so the save fails; a null path is refused outright.
  EXPECT_FALSE(SaveClipFile(clip, Path("no such folder\\x.qlsi").c_str()));
  EXPECT_FALSE(SaveClipFile(clip, nullptr));
  EXPECT_FALSE(ReadClipFile(clip, Path("missing.qlsi").c_str()));
}

TEST_F(ClipFileTest, BrokenOrHostileFilesAreRefusedAndLeaveTheClipEmpty) {
  RawFile valid;
  // Every broken variant below starts from this good one-record file.
  valid.records.push_back({CF_TEXT, "", std::string("ok\0", 3)});
  RawFile badMagic = valid;
  // The magic is compared case-sensitively.
  badMagic.magic = "theclip!";
  RawFile emptyName = valid;
  emptyName.records.push_back({0, "", "x"});
  RawFile longName = valid;
  longName.records.push_back({0, std::string(1024, 'n'), "x"});
  RawFile bitmap = valid;
  bitmap.records.push_back({CF_BITMAP, "", "1234"});
  RawFile gdiRange = valid;
  gdiRange.records.push_back({0x300, "", "1234"});
  // "#2" registers as the integer atom 2, CF_BITMAP: a handle, not a block.
  RawFile atomName = valid;
  atomName.records.push_back({0, "#2", "1234"});
  RawFile tooBig = valid;
  tooBig.records.push_back({CF_DIB, "", "tiny"});
  // The head declares 9 MiB, but only four data bytes follow.
  tooBig.records.back().dataSize = 9 * 1048576;
  RawFile tooMany;
  // This file has no good base record, just 129 text records.
  for (int i = 0; i < 129; ++i) tooMany.records.push_back({CF_TEXT, "", "x"});
  RawFile backwards = valid;
  backwards.records.push_back({CF_UNICODETEXT, "", std::string("o\0k\0\0\0", 6)});
  // NextRecord of the second record points back to offset 16, the first record, which forms a
  // loop. The third record gives the chain somewhere further to go.
  backwards.records[1].nextRecord = 16;
  backwards.records.push_back({CF_WAVE, "", "w"});

  // A valid one-record file. It is cut by one data byte, and then at 20 bytes, which is the header
  // plus four bytes of a record head.
  const std::string full = RawFile{"TheClip!", {{CF_TEXT, "", std::string("long text\0", 10)}}}.Bytes();
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"magic in lower case", badMagic.Bytes()},
      {"registered format with NameLength 0", emptyName.Bytes()},
      {"registered format with NameLength 1024", longName.Bytes()},
      {"CF_BITMAP", bitmap.Bytes()},
      {"format 0x300", gdiRange.Bytes()},
      {"name registering as a standard id", atomName.Bytes()},
      {"9 MiB declared", tooBig.Bytes()},
      {"129 records", tooMany.Bytes()},
      {"NextRecord pointing back", backwards.Bytes()},
      {"truncated in the data", full.substr(0, full.size() - 1)},
      {"truncated in the head", full.substr(0, 20)},
      {"only the magic", "TheClip!"},
      {"empty file", ""},
  };
  // Each case overwrites the same path; WriteAll truncates, so bytes from an earlier case cannot
  // remain.
  for (const Case &c : cases) {
    const std::string path = Path("bad.qlsi");
    WriteAll(path, c.bytes);
    TMultyClip clip;
    // The clip is filled first, so each refusal must also clear the bricks that were already
    // there.
    AddText(clip, "before");
    EXPECT_FALSE(ReadClipFile(clip, path.c_str())) << c.what;
    EXPECT_EQ(clip.BrickCount, 0u) << c.what;
    EXPECT_EQ(clip.FirstBrick, nullptr) << c.what;
    EXPECT_EQ(clip.TotalSize, 0u) << c.what;
  }
}

TEST_F(ClipFileTest, ReaderFollowsGapsKeepsOtherRegisteredNamesAndSkipsEmptyRecords) {
  RawFile f;
  // Seven bytes sit between the header and the first record. The reader must follow the offset
  // stored at 12 rather than assume 16.
  f.gapBeforeFirst = 7;
  f.records.push_back({CF_TEXT, "", std::string("gap\0", 4)});
  // Thirty-three bytes follow this record, and its NextRecord skips over them.
  f.records.back().gapAfter = 33;
  f.records.push_back({CF_DIB, "", ""});  // no data: adds nothing
  f.records.push_back({0, "Quillory other test format", "other"});
  const std::string path = Path("gaps.qlsi");
  WriteAll(path, f.Bytes());
  TMultyClip clip;
  ASSERT_TRUE(ReadClipFile(clip, path.c_str()));
  ASSERT_EQ(clip.BrickCount, 2u);
  // The last record is read last and so ends up at the head. Its id comes from registering the
  // stored name, which gives the same id as Registered does.
  EXPECT_EQ(clip.FirstBrick->Format, Registered("Quillory other test format"));
  EXPECT_EQ(clip.FirstBrick->FormatName, "Quillory other test format");
  EXPECT_EQ(clip.FirstBrick->Next->Format, UINT(CF_TEXT));
  EXPECT_EQ(clip.Text, "gap");
  // The empty DIB record added no brick, so it adds nothing to Kinds.
  EXPECT_EQ(clip.Kinds, 1u);
}

TEST_F(ClipFileTest, TakeClipMovesTheBricks) {
  TMultyClip from, to;
  AddText(from, "moved");
  AddText(to, "dropped");
  const uint32_t checksum = from.Checksum;
  // The target's old brick is dropped and the source's bricks and checksum move over. The source
  // is left in the same state as after ResetClip, with SpacesOnly at 1.
  TakeClip(to, from);
  EXPECT_EQ(to.BrickCount, 1u);
  EXPECT_EQ(to.Text, "moved");
  EXPECT_EQ(to.Checksum, checksum);
  EXPECT_EQ(from.BrickCount, 0u);
  EXPECT_EQ(from.FirstBrick, nullptr);
  EXPECT_EQ(from.SpacesOnly, 1);
}

TEST_F(ClipFileTest, QualifiesForSaveFollowsTheSizeSettings) {
  TMultyClip empty;
  EXPECT_FALSE(QualifiesForSave(empty));

  TMultyClip exact, over;
  // (2 * 1048576 − 6) + 6 = 2097152 bytes, exactly 2 MiB in total.
  AddBytes(exact, CF_DIB, std::string(2 * 1048576 - 6, 'd'));
  AddText(exact, "12345");  // 6 bytes with the zero: 2 MiB in all
  // One byte more than 2 MiB.
  AddBytes(over, CF_DIB, std::string(2 * 1048576 + 1, 'd'));
  struct Case {
    bool limit;
    int maxMb;
    bool exact, over;
  } cases[] = {{true, 2, true, false}, {false, 2, true, true}, {true, 3, true, true},
               {true, 0, false, false}, {true, -1, false, false}};
  for (const Case &c : cases) {
    // These are global settings, restored in TearDown.
    LimitClipsSizeOnSave = c.limit;
    SaveClipsMaxSize = c.maxMb;
    // With the limit on, a clip of exactly the maximum still qualifies. With the limit off, any
    // size qualifies. A maximum of 0 or −1 with the limit on lets neither clip through.
    EXPECT_EQ(QualifiesForSave(exact), c.exact) << c.limit << " " << c.maxMb;
    EXPECT_EQ(QualifiesForSave(over), c.over) << c.limit << " " << c.maxMb;
  }
}

TEST(ClipFileNames, StackFileNamesAndProgressTexts) {
  // Eight uppercase hex digits, joined to the folder with a backslash and followed by .TheClip.
  EXPECT_EQ(StackFileName("C:\\P\\ClipsStack", 0), "C:\\P\\ClipsStack\\00000000.TheClip");
  EXPECT_EQ(StackFileName("D", 0xFF), "D\\000000FF.TheClip");
  EXPECT_EQ(StackFileName("D", 10), "D\\0000000A.TheClip");
  struct Case {
    uint64_t done, total;
    const char *text;
  } cases[] = {
      {0, 0, "[Info]Progress: 0%"},        {5, 10, "[Info]Progress: 50%"},
      {10000, 10000, "[Info]Progress: 100%"}, {10099, 20000, "[Info]Progress: 50%"},
      {199, 10001, "[Info]Progress: 1%"},   {2147483648ull, 4294967295ull, "[Info]Progress: 50%"},
  };
  // The percent is done * 100 / total, truncated: 10099 / 20000 gives 50.495, so 50; 199 / 10001
  // gives 1.98, so 1. A total of 0 gives 0% instead of a division by zero. In the last case done *
  // 100 only fits in 64 bits, and the result is 50.
  for (const Case &c : cases) EXPECT_EQ(ProgressText(c.done, c.total), c.text) << c.done;
}

void Screenshot(const std::string &name) { testsupport::RequestScreenshot("popup-" + name); }

TEST(StackProgressPopup, ShowsTheProgressWhereTheSelectionPopupGoesAndHides) {
  const int corners[] = {0, 2, 8, 4, 16, 0};
  // Placement 5 gives the same flags as placement 0, and 64 is added to every placement's value.
  for (int placement = 0; placement <= 5; ++placement)
    EXPECT_EQ(SelectionPopupFlags(placement), corners[placement] + 64) << placement;

  // The popup colours are set up before any popup is shown.
  InitPopupColours();
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int placement;
    const char *title;
  } cases[] = {{0, "Saving clips stack"}, {4, "Loading clips stack"}};
  for (const Case &c : cases) {
    QuickViewPlacement = c.placement;
    // This test is not in the fixture, so StackUi is untouched and DefaultStackUi shows a real
    // popup.
    DefaultStackUi().progress(c.title, ProgressText(4200, 10000).c_str());
    ASSERT_TRUE(PopupIsVisible()) << c.placement;
    const TPopupLayout &layout = LastPopupLayout();
    EXPECT_EQ(layout.Kind, 1);
    // The body drops the "[Info]" prefix that ProgressText puts first.
    EXPECT_EQ(layout.Body, "Progress: 42%");
    // No hide delay is set; the popup goes away only through hide below.
    EXPECT_EQ(layout.HideDelayMs, 0);
    EXPECT_EQ(layout.FooterHeight, 0);
    if (c.placement == 0) {
      // At three quarters of the screen's width, moved in so that it fits.
      EXPECT_EQ(layout.X, std::min(sw * 3 / 4, sw - layout.Width - 3));
      EXPECT_EQ(layout.Y, 3);
    } else {
      // Placement 4 puts the popup in the bottom-right corner, with a 3-pixel margin from both
      // edges.
      EXPECT_EQ(layout.X, sw - layout.Width - 3);
      EXPECT_EQ(layout.Y, sh - layout.Height - 3);
    }
    Screenshot("stack-progress-" + std::to_string(c.placement));
    DefaultStackUi().hide();
    EXPECT_FALSE(PopupIsVisible());
  }
  // The global placement is put back, and the popup is released.
  QuickViewPlacement = 0;
  DonePopup();
}

// ---- the stack files ---------------------------------------------------------------------------

class StackFilesTest : public ClipFileTest {
 protected:
  // A folder inside the per-test temporary folder. SaveStack makes it itself, while MakeFiles
  // creates it when preparing files.
  std::string Folder() const { return dir_ + "\\ClipsStack"; }
  std::string File(uint32_t n) const { return StackFileName(Folder(), n); }
  // Pushes clips so that the last one given ends on top.
  void Push(TClipsStack &stack, const std::vector<std::string> &texts) {
    // PushClip returns the new top clip, which is filled in place.
    for (const std::string &t : texts) AddText(stack.PushClip(), t);
  }
  std::string TextOfFile(uint32_t n) {
    TMultyClip clip;
    // EXPECT rather than ASSERT: a failed read is reported, and the returned text is then empty.
    EXPECT_TRUE(ReadClipFile(clip, File(n).c_str())) << n;
    return clip.Text;
  }
  void MakeFiles(uint32_t count) {
    // The result is ignored, so a folder that already exists is fine.
    CreateDirectoryA(Folder().c_str(), nullptr);
    for (uint32_t n = 0; n < count; ++n) {
      TMultyClip clip;
      AddText(clip, "file " + std::to_string(n));
      // File n holds the text "file n".
      ASSERT_TRUE(SaveClipFile(clip, File(n).c_str()));
    }
  }
};

TEST_F(StackFilesTest, SavesTheNewestQualifyingClipsUpToTheMaximumCount) {
  SaveClipsMaxCount = 3;
  TClipsStack stack;
  Push(stack, {"one", "two", "three", "four", "five"});
  SaveStack(stack, Folder(), true);
  EXPECT_TRUE(log_.messages.empty());
  // File 0 holds the top clip, which is the newest, and the numbers count down from there. The two
  // oldest are left out because the count is capped at 3.
  EXPECT_EQ(TextOfFile(0), "five");
  EXPECT_EQ(TextOfFile(1), "four");
  EXPECT_EQ(TextOfFile(2), "three");
  EXPECT_FALSE(Exists(File(3)));
  // The progress popup is hidden by the end of the save.
  EXPECT_GE(log_.hides, 1);
}

TEST_F(StackFilesTest, AnOversizedClipIsSkippedWithoutUsingANumber) {
  TClipsStack stack;
  Push(stack, {"old"});
  // 3 MiB is over the size limit in effect after the settings reset.
  AddBytes(stack.PushClip(), CF_DIB, std::string(3 * 1048576, 'p'));
  TMultyClip &privateOnly = stack.PushClip();
  AddBytes(privateOnly, Registered("Quillory private test format"), "p");
  Push(stack, {"new"});
  ASSERT_EQ(stack.Count(), 4u);
  SaveStack(stack, Folder(), false);
  // Both the oversized clip and the private-only clip are skipped, so the numbers stay contiguous
  // at 0 and 1.
  EXPECT_EQ(TextOfFile(0), "new");
  EXPECT_EQ(TextOfFile(1), "old");
  EXPECT_FALSE(Exists(File(2)));

  // Without the size limit the picture is saved in its place.
  LimitClipsSizeOnSave = false;
  // The second save first clears the earlier files. The private-only clip is still left out.
  SaveStack(stack, Folder(), false);
  EXPECT_EQ(TextOfFile(0), "new");
  TMultyClip picture;
  ASSERT_TRUE(ReadClipFile(picture, File(1).c_str()));
  EXPECT_EQ(picture.TotalSize, 3u * 1048576);
  EXPECT_EQ(TextOfFile(2), "old");
}

TEST_F(StackFilesTest, SavingDeletesOlderStackFilesFirst) {
  MakeFiles(6);
  TClipsStack stack;
  Push(stack, {"only"});
  SaveStack(stack, Folder(), false);
  EXPECT_EQ(TextOfFile(0), "only");
  // Files 1 to 5 are gone, even though only file 0 was written again.
  for (uint32_t n = 1; n < 6; ++n) EXPECT_FALSE(Exists(File(n))) << n;
}

TEST_F(StackFilesTest, SavingWhereTheFolderCannotBeMadeTellsTheUser) {
  TClipsStack stack;
  Push(stack, {"x"});
  // The parent does not exist, so the ClipsStack folder cannot be created.
  const std::string folder = dir_ + "\\missing parent\\ClipsStack";
  SaveStack(stack, folder, false);
  ASSERT_EQ(log_.messages.size(), 1u);
  // Exactly one message is shown, and it ends with the folder path.
  EXPECT_EQ(log_.messages[0], "Disk is full or read only. Can not save clips stack:\n" + folder);
  EXPECT_GE(log_.hides, 1);
}

TEST_F(StackFilesTest, LoadRestoresTheOrderAndTheClips) {
  TClipsStack saved;
  const UINT html = Registered("HTML Format");
  Push(saved, {"bottom", "middle"});
  TMultyClip &top = saved.PushClip();
  AddText(top, "top");
  AddBytes(top, html, "<p>top</p>");
  ComputeKinds(top);
  SaveStack(saved, Folder(), false);

  TClipsStack loaded;
  // File 0 becomes the top clip, so the saved order comes back unchanged.
  LoadStack(loaded, Folder(), true);
  EXPECT_TRUE(log_.messages.empty());
  ASSERT_EQ(loaded.Count(), 3u);
  EXPECT_EQ(loaded.Clip(0)->Text, "top");
  // Kinds and Checksum are rebuilt from the bricks that were read.
  EXPECT_EQ(loaded.Clip(0)->Kinds, 17u);
  EXPECT_EQ(loaded.Clip(0)->Checksum, saved.Clip(0)->Checksum);
  EXPECT_EQ(loaded.Clip(1)->Text, "middle");
  EXPECT_EQ(loaded.Clip(2)->Text, "bottom");
  // Loading does not delete: that is the caller's next step.
  EXPECT_TRUE(Exists(File(0)));
  DeleteStackFiles(Folder());
  for (uint32_t n = 0; n < 3; ++n) EXPECT_FALSE(Exists(File(n)));
}

TEST_F(StackFilesTest, LoadReadsAtMostTheFreeSlotsAndNeverMoreThan256) {
  // 257 files, numbered 0 to 256.
  MakeFiles(257);
  {
    TClipsStack stack;
    LoadStack(stack, Folder(), false);
    // An empty stack takes at most 256 clips, so file 256 is never read.
    ASSERT_EQ(stack.Count(), 256u);
    EXPECT_EQ(stack.Clip(0)->Text, "file 0");
    EXPECT_EQ(stack.Clip(255)->Text, "file 255");
  }
  {
    TClipsStack stack;
    // 250 clips leave six free slots. The loaded clips go below the existing ones and are files 0
    // to 5.
    Push(stack, std::vector<std::string>(250, "already"));
    LoadStack(stack, Folder(), false);
    ASSERT_EQ(stack.Count(), 256u);
    EXPECT_EQ(stack.Clip(249)->Text, "already");
    EXPECT_EQ(stack.Clip(250)->Text, "file 0");
    EXPECT_EQ(stack.Clip(255)->Text, "file 5");
  }
  DeleteStackFiles(Folder());
  EXPECT_FALSE(Exists(File(0)));
  EXPECT_FALSE(Exists(File(255)));
  EXPECT_TRUE(Exists(File(256)));  // only 00000000 to 000000FF are the stack's
}

TEST_F(StackFilesTest, AMissingFileStopsTheLoadSilently) {
  MakeFiles(4);
  // File 1 is removed, leaving a gap in the numbers.
  DeleteFileA(File(1).c_str());
  TClipsStack stack;
  LoadStack(stack, Folder(), false);
  // The load stops at the first missing number, so files 2 and 3 are never read and no message is
  // shown.
  ASSERT_EQ(stack.Count(), 1u);
  EXPECT_EQ(stack.Clip(0)->Text, "file 0");
  EXPECT_TRUE(log_.messages.empty());
}

TEST_F(StackFilesTest, AnUnreadableFileStopsTheLoadWithAMessageKeepingEarlierClips) {
  MakeFiles(4);
  const std::string file2 = ReadAll(File(2));
  // Dropping the last two data bytes makes file 2 fail to read.
  WriteAll(File(2), file2.substr(0, file2.size() - 2));
  TClipsStack stack;
  LoadStack(stack, Folder(), false);
  // Files 0 and 1 are kept, and file 3 is never reached.
  ASSERT_EQ(stack.Count(), 2u);
  EXPECT_EQ(stack.Clip(1)->Text, "file 1");
  ASSERT_EQ(log_.messages.size(), 1u);
  EXPECT_EQ(log_.messages[0],
            "Can not load saved clips stack item. File read problem or stack was not correctly "
            "saved.\n\nContact for support:\nsupport@quillory.example");
  EXPECT_GE(log_.hides, 1);
}

TEST_F(StackFilesTest, AFileWithoutBricksIsSkipped) {
  MakeFiles(3);
  // A default RawFile is a header with no records. It reads without error but has no bricks.
  WriteAll(File(1), RawFile{}.Bytes());
  TClipsStack stack;
  LoadStack(stack, Folder(), false);
  // The empty file is skipped, and unlike a missing file it does not stop the load, so file 2
  // still comes in.
  ASSERT_EQ(stack.Count(), 2u);
  EXPECT_EQ(stack.Clip(0)->Text, "file 0");
  EXPECT_EQ(stack.Clip(1)->Text, "file 2");
}

}  // namespace
