/*
 * Builds a top-level window with a menu bar, tool bar, status bar and tree, and lets a folder's
 * IShellView live in it with the host as its IShellBrowser. Create returns it with one reference;
 * Release deletes it at zero, and the destructor closes the view and window and frees the menus.
 * The bar's six popups are kept in popups_. InsertMenusSB lends them to a view's shared menu,
 * RemoveMenusSB takes them back, and SetMenuSB swaps the bars and names the window that WndProc
 * forwards view commands to. Open and BrowseObject go through ShowFolder, which replaces the
 * current view. The public counters and lists record each request a view makes.
 */
#include "tests/support/ShellBrowserHost.h"

#include <commctrl.h>
#include <shlwapi.h>

namespace testsupport {
namespace {

constexpr char HostClass[] = "QLTestShellBrowser";
constexpr int TreeWidth = 200;
// These ids lie at and above FCIDM_BROWSERFIRST, above the 0x7FFF limit below which WndProc
// forwards commands, so they stay with the host.
constexpr UINT OwnItemBase = FCIDM_BROWSERFIRST + 1;

// Walks the item ID list by each item's 16-bit little-endian size, which includes its own two
// bytes, until a zero size. The two terminator bytes are counted too: one item of size 10 gives 10
// + 2 = 12.
size_t IdListSize(const void *pidl) {
  const auto *p = static_cast<const unsigned char *>(pidl);
  size_t total = 0;
  for (;;) {
    const unsigned size = p[total] | (p[total + 1] << 8);
    total += 2;
    if (size == 0) return total;
    total += size - 2;
  }
}

}  // namespace

ShellBrowserHost *ShellBrowserHost::Create(Mode mode, const char *caption) {
  auto *host = new ShellBrowserHost(mode, caption);
  // The constructor leaves hwnd_ null when the window could not be made; releasing the only
  // reference then deletes the host.
  if (!host->hwnd_) {
    host->Release();
    return nullptr;
  }
  return host;
}

ShellBrowserHost::ShellBrowserHost(Mode mode, const char *caption) : mode_(mode) {
  // A browser's thread is an OLE thread.
  oleInitialized_ = SUCCEEDED(OleInitialize(nullptr));
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  // The class is registered once per process; later hosts find it and reuse it.
  if (!GetClassInfoA(instance, HostClass, &wc)) {
    wc = {};
    wc.lpfnWndProc = &WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = HostClass;
    RegisterClassA(&wc);
  }
  // File, Edit, View, two more and Help, each with items of the browser's own.
  const struct {
    UINT fcidm;
    const char *caption;
    const char *item;
  } layout[] = {
      {FCIDM_MENU_FILE, "&File", "&Close"},          {FCIDM_MENU_EDIT, "&Edit", "Select &all"},
      {FCIDM_MENU_VIEW, "&View", "&Refresh"},        {FCIDM_MENU_TOOLS, "&Tools", "&Options..."},
      {FCIDM_MENU_FAVORITES, "F&avorites", "&Add..."}, {FCIDM_MENU_HELP, "&Help", "&About"},
  };
  ownBar_ = CreateMenu();
  // Each popup takes two ids in turn. File gets Close = OwnItemBase and its "Browser item" =
  // OwnItemBase + 1, then Edit's Select all gets OwnItemBase + 2, and so on.
  UINT id = OwnItemBase;
  for (const auto &entry : layout) {
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, id++, entry.item);
    AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(popup, MF_STRING, id++, "Browser item");
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    // Each popup sits under its FCIDM group id; InsertMenusSB reuses that id, handle and caption
    // for the shared menu.
    info.wID = entry.fcidm;
    info.hSubMenu = popup;
    info.dwTypeData = const_cast<char *>(entry.caption);
    InsertMenuItemA(ownBar_, GetMenuItemCount(ownBar_), TRUE, &info);
    popups_.push_back({entry.fcidm, entry.caption, popup});
  }
  // this is passed as the create parameter that WndProc stores at WM_NCCREATE, and ownBar_ becomes
  // the window's menu.
  hwnd_ = CreateWindowExA(0, HostClass, caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 760,
                          520, nullptr, ownBar_, instance, this);
  if (!hwnd_) return;
  toolbar_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT |
                                 CCS_TOP, 0, 0, 0, 0, hwnd_, nullptr, instance, nullptr);
  // The tool bar must be told the TBBUTTON size before buttons are added.
  SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[2] = {};
  buttons[0].iBitmap = I_IMAGENONE;
  buttons[0].idCommand = OwnItemBase;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[0].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  // iString carries a pointer to the button's text rather than a string index.
  buttons[0].iString = reinterpret_cast<INT_PTR>("Back");
  buttons[1] = buttons[0];
  buttons[1].idCommand = OwnItemBase + 1;
  buttons[1].iString = reinterpret_cast<INT_PTR>("Up");
  SendMessageA(toolbar_, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(buttons));
  SendMessageA(toolbar_, TB_AUTOSIZE, 0, 0);
  status_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                            0, 0, hwnd_, nullptr, instance, nullptr);
  tree_ = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS |
                              TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                          0, 0, 0, 0, hwnd_, nullptr, instance, nullptr);
  ShowWindow(hwnd_, SW_SHOW);
  // Layout runs after all bars exist, because ViewRect measures their heights.
  Layout();
}

