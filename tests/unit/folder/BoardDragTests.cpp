// The clip drag source called directly, as a drop target calls it, with an owner of the clips
// stack in this process (or in a helper process where it must hang).
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "common/registry.h"
#include "folder/DropSource.h"
#include "folder/QFBoardLogic.h"
#include "folder/QFServer.h"
#include "folder/QF_BoardDrag.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/unit/folder/BoardFixture.h"

namespace foldertest {
namespace {

using testsupport::TestBrick;
using testsupport::TestClip;

// Tests the clip drag source and the board's drop target by calling their COM methods directly,
// the way the other side of a drag would. Most tests start an owner of clips in this process,
// create a TDropClipSrc and prepare one clip by index, with switches for plain text and for
// offering it as a file. They then read formats, bytes, file descriptors and file contents back
// through IDataObject. Helpers build byte patterns, a real metafile, FORMATETC values and
// DROPFILES blocks, and they list the temp folder so leftover temporary files can be seen. Other
// tests cover the format enumerator, the base TDropSource rules, reading dropped file names, the
// list's drop target and the three drag cursors.
UINT Registered(const char *name) { return RegisterClipboardFormatA(name); }
UINT FileContentsFormat() { return Registered("FileContents"); }
UINT DescriptorFormat() { return Registered("FileGroupDescriptor"); }

// Fills n bytes that depend on their position, so a misplaced or truncated copy shows up. For
// example, seed 3 gives byte 0 = 3 and byte 512 = (3584 + 3 + 1) mod 256 = 4. The i >> 9 term
// shifts the sequence every 512 bytes, so large blocks do not repeat with a period of 256.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 9));
  return bytes;
}

// Records one filled rectangle into an enhanced metafile and returns its serialized bytes. The
// first GetEnhMetaFileBits call with a null buffer only asks for the size. The second call fills
// the sized vector.
std::vector<uint8_t> MetafileBytes() {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(20, 160, 40));
  RECT r{5, 5, 120, 80};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  HENHMETAFILE meta = CloseEnhMetaFile(dc);
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(meta, 0, nullptr));
  GetEnhMetaFileBits(meta, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(meta);
  return bytes;
}

// Wraps display text and a list of format/byte bricks into one TestClip for the fake owner.
TestClip BrickClip(const std::string &text, std::vector<TestBrick> bricks) {
  TestClip clip;
  clip.text = text;
  clip.bricks = std::move(bricks);
  return clip;
}

// 0: four text formats; 1: metafile, bitmap and a private format; 2: a brick without format;
// 3: metafile bytes that are no metafile; 4: a brick of 0 bytes and one above 8 MiB.
std::vector<TestClip> DragClips() {
  // The ANSI copy ends in one zero byte. The wide copy is UTF-16LE, with each ASCII byte followed
  // by a zero high byte and two zero bytes at the end, which is enough for this plain ASCII text.
  const std::string text = "dragged text";
  std::vector<uint8_t> ansi(text.begin(), text.end());
  ansi.push_back(0);
  std::vector<uint8_t> wide((text.size() + 1) * 2, 0);
  for (size_t i = 0; i < text.size(); ++i) wide[i * 2] = static_cast<uint8_t>(text[i]);
  std::vector<TestClip> clips;
  clips.push_back(BrickClip(text, {{CF_TEXT, ansi}, {CF_UNICODETEXT, wide}, {CF_LOCALE, {9, 4, 0, 0}},
                                   {CF_OEMTEXT, ansi}}));
  // Clip 1 has no text, so only its non-text formats can ever be offered.
  clips.push_back(BrickClip("", {{CF_ENHMETAFILE, MetafileBytes()}, {CF_DIB, Pattern(5000, 3)},
                                 {Registered("QL drag private"), Pattern(777, 9)}}));
  clips.push_back(BrickClip("formatless", {{0, Pattern(10, 1)}, {CF_TEXT, {'f', 0}}}));
  clips.push_back(BrickClip("bad metafile", {{CF_ENHMETAFILE, Pattern(300, 5)}}));
  // MaxDragBrickBytes + 1 puts the DIB brick just one byte over the limit the source enforces.
  clips.push_back(BrickClip("sizes", {{CF_TEXT, {}}, {CF_DIB, Pattern(MaxDragBrickBytes + 1, 2)}}));
  return clips;
}

// Builds a FORMATETC with no target device. The defaults, index -1 and content aspect, are what
// the source accepts for ordinary formats.
FORMATETC Fmt(UINT format, DWORD tymed, LONG index = -1, DWORD aspect = DVASPECT_CONTENT) {
  return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, aspect, index, tymed};
}

// Lists the format ids that the data object enumerates for reading, in enumeration order. If it
// cannot enumerate, the list is empty.
std::vector<UINT> Offered(IDataObject *data) {
  std::vector<UINT> formats;
  TComPtr<IEnumFORMATETC> e;
  if (data->EnumFormatEtc(DATADIR_GET, e.Put()) != S_OK) return formats;
  FORMATETC f;
  while (e->Next(1, &f, nullptr) == S_OK) formats.push_back(f.cfFormat);
  return formats;
}

// Outcome of one GetData call. bytes holds the whole returned block, and blockSize is its size as
// the system reports it, which may be larger than the data that was written.
struct TGot {
  HRESULT hr = E_FAIL;
  DWORD tymed = TYMED_NULL;
  std::vector<uint8_t> bytes;
  size_t blockSize = 0;
};

