// The root folder, its enumerator and icon extractor, and the board folder, in this process.
#include <cstring>

#include "folder/QFBoardIds.h"
#include "folder/QFBoards.h"
#include "folder/QFServer.h"
#include "folder/QF_Root.h"
#include "tests/unit/folder/FolderFixture.h"

namespace foldertest {
namespace {

TComPtr<IEnumIDList> Enumerate(IShellFolder *root, SHCONTF flags) {
  TComPtr<IEnumIDList> items;
  EXPECT_EQ(S_OK, root->EnumObjects(nullptr, flags, items.Put()));
  return items;
}

// Without SHCONTF_FOLDERS in the flags the root lists nothing: the first Next already ends the
// enumeration and clears both of its outputs.
TEST_F(FolderTest, EnumerationWithoutFoldersFlagYieldsNothing) {
  auto items = Enumerate(root_.Get(), SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
  // The item starts at a non-null sentinel and the count at 7, so the checks below show that Next
  // overwrote both rather than leaving them as they were.
  LPITEMIDLIST id = reinterpret_cast<LPITEMIDLIST>(1);
  ULONG fetched = 7;
  EXPECT_EQ(S_FALSE, items->Next(1, &id, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(nullptr, id);
}

// Next hands out exactly one board per call, in table order, whether one slot or ten are offered.
// After BoardCount calls the enumerator reports S_FALSE.
TEST_F(FolderTest, EnumerationHandsOutOneBoardPerCallWhateverTheCount) {
  struct {
    ULONG wanted;
  } cases[] = {{1}, {10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wanted);
    auto items = Enumerate(root_.Get(), SHCONTF_FOLDERS);
    for (int board = 0; board < BoardCount; ++board) {
      LPITEMIDLIST ids[10];
      // Every slot is set to the 0x55 sentinel, so the checks can tell slots inside the count
      // wanted (set to null) from slots past it (left as they were).
      for (auto &id : ids) id = reinterpret_cast<LPITEMIDLIST>(0x55);
      ULONG fetched = 0;
      ASSERT_EQ(S_OK, items->Next(c.wanted, ids, &fetched));
      EXPECT_EQ(1u, fetched);
      ASSERT_NE(nullptr, ids[0]);
      // The item's bytes hold the board name two bytes in: past the USHORT size field that starts
      // every SHITEMID.
      EXPECT_EQ(board, LookupBoard(ids[0]));
      EXPECT_STREQ(Boards[board].Name, reinterpret_cast<const char *>(ids[0]) + 2);
      // The rest of the array reads as empty, not as what was there before.
      for (ULONG i = 1; i < c.wanted; ++i) EXPECT_EQ(nullptr, ids[i]) << i;
      // Past the count wanted nothing is written.
      if (c.wanted == 1) {
        EXPECT_EQ(reinterpret_cast<LPITEMIDLIST>(0x55), ids[1]);
      }
      // Each handed-out item belongs to the test and is freed before the next call.
      FreeItemId(ids[0]);
    }
    // Once every board has been handed out, the enumerator reports S_FALSE and a fetched count of
    // 0.
    LPITEMIDLIST last = nullptr;
    ULONG fetched = 5;
    EXPECT_EQ(S_FALSE, items->Next(1, &last, &fetched));
    EXPECT_EQ(0u, fetched);
  }
}

// Next's argument rules: a count of 0 is S_FALSE with nothing fetched, a null array is
// E_INVALIDARG, and more than one item needs a place for the fetched count.
TEST_F(FolderTest, EnumerationArgumentChecks) {
  auto items = Enumerate(root_.Get(), SHCONTF_FOLDERS);
  ULONG fetched = 9;
  EXPECT_EQ(S_FALSE, items->Next(0, nullptr, &fetched));  // count 0
  EXPECT_EQ(0u, fetched);
  // A nonzero count with no array to write into is refused, not treated like a count of 0.
  EXPECT_EQ(E_INVALIDARG, items->Next(1, nullptr, &fetched));
  LPITEMIDLIST ids[2] = {};
  EXPECT_EQ(E_INVALIDARG, items->Next(2, ids, nullptr));  // the caller could not know how many
  // One item without a fetched count is fine, and the refused calls took nothing.
  ASSERT_EQ(S_OK, items->Next(1, ids, nullptr));
  // The three calls before this one took no board, so board 0 still comes first.
  EXPECT_EQ(0, LookupBoard(ids[0]));
  FreeItemId(ids[0]);
}

// Skip, Reset and Clone are refused quietly: no dialog window is left behind, and Clone clears its
// out pointer.
TEST_F(FolderTest, SkipResetCloneAreNotImplementedWithoutABox) {
  auto items = Enumerate(root_.Get(), SHCONTF_FOLDERS);
  EXPECT_EQ(E_NOTIMPL, items->Skip(1));
  EXPECT_EQ(E_NOTIMPL, items->Reset());
  IEnumIDList *clone = reinterpret_cast<IEnumIDList *>(1);
  EXPECT_EQ(E_NOTIMPL, items->Clone(&clone));
  EXPECT_EQ(nullptr, clone);
  // A message box would have left a window of this thread behind.
  EXPECT_EQ(nullptr, FindWindowA("#32770", nullptr));
}

// Makes every allocation of the shell allocator fail while registered.
class FailingSpy final : public IMallocSpy {
 public:
  // The spy answers only IUnknown and IMallocSpy, and clears the out pointer for anything else.
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMallocSpy)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the spy lives on the test's stack: no Release may ever free it,
  // and the numbers returned are not real counts.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Each allocation is asked for zero bytes, which makes it fail while the spy is registered.
  STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T) override { return 0; }
  STDMETHODIMP_(void *) PostAlloc(void *actual) override { return actual; }
  STDMETHODIMP_(void *) PreFree(void *request, BOOL) override { return request; }
  STDMETHODIMP_(void) PostFree(BOOL) override {}
  // Reallocation passes the request and size through unchanged, so only fresh allocations fail.
  STDMETHODIMP_(SIZE_T) PreRealloc(void *request, SIZE_T size, void **newRequest, BOOL) override {
    *newRequest = request;
    return size;
  }
  STDMETHODIMP_(void *) PostRealloc(void *actual, BOOL) override { return actual; }
  STDMETHODIMP_(void *) PreGetSize(void *request, BOOL) override { return request; }
  STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T actual, BOOL) override { return actual; }
  STDMETHODIMP_(void *) PreDidAlloc(void *request, BOOL) override { return request; }
  STDMETHODIMP_(int) PostDidAlloc(void *, BOOL, int actual) override { return actual; }
  STDMETHODIMP_(void) PreHeapMinimize() override {}
  STDMETHODIMP_(void) PostHeapMinimize() override {}
};

// A Next whose allocation fails gives E_OUTOFMEMORY, sets every slot to null and the count to 0,
// and does not advance the enumerator.
TEST_F(FolderTest, FailingAllocatorGivesOutOfMemoryWithNothingFetched) {
  auto items = Enumerate(root_.Get(), SHCONTF_FOLDERS);
  FailingSpy spy;
  ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
  // Each slot starts non-null, so the loop below shows that every one of them was cleared, not
  // just the first.
  LPITEMIDLIST ids[3] = {reinterpret_cast<LPITEMIDLIST>(1), reinterpret_cast<LPITEMIDLIST>(1),
                         reinterpret_cast<LPITEMIDLIST>(1)};
  ULONG fetched = 9;
  const HRESULT hr = items->Next(3, ids, &fetched);
  // The spy is revoked right after the failing call, so the retry below uses the real allocator.
  CoRevokeMallocSpy();
  EXPECT_EQ(E_OUTOFMEMORY, hr);
  EXPECT_EQ(0u, fetched);
  for (LPITEMIDLIST id : ids) EXPECT_EQ(nullptr, id);
  // The board was not used up: the next call, with memory, hands it out.
  ASSERT_EQ(S_OK, items->Next(1, ids, &fetched));
  EXPECT_EQ(0, LookupBoard(ids[0]));
  FreeItemId(ids[0]);
}

// Every naming flag, alone or combined, gives the board's caption from the table, not its internal
// name.
TEST_F(FolderTest, NamesUnderEveryFlagAreTheCaptionInAnsi) {
  const SHGDNF flags[] = {SHGDN_NORMAL, SHGDN_INFOLDER, SHGDN_FOREDITING, SHGDN_FORADDRESSBAR,
                          SHGDN_FORPARSING, SHGDN_INFOLDER | SHGDN_FORPARSING};
  for (int board = 0; board < BoardCount; ++board) {
    const std::string item = BoardItemBytes(Boards[board].Name);
    for (SHGDNF f : flags)
      EXPECT_EQ(Boards[board].Caption, NameOf(root_.Get(), reinterpret_cast<LPCITEMIDLIST>(item.data()), f))
          << f;
  }
}

// CompareIDs puts its sign in the low 16 bits of a success HRESULT. Casting HRESULT_CODE to short
// turns 0xFFFF back into -1, so {w, r} must give -1. Riverurov sorts after Clipboard.
TEST_F(FolderTest, CompareIdsSigns) {
  const std::string work = BoardItemBytes("Clipboard"), river = BoardItemBytes("Riverurov");
  const auto *w = reinterpret_cast<LPCITEMIDLIST>(work.data());
  const auto *r = reinterpret_cast<LPCITEMIDLIST>(river.data());
  const struct {
    LPCITEMIDLIST a, b;
    short sign;
  } cases[] = {{r, w, 1}, {w, r, -1}, {r, r, 0}, {w, w, 0}};
  for (const auto &c : cases) {
    const HRESULT hr = root_->CompareIDs(0, c.a, c.b);
    EXPECT_EQ(0, HRESULT_SEVERITY(hr));
    EXPECT_EQ(c.sign, static_cast<short>(HRESULT_CODE(hr)));
  }
}

// The root gives icon extractors for both character sets, pointing at this DLL with icon index 4.
TEST_F(FolderTest, IconLocationBuffersAndBothInterfaces) {
  const std::string river = BoardItemBytes("Riverurov");
  LPCITEMIDLIST id = reinterpret_cast<LPCITEMIDLIST>(river.data());
  TComPtr<IExtractIconA> ansi;
  ASSERT_EQ(S_OK, root_->GetUIObjectOf(nullptr, 1, &id, IID_IExtractIconA, nullptr,
                                       reinterpret_cast<void **>(ansi.Put())));
  TComPtr<IExtractIconW> wide;
  ASSERT_EQ(S_OK, root_->GetUIObjectOf(nullptr, 1, &id, IID_IExtractIconW, nullptr,
                                       reinterpret_cast<void **>(wide.Put())));
  const std::string &path = qfserver::IconPath();
  // "\\QuillFolder.dll" has 16 characters (a backslash, 11 for QuillFolder, 4 for .dll), which is
  // the count used in the compare.
  ASSERT_GE(path.size(), std::strlen("\\QuillFolder.dll"));
  EXPECT_EQ(0, path.compare(path.size() - 16, 16, "\\QuillFolder.dll"));

  char file[MAX_PATH];
  int index = -1;
  UINT flags = 7;
  // A null buffer or a zero size is E_INVALIDARG. A null index pointer is E_POINTER.
  EXPECT_EQ(E_INVALIDARG, ansi->GetIconLocation(0, nullptr, MAX_PATH, &index, &flags));
  EXPECT_EQ(E_INVALIDARG, ansi->GetIconLocation(0, file, 0, &index, &flags));
  EXPECT_EQ(E_POINTER, ansi->GetIconLocation(0, file, MAX_PATH, nullptr, &flags));
  // Exactly the path and its NUL fits; one less would be a cut path naming another file.
  EXPECT_EQ(E_FAIL, ansi->GetIconLocation(0, file, static_cast<UINT>(path.size()), &index, &flags));
  // A size of path length plus one holds the path and its NUL. The flags, which started at 7, come
  // back as 0.
  ASSERT_EQ(S_OK, ansi->GetIconLocation(0, file, static_cast<UINT>(path.size() + 1), &index, &flags));
  EXPECT_EQ(path, file);
  EXPECT_EQ(4, index);
  EXPECT_EQ(0u, flags);

  wchar_t wfile[MAX_PATH];
  index = -1;
  ASSERT_EQ(S_OK, wide->GetIconLocation(0, wfile, MAX_PATH, &index, &flags));
  EXPECT_EQ(4, index);
  char back[MAX_PATH];
  // The wide path is converted back through the ANSI code page so it can be compared with the same
  // narrow path.
  WideCharToMultiByte(CP_ACP, 0, wfile, -1, back, MAX_PATH, nullptr, nullptr);
  EXPECT_EQ(path, back);
  // Under the IExtractIcon convention, S_FALSE tells the caller to extract the icon from the
  // location itself.
  EXPECT_EQ(S_FALSE, ansi->Extract(file, 4, nullptr, nullptr, 0));
  EXPECT_EQ(S_FALSE, wide->Extract(wfile, 4, nullptr, nullptr, 0));
}

// Requests the root does not serve fail with a stated code and null the out pointer where they are
// given one.
TEST_F(FolderTest, UnsupportedRequestsOfTheRoot) {
  const std::string work = BoardItemBytes("Clipboard");
  LPCITEMIDLIST id = reinterpret_cast<LPCITEMIDLIST>(work.data());
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOTIMPL, root_->BindToObject(id, nullptr, IID_IStorage, &out));
  EXPECT_EQ(nullptr, out);
  out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOTIMPL, root_->GetUIObjectOf(nullptr, 1, &id, IID_IContextMenu, nullptr, &out));
  EXPECT_EQ(nullptr, out);
  out = reinterpret_cast<void *>(1);
  // Even IExtractIconA, which works for one item, is refused when no item is given.
  EXPECT_EQ(E_NOTIMPL, root_->GetUIObjectOf(nullptr, 0, nullptr, IID_IExtractIconA, nullptr, &out));
  out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOINTERFACE, root_->CreateViewObject(nullptr, IID_IDropTarget, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_NOTIMPL, root_->BindToStorage(id, nullptr, IID_IStream, &out));
  EXPECT_EQ(E_NOTIMPL, root_->SetNameOf(nullptr, id, L"x", 0, nullptr));
  EXPECT_EQ(E_NOTIMPL, root_->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(L"x"), nullptr,
                                               nullptr, nullptr));
  // EnumObjects with no place for the enumerator is E_POINTER, not E_NOTIMPL.
  EXPECT_EQ(E_POINTER, root_->EnumObjects(nullptr, SHCONTF_FOLDERS, nullptr));
}