ShellBrowserHost::~ShellBrowserHost() {
  Close();
  // Pop-ups a view took out of a shared bar and never gave back are still ours.
  for (const Popup &p : popups_) {
    if (!IsMenu(p.menu)) continue;
    // A popup still inside ownBar_ is destroyed with the bar below, so only popups left outside it
    // are destroyed here; IsMenu skips ones already gone.
    bool inBar = false;
    for (int i = 0; i < GetMenuItemCount(ownBar_); ++i) inBar |= GetSubMenu(ownBar_, i) == p.menu;
    if (!inBar) DestroyMenu(p.menu);
  }
  if (IsMenu(ownBar_)) DestroyMenu(ownBar_);
  if (oleInitialized_) OleUninitialize();
}

HMENU ShellBrowserHost::OwnPopup(UINT fcidm) const {
  for (const Popup &p : popups_)
    if (p.fcidm == fcidm) return p.menu;
  return nullptr;
}

void ShellBrowserHost::ChooseMenuCommand(UINT id) {
  // An lParam of 0 makes WndProc treat this as a menu command, as it would a real menu choice.
  SendMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

HRESULT ShellBrowserHost::Open(IShellFolder *folder, const char *treeRootCaption) {
  if (!folder) return E_INVALIDARG;
  // The tree is rebuilt only when a caption is given: a root item plus one child per subfolder
  // that the folder enumerates.
  if (treeRootCaption && tree_) {
    TreeView_DeleteAllItems(tree_);
    TVINSERTSTRUCTA root{};
    root.hParent = TVI_ROOT;
    root.hInsertAfter = TVI_LAST;
    root.item.mask = TVIF_TEXT;
    root.item.pszText = const_cast<char *>(treeRootCaption);
    HTREEITEM rootItem = reinterpret_cast<HTREEITEM>(
        SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&root)));
    IEnumIDList *items = nullptr;
    // Only folders are listed; S_FALSE, meaning nothing was enumerated, leaves the root without
    // children.
    if (folder->EnumObjects(hwnd_, SHCONTF_FOLDERS, &items) == S_OK && items) {
      LPITEMIDLIST id = nullptr;
      ULONG fetched = 0;
      while (items->Next(1, &id, &fetched) == S_OK && fetched == 1) {
        STRRET name{};
        // A child whose display name fails still appears, with empty text.
        char text[MAX_PATH] = "";
        if (SUCCEEDED(folder->GetDisplayNameOf(id, SHGDN_NORMAL, &name)))
          StrRetToBufA(&name, id, text, sizeof text);
        TVINSERTSTRUCTA child{};
        child.hParent = rootItem;
        child.hInsertAfter = TVI_LAST;
        child.item.mask = TVIF_TEXT;
        child.item.pszText = text;
        SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&child));
        // Each ID from Next is freed once the tree holds the text.
        CoTaskMemFree(id);
      }
      items->Release();
    }
    TreeView_Expand(tree_, rootItem, TVE_EXPAND);
    TreeView_SelectItem(tree_, rootItem);
  }
  return ShowFolder(folder);
}

HRESULT ShellBrowserHost::ShowFolder(IShellFolder *folder) {
  IShellView *view = nullptr;
  // The view object is asked for with the host's window as owner; a null view without a failure
  // code becomes E_FAIL.
  HRESULT hr = folder->CreateViewObject(hwnd_, IID_IShellView, reinterpret_cast<void **>(&view));
  if (FAILED(hr) || !view) return FAILED(hr) ? hr : E_FAIL;
  FOLDERSETTINGS settings{FVM_DETAILS, 0};
  RECT rect = ViewRect();
  HWND viewWnd = nullptr;
  // The current view, or null at first, is passed as the previous one, and it is still alive at
  // this point.
  hr = view->CreateViewWindow(view_, &settings, this, &rect, &viewWnd);
  // On failure the view already shown stays in place untouched.
  if (FAILED(hr)) {
    view->Release();
    return hr;
  }
  // The old view goes before the new one is activated, as a browser does it.
  CloseView();
  // The caller keeps its own reference to folder; this one is released by CloseView.
  folder->AddRef();
  folder_ = folder;
  view_ = view;
  viewWnd_ = viewWnd;
  // Activation comes after the members are set, so a view that calls back, for instance
  // QueryActiveShellView, already sees itself.
  view_->UIActivate(SVUIA_ACTIVATE_FOCUS);
  return S_OK;
}