// Copies out whatever medium came back, global memory or a metafile handle, and then releases the
// medium. The returned bytes therefore never depend on memory the source still owns. A failed call
// leaves tymed at TYMED_NULL and nothing is released.
TGot Get(IDataObject *data, FORMATETC format) {
  TGot got;
  STGMEDIUM medium{};
  got.hr = data->GetData(&format, &medium);
  got.tymed = medium.tymed;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    got.blockSize = GlobalSize(medium.hGlobal);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(medium.hGlobal));
    got.bytes.assign(p, p + got.blockSize);
    GlobalUnlock(medium.hGlobal);
  } else if (medium.tymed == TYMED_ENHMF && medium.hEnhMetaFile) {
    got.bytes.resize(GetEnhMetaFileBits(medium.hEnhMetaFile, 0, nullptr));
    GetEnhMetaFileBits(medium.hEnhMetaFile, static_cast<UINT>(got.bytes.size()), got.bytes.data());
    got.blockSize = got.bytes.size();
  }
  if (medium.tymed != TYMED_NULL) ReleaseStgMedium(&medium);
  return got;
}

// Snapshot of the *.tmp file names in the user's temp folder. Comparing two snapshots shows
// whether a rendering step left a temporary file behind.
std::set<std::string> TempFiles() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((std::string(folder) + "*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.insert(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

// Reads a whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadFileBytes(const std::string &path) {
  std::string bytes;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(f);
  return bytes;
}

// Fixture that owns one drag source. TearDown frees it before the base fixture stops the owner, so
// the source never outlives the clips it refers to.
class BoardDragTest : public BoardTest {
 protected:
  void TearDown() override {
    if (source_) source_->Free();
    source_ = nullptr;
    BoardTest::TearDown();
  }
  // The drag source is itself the data object, so the test can reach it by a plain static cast
  // without QueryInterface.
  IDataObject *Data() const { return static_cast<IDataObject *>(source_); }
  void MakeSource() { source_ = TDropClipSrc::Create(nullptr); }
  TDropClipSrc *source_ = nullptr;
};

// Checks which formats each combination of clip, plain switch and file switch offers, which cursor
// it picks, and that every offered brick is returned with its stored bytes.
TEST_F(BoardDragTest, OffersEachClipsFormatsAndRendersTheirBytes) {
  StartOwner(DragClips());
  MakeSource();
  ASSERT_NE(nullptr, source_);
  for (HCURSOR c : {source_->Cursor(TDropClipSrc::CursorPlainText), source_->Cursor(TDropClipSrc::CursorAsFile),
                    source_->Cursor(TDropClipSrc::CursorPlainTextAsFile)})
    EXPECT_NE(nullptr, c);
  const UINT fc = FileContentsFormat(), fgd = DescriptorFormat(), priv = Registered("QL drag private");
  // Each row gives a clip index, the plain and file switches, the formats expected in enumeration
  // order, and the expected cursor kind. An empty list means PrepareClip must fail.
  const struct {
    int clip;
    bool plain, files;
    std::vector<UINT> formats;
    int cursor;  // -1 none
  } cases[] = {
      {0, false, false, {CF_TEXT, CF_UNICODETEXT, CF_LOCALE, CF_OEMTEXT}, -1},
      {0, true, false, {CF_TEXT, CF_UNICODETEXT}, TDropClipSrc::CursorPlainText},
      {0, false, true, {CF_TEXT, CF_UNICODETEXT, CF_LOCALE, CF_OEMTEXT, fc, fgd}, TDropClipSrc::CursorAsFile},
      {0, true, true, {CF_TEXT, CF_UNICODETEXT, fc, fgd}, TDropClipSrc::CursorPlainTextAsFile},
      {1, false, false, {CF_ENHMETAFILE, CF_DIB, priv}, -1},
      {1, true, false, {}, TDropClipSrc::CursorPlainText},
      {1, true, true, {fc, fgd}, TDropClipSrc::CursorPlainTextAsFile},
      {2, false, false, {CF_TEXT}, -1},  // a brick without format is not offered
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("clip " + std::to_string(c.clip) + " plain " + std::to_string(c.plain) + " files " +
                 std::to_string(c.files));
    EXPECT_EQ(!c.formats.empty(), source_->PrepareClip(c.clip, c.plain, c.files));
    EXPECT_EQ(c.formats, Offered(Data()));
    // Without either switch no special cursor is chosen. Otherwise the chosen cursor must be the
    // very handle Cursor() returns for that kind.
    EXPECT_EQ(c.cursor < 0 ? nullptr : source_->Cursor(static_cast<TDropClipSrc::TCursorKind>(c.cursor)),
              source_->ChosenCursor());
    const TestClip &clip = owner_->clips[c.clip];
    for (const TestBrick &brick : clip.bricks) {
      if (std::find(c.formats.begin(), c.formats.end(), brick.format) == c.formats.end()) continue;
      SCOPED_TRACE("format " + std::to_string(brick.format));
      // Metafiles are handed over only as a metafile handle, while every other format is handed
      // over in global memory.
      const DWORD tymed = brick.format == CF_ENHMETAFILE ? TYMED_ENHMF : TYMED_HGLOBAL;
      FORMATETC f = Fmt(brick.format, tymed);
      EXPECT_EQ(S_OK, Data()->QueryGetData(&f));
      const TGot got = Get(Data(), f);
      ASSERT_EQ(S_OK, got.hr);
      EXPECT_EQ(tymed, got.tymed);
      // A global block can be larger than requested, so only its leading bytes are compared. A
      // metafile round-trip must match exactly.
      ASSERT_GE(got.bytes.size(), brick.data.size());
      EXPECT_TRUE(std::equal(brick.data.begin(), brick.data.end(), got.bytes.begin()));
      if (brick.format == CF_ENHMETAFILE) {
        EXPECT_EQ(brick.data.size(), got.bytes.size());
        // Only as a metafile handle.
        FORMATETC global = Fmt(CF_ENHMETAFILE, TYMED_HGLOBAL);
        EXPECT_EQ(E_FAIL, Data()->QueryGetData(&global));
        EXPECT_EQ(DV_E_FORMATETC, Get(Data(), global).hr);
      }
    }
    // A format the drag does not offer is not rendered, though the clip has it.
    if (c.plain && c.clip == 0) {
      FORMATETC locale = Fmt(CF_LOCALE, TYMED_HGLOBAL);
      EXPECT_EQ(E_FAIL, Data()->QueryGetData(&locale));
      EXPECT_EQ(DV_E_FORMATETC, Get(Data(), locale).hr);
    }
  }
}

// Checks the file group descriptor and the file contents that the source offers when dragging a
// clip as a file.
TEST_F(BoardDragTest, DescriptorNamesANewClipFileAndContentsAreTheSavedFile) {
  StartOwner(DragClips());
  MakeSource();
  ASSERT_TRUE(source_->PrepareClip(0, false, true));
  // Resetting the stored date makes the next file name the first one of today, so the expected
  // name can be computed beforehand with NextClipFileName.
  RegWriteInt(QLRootHKey, QLBoardsKey, "LastClipFilenameDate", true, 0);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string first = NextClipFileName(DayNumber(now.wYear, now.wMonth, now.wDay), 0, 0).Name;
  std::string names[2];
  for (std::string &name : names) {
    const TGot got = Get(Data(), Fmt(DescriptorFormat(), TYMED_HGLOBAL, 0));
    ASSERT_EQ(S_OK, got.hr);
    // 336 bytes is a 4-byte item count followed by one FILEDESCRIPTORA. The descriptor's flags sit
    // at offset 4, and its name starts at offset 76.
    ASSERT_EQ(336u, got.blockSize);
    uint32_t count = 0, flags = 1;
    std::memcpy(&count, got.bytes.data(), 4);
    std::memcpy(&flags, got.bytes.data() + 4, 4);
    EXPECT_EQ(1u, count);
    // Flags of 0 mark every optional descriptor field as unused, which is why the bytes from
    // offset 8 up to the name must all be zero.
    EXPECT_EQ(0u, flags);
    EXPECT_TRUE(std::all_of(got.bytes.begin() + 8, got.bytes.begin() + 76, [](uint8_t b) { return b == 0; }));
    name = reinterpret_cast<const char *>(got.bytes.data() + 76);
    EXPECT_TRUE(std::all_of(got.bytes.begin() + 76 + name.size(), got.bytes.end(), [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(first + ".qlsi", names[0]);
  // The name ends in a three-digit counter. The second request replaces "001" style digits with
  // "002" and moves the stored index to 2.
  EXPECT_EQ(first.substr(0, first.size() - 3) + "002.qlsi", names[1]) << "each request takes a new name";
  EXPECT_EQ(2, RegReadIntDef(QLRootHKey, QLBoardsKey, "LastClipFilenameIndex", 0));

  // File contents: the bytes the owner's save writes, through a temporary file left behind nowhere.
  const std::set<std::string> before = TempFiles();
  for (LONG index : {0L, -1L, 5L}) {  // the index is not looked at
    const TGot got = Get(Data(), Fmt(FileContentsFormat(), TYMED_HGLOBAL, index));
    ASSERT_EQ(S_OK, got.hr);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string own = std::string(temp) + "drag-own.qlsi";
    // Saving the same clip directly to a file gives the reference bytes that the dragged contents
    // must match.
    ASSERT_TRUE(SaveClip(0, own.c_str()));
    EXPECT_EQ(ReadFileBytes(own), std::string(got.bytes.begin(), got.bytes.end()));
    DeleteFileA(own.c_str());
    // Deleted as its handle closes, which the target does not wait for.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return TempFiles() == before; }, 5000));
  }
}

// When saving or reading the clip file fails, the source shows one error message box, returns a
// failure with no medium, and removes its temporary file.
TEST_F(BoardDragTest, FailedSaveOrUnreadableFileShowsItsMessageAndGivesNothing) {
  StartOwner(DragClips());
  MakeSource();
  ASSERT_TRUE(source_->PrepareClip(0, false, true));
  const std::set<std::string> before = TempFiles();
  const struct {
    bool failSave, drop;
    const char *message;
  } cases[] = {
      {true, false, DragSaveFailedText},
      {false, true, DragReadFailedText},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // These fake owner switches make the save fail, or make the saved file disappear before the
    // source can read it back.
    owner_->failSave = c.failSave;
    owner_->dropSavedFile = c.drop;
    // The watcher closes the message box with OK. Without it, GetData would block on the modal
    // box.
    testsupport::MessageBoxWatcher watcher(GetCurrentProcessId(), IDOK);
    const TGot got = Get(Data(), Fmt(FileContentsFormat(), TYMED_HGLOBAL, 0));
    EXPECT_TRUE(FAILED(got.hr));
    EXPECT_EQ(static_cast<DWORD>(TYMED_NULL), got.tymed);
    ASSERT_TRUE(watcher.WaitForCount(1));
    EXPECT_EQ(c.message, watcher.Texts()[0]);
    EXPECT_TRUE(watcher.Seen()[0].stop) << "error icon";
    owner_->failSave = owner_->dropSavedFile = false;
    EXPECT_EQ(TempFiles(), before);
  }
}

// The prepared clip must be rendered only while the owner still holds that same clip at that
// index. Otherwise every request fails before any save is tried.
TEST_F(BoardDragTest, AnotherClipOrNoOwnerRendersNothing) {
  StartOwner(DragClips());
  MakeSource();
  const std::vector<FORMATETC> asked = {Fmt(CF_ENHMETAFILE, TYMED_ENHMF), Fmt(CF_DIB, TYMED_HGLOBAL),
                                        Fmt(DescriptorFormat(), TYMED_HGLOBAL, 0),
                                        Fmt(FileContentsFormat(), TYMED_HGLOBAL, 0)};
  // Asks for each format of the prepared clip. Each must fail with the given result and no medium,
  // and no message box may appear, which shows no save was started.
  auto allFail = [&](HRESULT expected) {
    testsupport::MessageBoxWatcher watcher(GetCurrentProcessId(), IDOK);
    for (const FORMATETC &f : asked) {
      const TGot got = Get(Data(), f);
      EXPECT_EQ(expected, got.hr) << f.cfFormat;
      EXPECT_EQ(static_cast<DWORD>(TYMED_NULL), got.tymed);
    }
    Pump();
    EXPECT_EQ(0u, watcher.Count()) << "no save was tried";
  };
  // A clip pushed on top: index 1 now names the text clip.
  ASSERT_TRUE(source_->PrepareClip(1, false, true));
  // Pushing a clip on top moves the prepared metafile clip to index 2. The source must notice that
  // index 1 now holds another clip.
  owner_->clips.insert(owner_->clips.begin(), TextClip("pushed"));
  {
    SCOPED_TRACE("pushed");
    allFail(DV_E_FORMATETC);
  }
  // The clip deleted: index 1 names the clip after it.
  owner_->clips.erase(owner_->clips.begin());
  ASSERT_TRUE(source_->PrepareClip(1, false, true));
  owner_->clips.erase(owner_->clips.begin() + 1);
  {
    SCOPED_TRACE("deleted");
    allFail(DV_E_FORMATETC);
  }
  // Metafile bytes that are none, a brick of 0 bytes and one above 8 MiB: failures, no zeros.
  owner_->clips = DragClips();
  ASSERT_TRUE(source_->PrepareClip(3, false, false));
  // Bytes that do not parse as a metafile give E_FAIL and not an empty metafile.
  EXPECT_EQ(E_FAIL, Get(Data(), Fmt(CF_ENHMETAFILE, TYMED_ENHMF)).hr);
  ASSERT_TRUE(source_->PrepareClip(4, false, false));
  // A brick of zero bytes and a brick over the size limit both give E_FAIL and not a block of
  // zeros.
  EXPECT_EQ(E_FAIL, Get(Data(), Fmt(CF_TEXT, TYMED_HGLOBAL)).hr);
  EXPECT_EQ(E_FAIL, Get(Data(), Fmt(CF_DIB, TYMED_HGLOBAL)).hr);
  // The owner gone.
  ASSERT_TRUE(source_->PrepareClip(1, false, true));
  // Destroying the owner makes every later request fail the same way as with a changed clip.
  owner_.reset();
  {
    SCOPED_TRACE("owner gone");
    allFail(DV_E_FORMATETC);
  }
  // Without a clip info record no drag is prepared.
  EXPECT_FALSE(source_->PrepareClip(0, false, true));
  EXPECT_EQ(0, source_->FormatCount());
}

// Uses a helper owner process with 3 clips and a 200000-byte brick. After it is told to hang for
// 20 seconds, requests must fail instead of waiting, and a new PrepareClip must fail too.
TEST_F(BoardDragTest, HungOwnerGivesFailuresNotBytes) {
  testsupport::TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start("--clips 3 --big 200000"));
  MakeSource();
  ASSERT_TRUE(source_->PrepareClip(1, false, true));
  // One successful read first shows that the helper works before it is made to hang.
  ASSERT_TRUE(SUCCEEDED(Get(Data(), Fmt(CF_DIB, TYMED_HGLOBAL)).hr));
  owner.Post(testsupport::TestOwnerHang, 20000);
  testsupport::MessageBoxWatcher watcher(GetCurrentProcessId(), IDOK);
  for (const FORMATETC &f : {Fmt(CF_DIB, TYMED_HGLOBAL), Fmt(FileContentsFormat(), TYMED_HGLOBAL, 0)}) {
    const TGot got = Get(Data(), f);
    EXPECT_TRUE(FAILED(got.hr)) << f.cfFormat;
    EXPECT_TRUE(got.bytes.empty());
  }
  EXPECT_FALSE(source_->PrepareClip(1, false, false));
  owner.Kill();
}

// Steps the format enumerator through its contract and checks that it and the data object keep
// working after the source's own reference is dropped.
TEST_F(BoardDragTest, EnumeratorSteps) {
  StartOwner(DragClips());
  // The server's live object count before the source exists. It must return to this value once
  // every interface is released.
  const LONG objects = qfserver::ObjectCount();
  MakeSource();
  ASSERT_TRUE(source_->PrepareClip(1, false, false));  // three formats
  TComPtr<IEnumFORMATETC> e;
  ASSERT_EQ(S_OK, Data()->EnumFormatEtc(DATADIR_GET, e.Put()));
  FORMATETC got[10] = {};
  ULONG fetched = 99;
  // Asking for more items than remain returns S_FALSE and the number actually fetched. Skipping
  // past the end does the same.
  EXPECT_EQ(S_FALSE, e->Next(10, got, &fetched));
  EXPECT_EQ(3u, fetched);
  EXPECT_EQ(CF_ENHMETAFILE, got[0].cfFormat);
  EXPECT_EQ(static_cast<DWORD>(TYMED_ENHMF), got[0].tymed);
  EXPECT_EQ(static_cast<DWORD>(TYMED_HGLOBAL), got[1].tymed);
  EXPECT_EQ(-1, got[1].lindex);
  EXPECT_EQ(static_cast<DWORD>(DVASPECT_CONTENT), got[1].dwAspect);
  EXPECT_EQ(S_OK, e->Reset());
  EXPECT_EQ(S_FALSE, e->Skip(5));
  EXPECT_EQ(S_FALSE, e->Next(1, got, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(S_OK, e->Reset());
  EXPECT_EQ(S_OK, e->Skip(1));
  TComPtr<IEnumFORMATETC> clone;
  ASSERT_EQ(S_OK, e->Clone(clone.Put()));
  EXPECT_EQ(S_OK, clone->Next(2, got, &fetched));
  EXPECT_EQ(CF_DIB, got[0].cfFormat);
  EXPECT_EQ(S_OK, e->Next(1, got, nullptr));  // the original keeps its own position
  EXPECT_EQ(CF_DIB, got[0].cfFormat);
  // COM only allows a null fetched pointer when one item is requested, so asking for two without
  // it must be refused.
  EXPECT_EQ(E_INVALIDARG, e->Next(2, got, nullptr));
  EXPECT_EQ(E_POINTER, e->Next(1, nullptr, &fetched));
  EXPECT_EQ(E_POINTER, e->Clone(nullptr));

  // The form goes (its reference dropped); the enumerator and the data object stay usable.
  TComPtr<IDataObject> held = TComPtr<IDataObject>::Share(Data());
  source_->Free();
  source_ = nullptr;
  EXPECT_EQ(S_OK, e->Reset());
  EXPECT_EQ(S_FALSE, e->Next(10, got, &fetched));
  EXPECT_EQ(3u, fetched);
  EXPECT_EQ(CF_ENHMETAFILE, got[0].cfFormat);
  held.Reset();
  // The clone had already fetched two items and then one more, so it is at the end and returns
  // nothing.
  EXPECT_EQ(S_FALSE, clone->Next(10, got, &fetched));
  EXPECT_EQ(0u, fetched);
  e.Reset();
  clone.Reset();
  EXPECT_EQ(objects, qfserver::ObjectCount()) << "the last release frees the object";
}

// A plain drag source with a format of its own, for the rules of the base class.
class TTestSource final : public TDropSource {
 public:
  // Created without an owner window. Its only format returns the source's last effect as 4 bytes,
  // so a clipboard transfer can be checked.
  TTestSource() : TDropSource(nullptr) {}
  bool copyAllowed = false;
  HRESULT DoGetData(const FORMATETC &format, STGMEDIUM &medium) override {
    // Accepts only this one registered format, and only in global memory. Every other request gets
    // DV_E_FORMATETC.
    if (format.cfFormat != qfserver::ClipboardFormat(3) || !(format.tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    const DWORD effect = LastEffect();
    std::memcpy(GlobalLock(medium.hGlobal), &effect, 4);
    GlobalUnlock(medium.hGlobal);
    return S_OK;
  }
  // Controls whether CopyToClipboard and CutToClipboard may do anything at all.
  bool CanCopyToClipboard() override { return copyAllowed; }
  using TDropSource::ClearFormats;

 private:
  // The destructor is private, so instances must be released through Free and not deleted.
  ~TTestSource() override = default;
};

// Covers the IDataObject argument checks and unsupported methods, the IDropSource answers, and the
// base TDropSource rules for formats, images and the clipboard.
TEST_F(BoardDragTest, DataObjectAndDropSourceRules) {
  StartOwner(DragClips());
  MakeSource();
  ASSERT_TRUE(source_->PrepareClip(0, false, false));
  IDataObject *data = Data();
  FORMATETC text = Fmt(CF_TEXT, TYMED_HGLOBAL);
  STGMEDIUM medium{};
  EXPECT_EQ(E_INVALIDARG, data->GetData(nullptr, &medium));
  EXPECT_EQ(E_INVALIDARG, data->GetData(&text, nullptr));
  EXPECT_EQ(E_INVALIDARG, data->QueryGetData(nullptr));
  EXPECT_EQ(DV_E_FORMATETC, Get(data, Fmt(CF_DIB, TYMED_HGLOBAL)).hr) << "unknown format";
  EXPECT_EQ(DV_E_FORMATETC, Get(data, Fmt(CF_TEXT, TYMED_HGLOBAL, -1, DVASPECT_ICON)).hr) << "aspect";
  EXPECT_EQ(DV_E_FORMATETC, Get(data, Fmt(CF_TEXT, TYMED_ISTREAM)).hr) << "medium";
  EXPECT_EQ(DV_E_FORMATETC, Get(data, Fmt(FileContentsFormat(), TYMED_HGLOBAL, 0)).hr) << "not offered";
  FORMATETC icon = Fmt(CF_TEXT, TYMED_HGLOBAL, -1, DVASPECT_ICON);
  // QueryGetData reports a wrong aspect as E_FAIL, while GetData reports the same request as
  // DV_E_FORMATETC.
  EXPECT_EQ(E_FAIL, data->QueryGetData(&icon));
  EXPECT_EQ(S_OK, data->QueryGetData(&text));
  EXPECT_EQ(E_NOTIMPL, data->GetDataHere(&text, &medium));
  EXPECT_EQ(E_NOTIMPL, data->SetData(&text, &medium, FALSE));
  // Filled with garbage values so the test can show the output is left untouched when the same
  // FORMATETC is reported as canonical.
  FORMATETC out = Fmt(77, 77);
  EXPECT_EQ(DATA_S_SAMEFORMATETC, data->GetCanonicalFormatEtc(&text, &out));
  EXPECT_EQ(77, out.cfFormat) << "untouched";
  // Pointers are preset to a non-null value to check that failing calls clear them to null.
  IEnumFORMATETC *e = reinterpret_cast<IEnumFORMATETC *>(1);
  EXPECT_EQ(E_NOTIMPL, data->EnumFormatEtc(DATADIR_SET, &e));
  EXPECT_EQ(E_INVALIDARG, data->EnumFormatEtc(3, &e));
  EXPECT_EQ(nullptr, e);
  EXPECT_EQ(E_POINTER, data->EnumFormatEtc(DATADIR_GET, nullptr));
  DWORD connection = 0;
  EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, data->DAdvise(&text, 0, nullptr, &connection));
  EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, data->DUnadvise(1));
  IEnumSTATDATA *advise = reinterpret_cast<IEnumSTATDATA *>(1);
  EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, data->EnumDAdvise(&advise));
  EXPECT_EQ(nullptr, advise);
  TComPtr<IDropSource> drop;
  EXPECT_EQ(S_OK, data->QueryInterface(IID_IDropSource, reinterpret_cast<void **>(drop.Put())));
  TComPtr<IUnknown> unknown;
  EXPECT_EQ(S_OK, drop->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(unknown.Put())));
  EXPECT_EQ(E_NOINTERFACE, data->QueryInterface(IID_IDropTarget, reinterpret_cast<void **>(unknown.Put())));

  // The drop source's answers; the cursor handler sets the chosen cursor over a copy target only.
  ASSERT_TRUE(source_->PrepareClip(0, false, true));
  // With a copy effect, the source sets its as-file cursor itself and returns S_OK. Other effects
  // fall back to the default cursors.
  EXPECT_EQ(S_OK, drop->GiveFeedback(DROPEFFECT_COPY));
  EXPECT_EQ(source_->Cursor(TDropClipSrc::CursorAsFile), GetCursor());
  EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, drop->GiveFeedback(DROPEFFECT_MOVE));
  EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, drop->GiveFeedback(DROPEFFECT_NONE));
  // Each row sets the allowed drag types and the last effect seen through GiveFeedback, then asks
  // whether to continue. Escape cancels. A held mouse button keeps dragging. Releasing the buttons
  // drops only when the last effect is one of the allowed types, and otherwise cancels.
  const struct {
    BOOL escape;
    DWORD keys;
    DWORD lastEffect;
    TDragTypes types;
    HRESULT expected;
  } rules[] = {
      {TRUE, MK_LBUTTON, DROPEFFECT_COPY, DragTypeBit(dtCopy), DRAGDROP_S_CANCEL},
      {FALSE, MK_LBUTTON, DROPEFFECT_NONE, DragTypeBit(dtCopy), S_OK},
      {FALSE, MK_RBUTTON, DROPEFFECT_NONE, DragTypeBit(dtCopy), S_OK},
      {FALSE, 0, DROPEFFECT_COPY, DragTypeBit(dtCopy), DRAGDROP_S_DROP},
      {FALSE, MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, DragTypeBit(dtCopy), DRAGDROP_S_DROP},
      {FALSE, 0, DROPEFFECT_MOVE, DragTypeBit(dtCopy), DRAGDROP_S_CANCEL},
      {FALSE, 0, DROPEFFECT_MOVE, DragTypeBit(dtMove), DRAGDROP_S_DROP},
      {FALSE, 0, DROPEFFECT_LINK, DragTypeBit(dtCopy) | DragTypeBit(dtLink), DRAGDROP_S_DROP},
      {FALSE, 0, DROPEFFECT_NONE, DragTypeBit(dtCopy), DRAGDROP_S_CANCEL},
  };
  for (const auto &r : rules) {
    source_->Dragtypes = r.types;
    drop->GiveFeedback(r.lastEffect);
    EXPECT_EQ(r.expected, drop->QueryContinueDrag(r.escape, r.keys)) << r.escape << " " << r.keys << " " << r.lastEffect;
  }
  source_->Dragtypes = DragTypeBit(dtCopy);
  std::vector<TDragType> dropped;
  // OnDrop can veto a drop by clearing continueDrop. The recorded list shows that it is called
  // only when the effect was an allowed type.
  source_->OnDrop = [&](TDropSource *, TDragType type, bool &continueDrop) {
    dropped.push_back(type);
    continueDrop = false;
  };
  drop->GiveFeedback(DROPEFFECT_COPY);
  EXPECT_EQ(DRAGDROP_S_CANCEL, drop->QueryContinueDrag(FALSE, 0)) << "OnDrop said no";
  drop->GiveFeedback(DROPEFFECT_MOVE);
  EXPECT_EQ(DRAGDROP_S_CANCEL, drop->QueryContinueDrag(FALSE, 0));
  EXPECT_EQ(std::vector<TDragType>{dtCopy}, dropped) << "asked only for an allowed type";
  // Setting useDefault in OnFeedback hands the cursor choice back to the system even for a copy
  // effect.
  source_->OnFeedback = [](TDropSource *, DWORD, bool &useDefault) { useDefault = true; };
  EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, drop->GiveFeedback(DROPEFFECT_COPY));
  drop.Reset();
  unknown.Reset();

  // The base class: formats up to 128, the image setters, the clipboard transfers.
  TTestSource *plain = new TTestSource;
  // 130 formats are added, but only the first 128 are kept. Index 127 is the last one that was
  // accepted.
  for (int i = 0; i < 130; ++i) plain->AddFormat(static_cast<CLIPFORMAT>(0xC000 + i), nullptr, 1, -1, 1);
  EXPECT_EQ(128, plain->FormatCount());
  EXPECT_EQ(0xC000 + 127, plain->Format(127).cfFormat);
  plain->ClearFormats();
  // Defaults of a fresh source: hot spot at 16,16 and copy as the only allowed drag type.
  EXPECT_EQ(16, plain->ImageHotSpotX);
  EXPECT_EQ(16, plain->ImageHotSpotY);
  EXPECT_EQ(DragTypeBit(dtCopy), plain->Dragtypes);
  EXPECT_FALSE(plain->ShowImage());
  plain->SetShowImage(true);
  EXPECT_FALSE(plain->ShowImage()) << "no images";
  // A 32×16 strip added to a 16×16 list becomes two images, with indexes 0 and 1.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 2, 0);
  HBITMAP strip = CreateBitmap(32, 16, 1, 32, nullptr);
  ImageList_Add(images, strip, nullptr);
  DeleteObject(strip);
  ASSERT_EQ(2, ImageList_GetImageCount(images));
  plain->SetImages(images);
  EXPECT_TRUE(plain->ShowImage());
  plain->SetImageIndex(1);
  EXPECT_EQ(1, plain->ImageIndex());
  // Index 2 is past the last image, so it is ignored. A negative index resets the index to 0 and
  // also turns the image off.
  plain->SetImageIndex(2);
  EXPECT_EQ(1, plain->ImageIndex()) << "past the images: ignored";
  plain->SetImageIndex(-1);
  EXPECT_EQ(0, plain->ImageIndex());
  EXPECT_FALSE(plain->ShowImage());
  plain->SetShowImage(true);
  // While loading, the setter only stores the value without checking it, so even -5 is kept.
  plain->SetLoading(true);
  plain->SetImageIndex(-5);
  EXPECT_EQ(-5, plain->ImageIndex()) << "while loading only stored";
  plain->SetLoading(false);
  // Told that its image list is gone, the source drops the list, resets the index to 0 and stops
  // showing an image.
  plain->ImageListRemoved(images);
  EXPECT_EQ(nullptr, plain->Images());
  EXPECT_EQ(0, plain->ImageIndex());
  EXPECT_FALSE(plain->ShowImage());
  ImageList_Destroy(images);

  // Another program may hold the clipboard open, so the test retries opening it for up to five
  // seconds before it empties the clipboard.
  ASSERT_TRUE(testsupport::WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 5000));
  EmptyClipboard();
  CloseClipboard();
  const UINT preferred = Registered("Preferred DropEffect");
  EXPECT_FALSE(plain->CopyToClipboard());
  EXPECT_FALSE(plain->CutToClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(preferred)) << "nothing while copying is not allowed";
  plain->copyAllowed = true;
  // A copy must store DROPEFFECT_COPY and a cut must store DROPEFFECT_MOVE, both as LastEffect and
  // as the "Preferred DropEffect" value on the clipboard.
  for (auto [cut, effect] : {std::pair{false, DWORD{DROPEFFECT_COPY}}, std::pair{true, DWORD{DROPEFFECT_MOVE}}}) {
    EXPECT_TRUE(cut ? plain->CutToClipboard() : plain->CopyToClipboard());
    EXPECT_EQ(effect, plain->LastEffect());
    ASSERT_TRUE(testsupport::WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 5000));
    HANDLE h = GetClipboardData(preferred);
    DWORD value = 0;
    if (h) std::memcpy(&value, GlobalLock(h), 4);
    if (h) GlobalUnlock(h);
    CloseClipboard();
    EXPECT_EQ(effect, value);
  }
  plain->Free();
}