TEST_F(FolderTest, PersistFolderKeepsItsOwnCopyOfTheItem) {
  TComPtr<IPersistFolder> persist;
  ASSERT_EQ(S_OK, root_->QueryInterface(IID_IPersistFolder, reinterpret_cast<void **>(persist.Put())));
  CLSID clsid{};
  ASSERT_EQ(S_OK, persist->GetClassID(&clsid));
  EXPECT_TRUE(IsEqualCLSID(CLSID_QuillFolder, clsid));
  // The caller's item goes right after: a kept pointer would dangle.
  LPITEMIDLIST mine = MakeBoardItemId(1);
  EXPECT_EQ(S_OK, persist->Initialize(mine));
  // The caller's item is overwritten and then freed, so GetCurFolder below can only report board 1
  // from a copy the folder made.
  std::memset(mine, 0xCC, 66);
  FreeItemId(mine);
  // The shell asks where the folder is before it makes items of its children.
  TComPtr<IPersistFolder2> where;
  ASSERT_EQ(S_OK, root_->QueryInterface(IID_IPersistFolder2, reinterpret_cast<void **>(where.Put())));
  LPITEMIDLIST kept = nullptr;
  ASSERT_EQ(S_OK, where->GetCurFolder(&kept));
  EXPECT_EQ(1, LookupBoard(kept));
  FreeItemId(kept);
  // Initialize accepts null and drops the stored item; GetCurFolder then answers S_FALSE with a
  // null item.
  EXPECT_EQ(S_OK, persist->Initialize(nullptr));
  kept = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_EQ(S_FALSE, where->GetCurFolder(&kept));
  EXPECT_EQ(nullptr, kept);
  EXPECT_EQ(E_POINTER, where->GetCurFolder(nullptr));
  // Plain IPersist is answered as well.
  TComPtr<IPersist> plain;
  EXPECT_EQ(S_OK, root_->QueryInterface(IID_IPersist, reinterpret_cast<void **>(plain.Put())));
}

