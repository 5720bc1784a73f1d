/*
 * Hosts a view's form inside a shell browser's window. TShellView implements IShellView:
 * CreateViewWindow makes the form through the derived MakeForm and places it, UIActivate switches
 * it active or inactive, and DestroyViewWindow or the destructor gives it up. TViewForm::Dispatch
 * counts how deeply its handlers are nested. Dispose destroys the window and, while a handler
 * still runs, leaves the form to delete itself once the outermost handler (or a THold) finishes.
 * Setup work after activation is posted, so it runs later inside the form's own handler.
 */
#include "folder/QFViews.h"

TViewForm::TViewForm(IShellBrowser *browser) : browser_(TComPtr<IShellBrowser>::Share(browser)) {}

// Teardown after an earlier one (at WM_DESTROY or deactivation) returns at once.
TViewForm::~TViewForm() {
  DestroyWnd();
  menu_.Teardown();
}

// With no handler running, the unique_ptr deletes the form on return. Otherwise release() keeps it
// alive, and the form deletes itself when depth_ falls to 0. A null form does nothing.
void TViewForm::Dispose(std::unique_ptr<TViewForm> form) {
  if (!form) return;
  form->DestroyWnd();
  if (form->depth_ > 0)
    form.release()->orphaned_ = true;  // deleted when its outermost handler returns
}

void TViewForm::Dispatch(TMessage &msg) {
  // Nested dispatches, such as navigation run from inside a handler, raise depth_ further, so only
  // the outermost one can delete the form.
  ++depth_;
  try {
    switch (msg.Msg) {
      case WMInitBrowserControls:
        msg.Result = 0;
        // The message is posted, so the view may have been deactivated before it arrives, and the
        // derived setup is then skipped.
        if (uiActive_) WMInitBrowserControls_(msg);
        break;
      case WMActivateTreeView:
        WMActivateTreeView_(msg);
        break;
      case WM_DESTROY:
        // The browser's pop-ups go back to it before the bar goes.
        menu_.Teardown();
        HandleMessage(msg);
        break;
      default:
        HandleMessage(msg);
        break;
    }
  } catch (...) {
    msg.Result = 0;
  }
  // After delete this no member may be touched, which is why this is the last statement.
  if (--depth_ == 0 && orphaned_) delete this;
}

void TViewForm::SetUIActive(bool active) {
  // Repeating the current state does nothing, and only the change to inactive calls
  // OnUIDeactivate.
  if (uiActive_ == active) return;
  uiActive_ = active;
  if (!active) OnUIDeactivate();
}

void TViewForm::WMActivateTreeView_(TMessage &msg) {
  msg.Result = 0;
  HWND tree = nullptr;
  // Any failure, or a missing tree control, leaves focus where it was. Otherwise the tree's
  // top-level window is activated before the tree gets the focus.
  if (!browser_ || browser_->GetControlWindow(FCW_TREE, &tree) != S_OK || !tree) return;
  SetActiveWindow(GetAncestor(tree, GA_ROOT));
  SetFocus(tree);
}

// Going through Dispose keeps a form whose handler is running from being deleted under it.
TShellView::~TShellView() { TViewForm::Dispose(std::move(form_)); }

STDMETHODIMP TShellView::QueryInterface(REFIID riid, void **ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) ||
      IsEqualIID(riid, IID_IShellView)) {
    *ppv = static_cast<IShellView *>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// refs_ starts at 1, the creator's reference, and Release deletes the view when the count reaches
// 0.
STDMETHODIMP_(ULONG) TShellView::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) TShellView::Release() {
  const LONG r = InterlockedDecrement(&refs_);
  if (r == 0) delete this;
  return static_cast<ULONG>(r);
}

STDMETHODIMP TShellView::GetWindow(HWND *hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = form_ ? form_->Handle() : nullptr;
  return S_OK;
}

STDMETHODIMP TShellView::GetItemObject(UINT, REFIID, void **ppv) {
  if (ppv) *ppv = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP TShellView::CreateViewWindow(IShellView *, LPCFOLDERSETTINGS, IShellBrowser *browser,
                                          RECT *rect, HWND *hwnd) {
  try {
    if (!hwnd) return E_POINTER;
    *hwnd = nullptr;
    if (!browser || !rect) return E_INVALIDARG;
    // One form per view: a second call would leak the first.
    if (form_) return E_UNEXPECTED;
    // Each failure below resets browser_, so a view without a form holds no browser reference.
    browser_ = TComPtr<IShellBrowser>::Share(browser);
    browserWnd_ = nullptr;
    if (FAILED(browser->GetWindow(&browserWnd_)) || !browserWnd_) {
      browser_.Reset();
      return E_FAIL;
    }
    std::unique_ptr<TViewForm> form = MakeForm(browser);
    if (!form || !form->Create(browserWnd_)) {
      browser_.Reset();
      return E_FAIL;
    }
    // The form is kept only once its window exists. The size comes from rect, so left 10 and right
    // 410 give a width of 400.
    form_ = std::move(form);
    SetWindowPos(form_->Handle(), nullptr, rect->left, rect->top, rect->right - rect->left,
                 rect->bottom - rect->top, SWP_NOZORDER | SWP_NOACTIVATE);
    *hwnd = form_->Handle();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

STDMETHODIMP TShellView::UIActivate(UINT state) {
  try {
    if (state == SVUIA_DEACTIVATE) {
      // A browser deactivates a view before it destroys it, and may activate it again later:
      // our menu items leave its pop-ups now, and the next activation merges once more.
      if (form_) form_->SetUIActive(false);
      activated_ = false;
      return S_OK;
    }
    // Any other state returns S_OK and changes nothing.
    if (state != SVUIA_ACTIVATE_NOFOCUS && state != SVUIA_ACTIVATE_FOCUS) return S_OK;
    if (!form_ || !form_->Handle() || !browser_) return S_OK;
    HWND hwnd = form_->Handle();
    form_->SetUIActive(true);
    // activated_ makes OnViewWindowActive and the setup message happen once per activation;
    // SVUIA_DEACTIVATE clears it, so the next activation repeats both.
    if (!activated_) {
      browser_->OnViewWindowActive(this);
      PostMessageA(hwnd, WMInitBrowserControls, 0, 0);
      activated_ = true;
    }
    if (!IsWindowVisible(hwnd)) {
      ShowWindow(hwnd, SW_SHOW);
      // Posted rather than done at once, so the tree gets the focus after this call returns,
      // inside the form's handler.
      PostMessageA(hwnd, WMActivateTreeView, 0, 0);
    }
    return S_OK;
  } catch (...) {
    return S_OK;
  }
}

STDMETHODIMP TShellView::DestroyViewWindow() {
  try {
    // Dispose may defer the form's deletion; a null form_ is allowed. Clearing browser_ and
    // browserWnd_ lets a later CreateViewWindow start afresh.
    TViewForm::Dispose(std::move(form_));
    browser_.Reset();
    browserWnd_ = nullptr;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