// Builds a CF_HDROP block: a DROPFILES header whose pFiles points just past itself, then each name
// ended by one null character (two bytes when wide), then one more null for the end of the list.
// For example, narrow {"a"} gives the header followed by 'a', 0, 0.
std::string DropBlock(bool wide, const std::vector<std::string> &names, bool terminate = true) {
  DROPFILES head{};
  head.pFiles = sizeof head;
  head.fWide = wide;
  std::string block(reinterpret_cast<const char *>(&head), sizeof head);
  for (const std::string &name : names) {
    for (char c : name) {
      block += c;
      if (wide) block += '\0';
    }
    block += std::string(wide ? 2 : 1, '\0');
  }
  if (terminate) block += std::string(wide ? 2 : 1, '\0');
  return block;
}

// Checks that FileNamesOfDrop reads narrow and wide name lists and never trusts offsets or
// terminators that lie outside the given size.
TEST(BoardDropNames, ReadWithinTheBlock) {
  const std::vector<std::string> two = {"C:\\a.qlsi", "D:\\dir\\b c.qlsi"};
  EXPECT_EQ(two, FileNamesOfDrop(DropBlock(false, two).data(), DropBlock(false, two).size()));
  EXPECT_EQ(two, FileNamesOfDrop(DropBlock(true, two).data(), DropBlock(true, two).size()));
  const std::string longName(300, 'x');
  EXPECT_EQ(std::vector<std::string>{longName},
            FileNamesOfDrop(DropBlock(false, {longName}).data(), DropBlock(false, {longName}).size()));
  // A list without its final terminator keeps its whole names; a name cut by the block's end goes.
  for (bool wide : {false, true}) {
    std::string cut = DropBlock(wide, two, false);
    EXPECT_EQ(two, FileNamesOfDrop(cut.data(), cut.size())) << wide;
    // Removing 2 narrow or 4 wide bytes removes the last name's terminator and its last character.
    // Only the first, complete name may remain.
    cut.resize(cut.size() - (wide ? 4 : 2));
    EXPECT_EQ(std::vector<std::string>{two[0]}, FileNamesOfDrop(cut.data(), cut.size())) << wide;
  }
  // Offsets outside the block, blocks too short, nothing at all.
  std::string outside = DropBlock(false, two);
  reinterpret_cast<DROPFILES *>(outside.data())->pFiles = static_cast<DWORD>(outside.size());
  EXPECT_TRUE(FileNamesOfDrop(outside.data(), outside.size()).empty());
  reinterpret_cast<DROPFILES *>(outside.data())->pFiles = 0xFFFFFFF0u;
  EXPECT_TRUE(FileNamesOfDrop(outside.data(), outside.size()).empty());
  // An offset inside the header, one at the block's end and one far beyond it must all give no
  // names. So must a size smaller than the header, and a null block.
  reinterpret_cast<DROPFILES *>(outside.data())->pFiles = 4;  // inside the head
  EXPECT_TRUE(FileNamesOfDrop(outside.data(), outside.size()).empty());
  EXPECT_TRUE(FileNamesOfDrop(outside.data(), 10).empty());
  EXPECT_TRUE(FileNamesOfDrop(nullptr, 100).empty());
  const std::string empty = DropBlock(false, {});
  EXPECT_TRUE(FileNamesOfDrop(empty.data(), empty.size()).empty());
  // At the block's very end, guarded: nothing is read past it.
  const std::string edge = DropBlock(true, two);
  // Cutting three bytes from the wide block removes the final terminator and half of the second
  // name's terminator. The second name then has no end inside the block and must be skipped.
  GuardedBytes guarded(edge.substr(0, edge.size() - 3));
  EXPECT_EQ(std::vector<std::string>{two[0]}, FileNamesOfDrop(guarded.Get(), edge.size() - 3));
}