// The folder bound from a board item serves only a few requests: it enumerates nothing, binds
// nothing further and gives no icons, but it does make a view.
TEST_F(FolderTest, BoardFolderSlots) {
  TComPtr<IShellFolder> board;
  const std::string river = BoardItemBytes("Riverurov");
  LPCITEMIDLIST id = reinterpret_cast<LPCITEMIDLIST>(river.data());
  ASSERT_EQ(S_OK, root_->BindToObject(id, nullptr, IID_IShellFolder, reinterpret_cast<void **>(board.Put())));
  IEnumIDList *items = reinterpret_cast<IEnumIDList *>(1);
  // The board folder's EnumObjects is refused and clears its out pointer.
  EXPECT_EQ(E_NOTIMPL, board->EnumObjects(nullptr, SHCONTF_FOLDERS, &items));
  EXPECT_EQ(nullptr, items);
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOTIMPL, board->BindToObject(id, nullptr, IID_IShellFolder, &out));  // no box
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(nullptr, FindWindowA("#32770", nullptr));
  // CompareIDs returns 0 here even when the second item is null.
  EXPECT_EQ(0, board->CompareIDs(0, id, nullptr));
  out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOTIMPL, board->GetUIObjectOf(nullptr, 1, &id, IID_IExtractIconA, nullptr, &out));
  EXPECT_EQ(E_NOINTERFACE, board->CreateViewObject(nullptr, IID_IDropTarget, &out));
  TComPtr<IShellView> view;
  EXPECT_EQ(S_OK, board->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void **>(view.Put())));
  // Of the three attributes asked for, only SFGAO_FOLDER is kept.
  SFGAOF flags = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_CANCOPY;
  EXPECT_EQ(S_OK, board->GetAttributesOf(1, &id, &flags));
  EXPECT_EQ(static_cast<SFGAOF>(SFGAO_FOLDER), flags);
  // The board folder names the item by its own name string, where the root gives the caption.
  EXPECT_EQ("Riverurov", NameOf(board.Get(), id));

  TComPtr<IPersistFolder> persist;
  ASSERT_EQ(S_OK, board->QueryInterface(IID_IPersistFolder, reinterpret_cast<void **>(persist.Put())));
  CLSID clsid = CLSID_QuillFolder;
  // Unlike the root, the board folder reports no class: S_FALSE and CLSID_NULL.
  EXPECT_EQ(S_FALSE, persist->GetClassID(&clsid));
  EXPECT_TRUE(IsEqualCLSID(CLSID_NULL, clsid));
  EXPECT_EQ(E_NOTIMPL, persist->Initialize(nullptr));
}

}  // namespace
}  // namespace foldertest
