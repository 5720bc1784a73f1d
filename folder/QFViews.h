// What the root view and the board view share: the IShellView object that hosts a form in the
// browser's window, and the form's base (browser set-up messages, deferred deletion).
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "common/QLMessages.h"
#include "common/QLWindow.h"
#include "folder/QFCom.h"
#include "folder/QFMenus.h"

inline constexpr UINT WMInitBrowserControls = WM_QL_VIEW_SETUP1;
inline constexpr UINT WMActivateTreeView = WM_QL_VIEW_SETUP2;

// A view's form: a child of the browser's window. Its window procedure may run the browser's
// navigation, which destroys the view and the form while a handler still runs: a form whose
// view let go of it during a handler deletes itself when the outermost handler returns.
class TViewForm : public TWindow {
 public:
  explicit TViewForm(IShellBrowser *browser);
  ~TViewForm() override;

  // Creates the window as a child of parent (hidden; UIActivate shows it).
  virtual bool Create(HWND parent) = 0;
  // Destroys the window and deletes the form now, or once the running handler returns.
  static void Dispose(std::unique_ptr<TViewForm> form);

  IShellBrowser *Browser() const { return browser_.Get(); }
  const TMergedMenu &Menu() const { return menu_; }

  // The view's UIActivate: activation lets 1324 merge (a late one after deactivation does
  // nothing); deactivation gives the browser its menus back at once.
  void SetUIActive(bool active);
  bool UIActive() const { return uiActive_; }

 protected:
  void Dispatch(TMessage &msg) final;
  // Keeps the form while a nested message loop runs outside its window procedure (a drag): a view
  // that lets go of it meanwhile has it deleted when the hold ends.
  class THold {
   public:
    explicit THold(TViewForm &form) : form_(form) { ++form_.depth_; }
    ~THold() {
      if (--form_.depth_ == 0 && form_.orphaned_) delete &form_;
    }
    THold(const THold &) = delete;
    THold &operator=(const THold &) = delete;

   private:
    TViewForm &form_;
  };
  // Messages of the derived form; the default answers nothing of its own.
  virtual void HandleMessage(TMessage &msg) { DefaultHandler(msg); }
  virtual void WMInitBrowserControls_(TMessage &msg) { msg.Result = 0; }
  void WMActivateTreeView_(TMessage &msg);
  // Deactivation: the merged menu goes (the browser's pop-ups survive without our items).
  virtual void OnUIDeactivate() { menu_.Teardown(); }

  TMergedMenu menu_;

 private:
  TComPtr<IShellBrowser> browser_;
  TModuleRef module_;
  int depth_ = 0;
  bool orphaned_ = false;
  bool uiActive_ = false;
};

// IShellView for both views; the derived view makes its form.
class TShellView : public IShellView {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetWindow(HWND *hwnd) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG *) override { return E_NOTIMPL; }
  STDMETHODIMP EnableModeless(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP UIActivate(UINT state) override;
  STDMETHODIMP Refresh() override { return E_NOTIMPL; }
  STDMETHODIMP CreateViewWindow(IShellView *previous, LPCFOLDERSETTINGS settings,
                                IShellBrowser *browser, RECT *rect, HWND *hwnd) override;
  STDMETHODIMP DestroyViewWindow() override;
  STDMETHODIMP GetCurrentInfo(LPFOLDERSETTINGS) override { return E_NOTIMPL; }
  STDMETHODIMP AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SaveViewState() override { return E_NOTIMPL; }
  STDMETHODIMP SelectItem(PCUITEMID_CHILD, SVSIF) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemObject(UINT, REFIID, void **ppv) override;

 protected:
  TShellView() = default;
  virtual ~TShellView();
  virtual std::unique_ptr<TViewForm> MakeForm(IShellBrowser *browser) = 0;

 private:
  volatile LONG refs_ = 1;
  TModuleRef module_;
  TComPtr<IShellBrowser> browser_;
  HWND browserWnd_ = nullptr;
  std::unique_ptr<TViewForm> form_;
  bool activated_ = false;
};