// A data object of files, as another program drags them.
class TFilesData final : public IDataObject {
 public:
  explicit TFilesData(std::string block, bool offer = true) : block_(std::move(block)), offer_(offer) {}
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Offers only CF_HDROP, and only when offer is set. Each call copies the block into a new
  // movable global block that the caller must release.
  STDMETHODIMP GetData(FORMATETC *f, STGMEDIUM *m) override {
    if (!offer_ || f->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->pUnkForRelease = nullptr;
    m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, block_.size());
    std::memcpy(GlobalLock(m->hGlobal), block_.data(), block_.size());
    GlobalUnlock(m->hGlobal);
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC *f) override { return offer_ && f->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
  STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }

 private:
  std::string block_;
  bool offer_;
};

// Checks that the board's list accepts only dropped files with a copy effect, and that the dropped
// file is loaded later from a posted message rather than inside Drop.
TEST_F(BoardDragTest, ListTakesFilesOnlyAndLoadsThemAfterTheDrop) {
  StartOwner(TextClips(2));
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  // The list is registered as the form's drop target.
  ASSERT_NE(nullptr, b->DropTarget());
  TComPtr<IDropTarget> target = TComPtr<IDropTarget>::Share(b->DropTarget());
  // Registering the list a second time must fail, which shows the form has already registered it.
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(b->TheList(), target.Get()));
  MakeSource();
  ASSERT_TRUE(source_->PrepareClip(0, false, true));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + "dropped clip.qlsi";
  std::ofstream(file, std::ios::binary) << "dropped";
  TFilesData files(DropBlock(false, {file}));
  TFilesData noFiles("", false);
  const POINTL at{10, 10};
  // Preset to a non-zero effect so the null-data Drop can be seen to reset it to DROPEFFECT_NONE.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(E_INVALIDARG, target->DragEnter(&files, 0, at, nullptr));
  EXPECT_EQ(E_INVALIDARG, target->DragOver(0, at, nullptr));
  EXPECT_EQ(E_INVALIDARG, target->Drop(&files, 0, at, nullptr));
  EXPECT_EQ(E_INVALIDARG, target->Drop(nullptr, 0, at, &effect));
  EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
  const struct {
    IDataObject *data;
    DWORD offered, expected;
  } enters[] = {
      {&files, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
      {&files, DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {&noFiles, DROPEFFECT_COPY, DROPEFFECT_NONE},
      {Data(), DROPEFFECT_COPY, DROPEFFECT_NONE},  // our own clips, as files too
      {nullptr, DROPEFFECT_COPY, DROPEFFECT_NONE},
  };
  for (const auto &e : enters) {
    effect = e.offered;
    EXPECT_EQ(S_OK, target->DragEnter(e.data, 0, at, &effect));
    EXPECT_EQ(e.expected, effect);
    effect = e.offered;
    EXPECT_EQ(S_OK, target->DragOver(0, at, &effect));
    EXPECT_EQ(e.expected, effect);
    EXPECT_EQ(S_OK, target->DragLeave());
  }
  // Drop only takes the names; the load comes with the posted message, in order.
  const size_t before = owner_->clips.size();
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, target->Drop(&noFiles, 0, at, &effect));
  EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, target->Drop(&files, 0, at, &effect));
  EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
  EXPECT_EQ(before, owner_->clips.size()) << "nothing loaded inside Drop";
  // The load happens after Drop has returned, once the posted message is handled. It adds one clip
  // from the dropped file, whose text then shows in the list's first cell.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner_->clips.size() == before + 1; }, 5000));
  EXPECT_EQ(file, owner_->lastTargetPath);
  EXPECT_EQ("dropped", CellText(0, 0));
  target.Reset();
  DeleteFileA(file.c_str());
}

