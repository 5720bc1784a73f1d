/*
 * Implements a shell namespace folder over a fixed table of boards, with a COM class factory, the
 * folder, an enumerator of its children and an icon extractor. The shell obtains the single global
 * factory through GetFolderFactory, whose CreateInstance builds a folder under the Factory
 * semaphore. The shell then calls Initialize with the folder's absolute item ID, and later asks
 * the folder for enumerators, subfolders and icon extractors. Every folder, enumerator and
 * extractor call that touches shared state runs under the Root semaphore, and they all read the
 * shared Boards table and BoardCount.
 */
#include "folder/QF_Root.h"

#include <string>

#include "folder/QFBoards.h"
#include "folder/QFCom.h"
#include "folder/QFServer.h"

using qfserver::TSemaphoreHold;

namespace {

// Lives as long as the library; its references are the factory reference count.
class TFoldersFactory final : public IClassFactory {
 public:
  // Only the factory's own interfaces are handed out, and each one is the same global object.
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory *>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The count is kept in qfserver, not in the object, so Release never deletes anything: g_factory
  // is a static object.
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(qfserver::AddFactoryRef()); }
  STDMETHODIMP_(ULONG) Release() override {
    return static_cast<ULONG>(qfserver::ReleaseFactoryRef());
  }

  STDMETHODIMP CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override {
    try {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      // Aggregation is not built: any outer object is refused.
      if (outer) return CLASS_E_NOAGGREGATION;
      // The Factory semaphore stays held for both the pause and the creation, so concurrent
      // CreateInstance calls run one at a time.
      TSemaphoreHold hold(TSemaphoreHold::Factory);
      // The pause of 5 to 34 ms the creation takes while holding the lock.
      Sleep(qfserver::NextPauseMs() + 5);
      const HRESULT hr = CreateTheFolder(riid, ppv);
      // Only an out-of-memory result is remapped; for example S_OK or E_NOINTERFACE from
      // CreateTheFolder passes through unchanged.
      return hr == E_OUTOFMEMORY ? E_UNEXPECTED : hr;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // Locking always takes both the qfserver lock and the COM external lock. Unlocking releases the
  // external lock only when qfserver::Lock(false) returns true.
  STDMETHODIMP LockServer(BOOL lock) override {
    try {
      if (lock) {
        qfserver::Lock(true);
        CoLockObjectExternal(this, TRUE, TRUE);
      } else if (qfserver::Lock(false)) {
        CoLockObjectExternal(this, FALSE, TRUE);
      }
      return S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};

TFoldersFactory g_factory;

// IPersistFolder2 as well: the shell makes items of a folder's children only when the folder can
// say where it is (GetCurFolder).
class TTheFolder final : public IShellFolder, public IPersistFolder2, TRefCounted<TTheFolder> {
 public:
  // IPersistFolder and IPersist are bases of IPersistFolder2, so they are reached through its
  // vtable. The entry of nulls ends the table.
  static const QITAB *QiTable() {
    static const QITAB table[] = {
        QITABENT(TTheFolder, IShellFolder),
        QITABENT(TTheFolder, IPersistFolder2),
        QITABENTMULTI(TTheFolder, IPersistFolder, IPersistFolder2),
        QITABENTMULTI(TTheFolder, IPersist, IPersistFolder2),
        {nullptr, 0},
    };
    return table;
  }
  QF_IUNKNOWN_METHODS

  STDMETHODIMP ParseDisplayName(HWND, IBindCtx *, LPWSTR, ULONG *, PIDLIST_RELATIVE *ppidl,
                                ULONG *) override {
    if (ppidl) *ppidl = nullptr;
    return E_NOTIMPL;
  }

  // Every failure, thrown or returned, is reported as E_NOTIMPL, and any success is reported as
  // S_OK.
  STDMETHODIMP EnumObjects(HWND, SHCONTF flags, IEnumIDList **out) override {
    try {
      if (!out) return E_POINTER;
      *out = nullptr;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      const HRESULT hr = CreateEnumBoards(flags, IID_IEnumIDList, reinterpret_cast<void **>(out));
      return SUCCEEDED(hr) ? S_OK : E_NOTIMPL;
    } catch (...) {
      return E_NOTIMPL;
    }
  }

  // Only IShellFolder can be bound. The child's board index from LookupBoard picks which board
  // folder is created.
  STDMETHODIMP BindToObject(PCUIDLIST_RELATIVE id, IBindCtx *, REFIID riid, void **ppv) override {
    try {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      if (!IsEqualIID(riid, IID_IShellFolder)) return E_NOTIMPL;
      return CreateBoardFolder(LookupBoard(id), riid, ppv);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  STDMETHODIMP BindToStorage(PCUIDLIST_RELATIVE, IBindCtx *, REFIID, void **ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  // Items are ordered by board index alone, and the column in the LPARAM is ignored. For example,
  // boards 2 and 5 give sign -1, so the code is 0xFFFF, which the shell reads as a negative short.
  STDMETHODIMP CompareIDs(LPARAM, PCUIDLIST_RELATIVE id1, PCUIDLIST_RELATIVE id2) override {
    try {
      TSemaphoreHold hold(TSemaphoreHold::Root);
      const int a = LookupBoard(id1);
      const int b = LookupBoard(id2);
      const short sign = a < b ? -1 : (a > b ? 1 : 0);
      return MAKE_HRESULT(SEVERITY_SUCCESS, 0, static_cast<USHORT>(sign));
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  STDMETHODIMP CreateViewObject(HWND, REFIID riid, void **ppv) override {
    try {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      if (!IsEqualIID(riid, IID_IShellView)) return E_NOINTERFACE;
      return CreateTheView(riid, ppv);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // A count of zero with null ids is allowed, and the attribute work is left to BoardAttributesOf.
  STDMETHODIMP GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY ids, SFGAOF *flags) override {
    try {
      if (!flags) return E_POINTER;
      if (count > 0 && !ids) return E_INVALIDARG;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      return BoardAttributesOf(count, ids, flags);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // Only the first item of the selection decides which board's icon the extractor serves.
  STDMETHODIMP GetUIObjectOf(HWND, UINT count, PCUITEMID_CHILD_ARRAY ids, REFIID riid, UINT *,
                             void **ppv) override {
    try {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      if (count > 0 && !ids) return E_INVALIDARG;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      // The shell may ask for either form of the extractor (Wine's only for the wide one).
      if (count > 0 && (IsEqualIID(riid, IID_IExtractIconA) || IsEqualIID(riid, IID_IExtractIconW)))
        return CreateExtractIcon(LookupBoard(ids[0]), riid, ppv);
      return E_NOTIMPL;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  STDMETHODIMP GetDisplayNameOf(PCUITEMID_CHILD id, SHGDNF, STRRET *name) override {
    try {
      if (!name) return E_POINTER;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      return BoardDisplayNameOf(id, name);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  STDMETHODIMP SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD *out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  STDMETHODIMP GetClassID(CLSID *clsid) override {
    try {
      if (!clsid) return E_POINTER;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      *clsid = CLSID_QuillFolder;
      return S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // A null id leaves root_ empty, so GetCurFolder then reports S_FALSE.
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE id) override {
    try {
      TSemaphoreHold hold(TSemaphoreHold::Root);
      // The caller frees its item ID when it likes: keep a copy of our own.
      FreeItemId(std::exchange(root_, nullptr));
      if (id) root_ = ILClone(id);
      return S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // The caller owns the returned clone. S_FALSE with a null id means Initialize gave no location.
  STDMETHODIMP GetCurFolder(PIDLIST_ABSOLUTE *id) override {
    try {
      if (!id) return E_POINTER;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      *id = root_ ? ILClone(root_) : nullptr;
      if (root_ && !*id) return E_OUTOFMEMORY;
      return root_ ? S_OK : S_FALSE;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  friend class TRefCounted<TTheFolder>;
  ~TTheFolder() { FreeItemId(root_); }
  // Owned by the folder: it is freed on each Initialize and in the destructor.
  LPITEMIDLIST root_ = nullptr;
};

class TEnumBoards final : public IEnumIDList, TRefCounted<TEnumBoards> {
 public:
  explicit TEnumBoards(DWORD flags) : flags_(flags) {}
  static const QITAB *QiTable() {
    static const QITAB table[] = {QITABENT(TEnumBoards, IEnumIDList), {nullptr, 0}};
    return table;
  }
  QF_IUNKNOWN_METHODS

  STDMETHODIMP Next(ULONG wanted, PITEMID_CHILD *items, ULONG *fetched) override {
    try {
      if (wanted == 0) {
        if (fetched) *fetched = 0;
        return S_FALSE;
      }
      // Without the fetched count a caller asking for several could not know how many came.
      if (!items || (wanted > 1 && !fetched)) return E_INVALIDARG;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      // One item per call at most: the rest of the array reads as empty, not as garbage.
      for (ULONG i = 0; i < wanted; ++i) items[i] = nullptr;
      if (fetched) *fetched = 0;
      // Rejected boards are passed by advancing next_, so no later call examines them again.
      while (next_ < BoardCount) {
        const int board = next_;
        if ((flags_ & QF_SHCONTF_FOLDERS) && (Boards[board].Attributes & QF_SFGAO_FOLDER)) {
          LPITEMIDLIST id = MakeBoardItemId(board);
          if (!id) return E_OUTOFMEMORY;
          items[0] = id;
          if (fetched) *fetched = 1;
          // next_ moves only after the item ID exists, so after an E_OUTOFMEMORY the same board is
          // tried on the next call.
          ++next_;
          return S_OK;
        }
        ++next_;
      }
      return S_FALSE;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  // Skip, Reset and Clone are not available, so each enumerator walks the table only once.
  STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
  STDMETHODIMP Reset() override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IEnumIDList **out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  friend class TRefCounted<TEnumBoards>;
  ~TEnumBoards() = default;
  DWORD flags_;
  // Index of the next board in Boards to examine; it never goes past BoardCount.
  uint16_t next_ = 0;
};

class TExtractIcon final : public IExtractIconA, public IExtractIconW, TRefCounted<TExtractIcon> {
 public:
  // The board index is stored as uint16_t.
  explicit TExtractIcon(int board) : board_(static_cast<uint16_t>(board)) {}
  static const QITAB *QiTable() {
    static const QITAB table[] = {
        // These two interfaces carry no __uuidof in the headers.
        {&IID_IExtractIconA, static_cast<int>(OFFSETOFCLASS(IExtractIconA, TExtractIcon))},
        {&IID_IExtractIconW, static_cast<int>(OFFSETOFCLASS(IExtractIconW, TExtractIcon))},
        {nullptr, 0},
    };
    return table;
  }
  QF_IUNKNOWN_METHODS

  STDMETHODIMP GetIconLocation(UINT, PSTR file, UINT length, int *index, UINT *flags) override {
    try {
      if (!file || length == 0) return E_INVALIDARG;
      if (!index || !flags) return E_POINTER;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      const std::string &path = qfserver::IconPath();
      // A cut path would name another file.
      if (path.size() + 1 > length) return E_FAIL;
      lstrcpynA(file, path.c_str(), static_cast<int>(length));
      *index = Boards[board_].IconIndex;
      *flags = 0;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  STDMETHODIMP Extract(PCSTR, UINT, HICON *, HICON *, UINT) override {
    TSemaphoreHold hold(TSemaphoreHold::Root);
    return S_FALSE;  // the shell takes the icon from the file itself
  }

  // The first conversion call only measures the path, and because the source length is -1 the
  // count includes the terminator. That count is compared with length directly, and the second
  // call writes exactly that many characters.
  STDMETHODIMP GetIconLocation(UINT, PWSTR file, UINT length, int *index, UINT *flags) override {
    try {
      if (!file || length == 0) return E_INVALIDARG;
      if (!index || !flags) return E_POINTER;
      TSemaphoreHold hold(TSemaphoreHold::Root);
      const std::string &path = qfserver::IconPath();
      const int needed = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
      if (needed <= 0 || static_cast<UINT>(needed) > length) return E_FAIL;
      MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, file, needed);
      *index = Boards[board_].IconIndex;
      *flags = 0;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  STDMETHODIMP Extract(PCWSTR, UINT, HICON *, HICON *, UINT) override {
    TSemaphoreHold hold(TSemaphoreHold::Root);
    return S_FALSE;
  }

 private:
  friend class TRefCounted<TExtractIcon>;
  ~TExtractIcon() = default;
  // Index into Boards, used to read the icon index.
  uint16_t board_;
};

}  // namespace

// Every caller gets the same static factory; a successful query adds one to the shared factory
// count.
HRESULT GetFolderFactory(REFIID riid, void **ppv) { return g_factory.QueryInterface(riid, ppv); }

HRESULT CreateTheFolder(REFIID riid, void **ppv) { return CreateAndQuery<TTheFolder>(riid, ppv); }

// The SHCONTF flags go to CreateAndQuery along with the requested interface.
HRESULT CreateEnumBoards(DWORD flags, REFIID riid, void **ppv) {
  return CreateAndQuery<TEnumBoards>(riid, ppv, flags);
}

// The board index goes to CreateAndQuery along with the requested interface.
HRESULT CreateExtractIcon(int board, REFIID riid, void **ppv) {
  return CreateAndQuery<TExtractIcon>(riid, ppv, board);
}