void ShellBrowserHost::CloseView() {
  if (view_) {
    // Deactivation comes before the window is destroyed, letting the view take down its menus and
    // status through the SB methods.
    view_->UIActivate(SVUIA_DEACTIVATE);
    view_->DestroyViewWindow();
    view_->Release();
    view_ = nullptr;
  }
  viewWnd_ = nullptr;
  if (folder_) {
    folder_->Release();
    folder_ = nullptr;
  }
}

void ShellBrowserHost::Close() {
  CloseView();
  if (hwnd_) {
    // The bar must not be destroyed with the window while a view's bar is shown.
    SetMenu(hwnd_, nullptr);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
}

// The view area starts right of the tree at TreeWidth + 4 = 204, under the tool bar and above the
// status bar. With a client height of 480, a tool bar 26 high and a status bar 22 high, it is
// {204, 26, right, 458}.
RECT ShellBrowserHost::ViewRect() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  RECT bar{};
  int top = 0, bottom = client.bottom;
  if (toolbar_ && GetWindowRect(toolbar_, &bar)) top = bar.bottom - bar.top;
  if (status_ && GetWindowRect(status_, &bar)) bottom -= bar.bottom - bar.top;
  return RECT{TreeWidth + 4, top, client.right, bottom};
}

void ShellBrowserHost::Layout() {
  if (!hwnd_) return;
  // The bars re-fit to the parent's new size first, so ViewRect measures their current heights.
  if (toolbar_) SendMessageA(toolbar_, TB_AUTOSIZE, 0, 0);
  if (status_) SendMessageA(status_, WM_SIZE, 0, 0);
  const RECT view = ViewRect();
  if (tree_) MoveWindow(tree_, 0, view.top, TreeWidth, view.bottom - view.top, TRUE);
  if (viewWnd_ && IsWindow(viewWnd_))
    MoveWindow(viewWnd_, view.left, view.top, view.right - view.left, view.bottom - view.top, TRUE);
}

LRESULT CALLBACK ShellBrowserHost::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message carrying the create parameter; messages before it find no
  // host and take the default path.
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(
                                               reinterpret_cast<CREATESTRUCTA *>(lParam)->lpCreateParams));
  }
  auto *self = reinterpret_cast<ShellBrowserHost *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self) {
    switch (msg) {
      case WM_SIZE:
        self->Layout();
        return 0;
      case WM_COMMAND:
      case WM_MENUSELECT: {
        // The view's commands (ids below the browser's range) from the bar go to the view.
        const UINT id = LOWORD(wParam);
        // An lParam of 0 means a menu or accelerator, not a control. WM_MENUSELECT is passed on
        // only when its id also meets the same limit and a live target.
        const bool fromMenu = msg == WM_MENUSELECT || lParam == 0;
        if (fromMenu && id <= 0x7FFF && self->menuTarget_ && IsWindow(self->menuTarget_))
          return SendMessageA(self->menuTarget_, msg, wParam, lParam);
        break;
      }
      case WM_NCDESTROY:
        // The pointer is cleared so messages after destruction no longer reach the host.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        break;
      default:
        break;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

STDMETHODIMP ShellBrowserHost::QueryInterface(REFIID riid, void **ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) ||
      IsEqualIID(riid, IID_IShellBrowser)) {
    *ppv = static_cast<IShellBrowser *>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ShellBrowserHost::AddRef() { return InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) ShellBrowserHost::Release() {
  const LONG r = InterlockedDecrement(&refs_);
  // The host deletes itself at zero; the caller must not touch it afterwards.
  if (r == 0) delete this;
  return r;
}

STDMETHODIMP ShellBrowserHost::GetWindow(HWND *hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = hwnd_;
  return S_OK;
}

STDMETHODIMP ShellBrowserHost::InsertMenusSB(HMENU shared, LPOLEMENUGROUPWIDTHS widths) {
  // In Wine-like mode the shared menu gets none of the host's popups.
  if (mode_ == Mode::WineLike) return E_NOTIMPL;
  if (!IsMenu(shared)) return E_INVALIDARG;
  for (const Popup &p : popups_) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.wID = p.fcidm;
    info.hSubMenu = p.menu;
    info.dwTypeData = const_cast<char *>(p.caption);
    // The same popup handles are now in ownBar_ and in the view's shared menu.
    InsertMenuItemA(shared, GetMenuItemCount(shared), TRUE, &info);
  }
  if (widths) {
    // Container groups 0, 2 and 4 account for the six popups: 2 + 1 + 3.
    widths->width[0] = 2;  // File, Edit
    widths->width[2] = 1;  // View
    widths->width[4] = 3;  // the rest
  }
  return S_OK;
}

STDMETHODIMP ShellBrowserHost::SetMenuSB(HMENU shared, HOLEMENU, HWND target) {
  // Counted before the mode check, so tests see calls that Wine-like mode refuses.
  ++setMenuCalls;
  if (mode_ == Mode::WineLike) return E_NOTIMPL;
  lastSharedMenu = shared;
  // A null shared menu puts the host's own bar back and clears the target, which stops the
  // forwarding.
  menuTarget_ = shared ? target : nullptr;
  SetMenu(hwnd_, shared ? shared : ownBar_);
  DrawMenuBar(hwnd_);
  return S_OK;
}

STDMETHODIMP ShellBrowserHost::RemoveMenusSB(HMENU shared) {
  ++removeMenusCalls;
  if (mode_ == Mode::WineLike) return E_NOTIMPL;
  if (!IsMenu(shared)) return E_INVALIDARG;
  // The walk goes backwards so removing by position does not shift items not yet visited. Only the
  // host's popups are removed, and RemoveMenu leaves them alive.
  for (int i = GetMenuItemCount(shared) - 1; i >= 0; --i) {
    HMENU sub = GetSubMenu(shared, i);
    for (const Popup &p : popups_)
      if (sub && sub == p.menu) RemoveMenu(shared, i, MF_BYPOSITION);
  }
  return S_OK;
}

STDMETHODIMP ShellBrowserHost::SetStatusTextSB(LPCWSTR text) {
  // Recorded before the mode check; null text is stored as empty.
  statusTexts.push_back(text ? text : L"");
  if (mode_ == Mode::WineLike) return E_NOTIMPL;
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text ? text : L""));
  return S_OK;
}