// The three cursors: our own 32-pixel pictures, told apart, drawn into a window for a look.
TDropClipSrc *g_shown = nullptr;
constexpr TDropClipSrc::TCursorKind CursorKindsShown[] = {
    TDropClipSrc::CursorPlainText, TDropClipSrc::CursorAsFile, TDropClipSrc::CursorPlainTextAsFile};

// Paints each cursor at 32 and at 64 pixels on a light gray background, at columns 120 pixels
// apart, so all three can be compared side by side.
LRESULT CALLBACK CursorsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT && g_shown) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    for (int i = 0; i < 3; ++i) {
      DrawIconEx(dc, 10 + i * 120, 10, g_shown->Cursor(CursorKindsShown[i]), 32, 32, 0, nullptr, DI_NORMAL);
      DrawIconEx(dc, 50 + i * 120, 10, g_shown->Cursor(CursorKindsShown[i]), 64, 64, 0, nullptr, DI_NORMAL);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Checks that each cursor is a real cursor with its hot spot at x = 1 and a 32-pixel mask, that
// its drawn picture shows on the background, and that the three pictures differ.
TEST_F(BoardDragTest, CursorsDrawnIntoAWindow) {
  MakeSource();
  g_shown = source_;
  WNDCLASSA wc{};
  wc.lpfnWndProc = CursorsProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QLDragCursorsShown";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "Drag cursors", WS_POPUP | WS_VISIBLE | WS_BORDER,
                                100, 100, 3 * 120 + 20, 90, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  UpdateWindow(window);
  Pump();
  std::vector<std::vector<COLORREF>> pictures;
  HDC dc = GetDC(window);
  for (int i = 0; i < 3; ++i) {
    ICONINFO info{};
    // GetIconInfo creates copies of the mask and colour bitmaps, which the test must delete.
    ASSERT_TRUE(GetIconInfo(source_->Cursor(CursorKindsShown[i]), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(1u, info.xHotspot);
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(32, mask.bmWidth);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) pixels.push_back(GetPixel(dc, 10 + i * 120 + x, 10 + y));
    // The arrow's outline at the top left, and a picture below it.
    EXPECT_LT(GetRValue(pixels[4 * 32 + 1]) + GetGValue(pixels[4 * 32 + 1]) + GetBValue(pixels[4 * 32 + 1]), 300);
    // LTGRAY_BRUSH paints RGB(192,192,192). More than 150 pixels that differ from it show that a
    // real picture was drawn.
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](COLORREF c) { return c != RGB(192, 192, 192); }), 150);
    pictures.push_back(pixels);
  }
  ReleaseDC(window, dc);
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
  // Saves a screenshot of the window under this name, so the three cursors can be looked at.
  RequestShot("drag-cursors");
  DestroyWindow(window);
  g_shown = nullptr;
}

}  // namespace
}  // namespace foldertest
