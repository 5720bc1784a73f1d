/*
 * Provides the shell folder of one board, whose only real job is to make that board's view.
 * TBoardFolder answers IShellFolder and IPersistFolder, passes attribute and display-name queries
 * to BoardAttributesOf and BoardDisplayNameOf, and creates the view in CreateViewObject.
 * TBoardView is a TShellView whose form is a TQuillBoard for the same board index. The entry
 * points CreateBoardFolder and CreateBoardView build either object and query it for the interface
 * the caller asked for.
 */
#include "folder/QF_Board.h"

#include "folder/QFBoards.h"
#include "folder/QF_Root.h"

namespace {

// A board's own folder: it has no items; it makes the board's view.
class TBoardFolder final : public IShellFolder, public IPersistFolder, TRefCounted<TBoardFolder> {
 public:
  explicit TBoardFolder(int board) : board_(board) {}
  // IPersist is reached through the IPersistFolder base, and the null entry ends the table.
  static const QITAB *QiTable() {
    static const QITAB table[] = {
        QITABENT(TBoardFolder, IShellFolder),
        QITABENT(TBoardFolder, IPersistFolder),
        QITABENTMULTI(TBoardFolder, IPersist, IPersistFolder),
        {nullptr, 0},
    };
    return table;
  }
  QF_IUNKNOWN_METHODS

  STDMETHODIMP ParseDisplayName(HWND, IBindCtx *, LPWSTR, ULONG *, PIDLIST_RELATIVE *ppidl,
                                ULONG *) override {
    // The out value is nulled before E_NOTIMPL so that callers never read an unset pointer; the
    // other unimplemented methods do the same.
    if (ppidl) *ppidl = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP EnumObjects(HWND, SHCONTF, IEnumIDList **out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP BindToObject(PCUIDLIST_RELATIVE, IBindCtx *, REFIID, void **ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP BindToStorage(PCUIDLIST_RELATIVE, IBindCtx *, REFIID, void **ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  // Returning 0 makes every pair of ids compare equal.
  STDMETHODIMP CompareIDs(LPARAM, PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) override { return 0; }
  STDMETHODIMP CreateViewObject(HWND, REFIID riid, void **ppv) override {
    try {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      // Only IShellView is offered, and any exception becomes E_UNEXPECTED.
      if (!IsEqualIID(riid, IID_IShellView)) return E_NOINTERFACE;
      return CreateBoardView(board_, riid, ppv);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  STDMETHODIMP GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY ids, SFGAOF *flags) override {
    try {
      // Attributes come from the board logic and do not depend on board_.
      return BoardAttributesOf(count, ids, flags);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  STDMETHODIMP GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT *, void **ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetDisplayNameOf(PCUITEMID_CHILD id, SHGDNF, STRRET *name) override {
    try {
      return BoardDisplayNameOf(id, name);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  STDMETHODIMP SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD *out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // No class of its own: S_FALSE, with the null id written so the caller reads nothing unset.
  STDMETHODIMP GetClassID(CLSID *clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_NULL;
    return S_FALSE;
  }
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }

 private:
  friend class TRefCounted<TBoardFolder>;
  // The destructor is private, so the object is freed only through TRefCounted when its last
  // reference goes.
  ~TBoardFolder() = default;
  int board_;
};

class TBoardView final : public TShellView {
 public:
  explicit TBoardView(int board) : board_(board) {}

 protected:
  // Each call makes a new form for this board and browser, and CreateViewWindow takes ownership of
  // it.
  std::unique_ptr<TViewForm> MakeForm(IShellBrowser *browser) override {
    return std::make_unique<TQuillBoard>(board_, browser);
  }

 private:
  int board_;
};

}  // namespace

HRESULT CreateBoardFolder(int board, REFIID riid, void **ppv) {
  return CreateAndQuery<TBoardFolder>(riid, ppv, board);
}

// The view starts with one reference, and QueryInterface adds one on success. Release then drops
// the creator's reference, so on success the caller holds the only one (1, then 2, then 1), and on
// failure the view is deleted.
HRESULT CreateBoardView(int board, REFIID riid, void **ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // With nothrow new, an allocation failure becomes E_OUTOFMEMORY instead of an exception.
  TBoardView *view = new (std::nothrow) TBoardView(board);
  if (!view) return E_OUTOFMEMORY;
  const HRESULT hr = view->QueryInterface(riid, ppv);
  view->Release();
  return hr;
}
