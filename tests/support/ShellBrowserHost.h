// A file browser of the tests' own: a top-level window implementing IShellBrowser with a real menu
// bar, folder tree, tool bar and status bar, that activates views as the system's browser does
// (CreateViewWindow, then UIActivate with focus) and really navigates on BrowseObject. It records
// what a view asks of it. In the Wine-like mode its menu, status, control-window and activation
// methods fail with E_NOTIMPL, as Wine's explorer's do.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace testsupport {

class ShellBrowserHost final : public IShellBrowser {
 public:
  enum class Mode { Full, WineLike };
  struct Browse {
    UINT flags;
    std::string bytes;  // the item ID as given, terminator included
  };

  // One reference for the caller; Release() when done (after Close()).
  static ShellBrowserHost *Create(Mode mode = Mode::Full, const char *caption = "Test browser");

  // Shows the folder's view in the window (the folder gets one reference).
  HRESULT Open(IShellFolder *folder, const char *treeRootCaption = nullptr);
  // Destroys the current view (DestroyViewWindow) and releases view and folder.
  void CloseView();
  // CloseView and the window.
  void Close();

  HWND Window() const { return hwnd_; }
  HWND Tree() const { return tree_; }
  HWND Toolbar() const { return toolbar_; }
  HWND Status() const { return status_; }
  HWND ViewWindow() const { return viewWnd_; }
  IShellView *View() const { return view_; }
  IShellFolder *Folder() const { return folder_; }
  HMENU OwnBar() const { return ownBar_; }
  HMENU OwnPopup(UINT fcidm) const;
  HMENU MenuShown() const { return GetMenu(hwnd_); }
  HWND MenuTarget() const { return menuTarget_; }
  LONG RefCount() const { return refs_; }

  // Sends a command of the menu bar shown, as choosing it would.
  void ChooseMenuCommand(UINT id);

  // What views asked.
  int setMenuCalls = 0;
  int removeMenusCalls = 0;
  int onViewWindowActiveCalls = 0;
  int sendControlMsgCalls = 0;
  std::vector<std::wstring> statusTexts;
  std::vector<Browse> browses;
  HMENU lastSharedMenu = nullptr;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IOleWindow
  STDMETHODIMP GetWindow(HWND *hwnd) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IShellBrowser
  STDMETHODIMP InsertMenusSB(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
  STDMETHODIMP SetMenuSB(HMENU shared, HOLEMENU ole, HWND target) override;
  STDMETHODIMP RemoveMenusSB(HMENU shared) override;
  STDMETHODIMP SetStatusTextSB(LPCWSTR text) override;
  STDMETHODIMP EnableModelessSB(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAcceleratorSB(MSG *, WORD) override { return S_FALSE; }
  STDMETHODIMP BrowseObject(PCUIDLIST_RELATIVE pidl, UINT flags) override;
  STDMETHODIMP GetViewStateStream(DWORD, IStream **stream) override;
  STDMETHODIMP GetControlWindow(UINT id, HWND *hwnd) override;
  STDMETHODIMP SendControlMsg(UINT id, UINT msg, WPARAM wParam, LPARAM lParam,
                              LRESULT *result) override;
  STDMETHODIMP QueryActiveShellView(IShellView **view) override;
  STDMETHODIMP OnViewWindowActive(IShellView *view) override;
  STDMETHODIMP SetToolbarItems(LPTBBUTTONSB, UINT, UINT) override { return S_OK; }

 private:
  ShellBrowserHost(Mode mode, const char *caption);
  ~ShellBrowserHost();
  HRESULT ShowFolder(IShellFolder *folder);
  RECT ViewRect() const;
  void Layout();
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);

  volatile LONG refs_ = 1;
  Mode mode_;
  bool oleInitialized_ = false;
  HWND hwnd_ = nullptr;
  HWND tree_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND status_ = nullptr;
  HWND viewWnd_ = nullptr;
  HWND menuTarget_ = nullptr;
  HMENU ownBar_ = nullptr;
  struct Popup {
    UINT fcidm;
    const char *caption;
    HMENU menu;
  };
  std::vector<Popup> popups_;
  IShellFolder *folder_ = nullptr;
  IShellView *view_ = nullptr;
};

}  // namespace testsupport