STDMETHODIMP ShellBrowserHost::BrowseObject(PCUIDLIST_RELATIVE pidl, UINT flags) {
  if (!pidl) return E_INVALIDARG;
  // The flags and the whole ID list as bytes, terminator included, are recorded before any check.
  browses.push_back({flags, std::string(reinterpret_cast<const char *>(pidl), IdListSize(pidl))});
  // Only relative browsing from a shown folder navigates; anything else is recorded, then refused.
  if (!(flags & SBSP_RELATIVE) || !folder_) return E_NOTIMPL;
  IShellFolder *child = nullptr;
  HRESULT hr = folder_->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&child));
  if (FAILED(hr) || !child) return FAILED(hr) ? hr : E_FAIL;
  hr = ShowFolder(child);
  // ShowFolder took its own reference, so the one from BindToObject is dropped.
  child->Release();
  return hr;
}

STDMETHODIMP ShellBrowserHost::GetViewStateStream(DWORD, IStream **stream) {
  if (stream) *stream = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP ShellBrowserHost::GetControlWindow(UINT id, HWND *hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = nullptr;
  if (mode_ == Mode::WineLike) return E_NOTIMPL;
  switch (id) {
    case FCW_TREE:
      *hwnd = tree_;
      break;
    case FCW_STATUS:
      *hwnd = status_;
      break;
    case FCW_TOOLBAR:
      *hwnd = toolbar_;
      break;
    default:
      return E_FAIL;
  }
  // E_FAIL for a known id whose control was never created.
  return *hwnd ? S_OK : E_FAIL;
}

STDMETHODIMP ShellBrowserHost::SendControlMsg(UINT id, UINT msg, WPARAM wParam, LPARAM lParam,
                                              LRESULT *result) {
  ++sendControlMsgCalls;
  if (result) *result = 0;
  if (mode_ == Mode::WineLike) return E_NOTIMPL;
  HWND control = nullptr;
  // Goes through GetControlWindow, so the same id mapping and the same E_FAIL for unknown ids
  // apply.
  if (FAILED(GetControlWindow(id, &control))) return E_FAIL;
  const LRESULT r = SendMessageA(control, msg, wParam, lParam);
  if (result) *result = r;
  return S_OK;
}

STDMETHODIMP ShellBrowserHost::QueryActiveShellView(IShellView **view) {
  if (!view) return E_POINTER;
  *view = view_;
  // The caller receives its own reference, as COM out-parameters require.
  if (view_) view_->AddRef();
  return view_ ? S_OK : E_FAIL;
}

STDMETHODIMP ShellBrowserHost::OnViewWindowActive(IShellView *) {
  ++onViewWindowActiveCalls;
  return mode_ == Mode::WineLike ? E_NOTIMPL : S_OK;
}

}  // namespace testsupport
