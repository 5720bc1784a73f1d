/*
 * The modeless options dialog, built on a private dialog window class. DialogProc links each
 * window to its TPropsWnd through DWLP_USER and routes messages to Dispatch. WM_INITDIALOG fills
 * the tabs, fixes the layout in pixels, creates one child dialog per page and sets the control
 * ranges. Each show loads the controls from the option variables; Apply and Ok store them, save
 * them and apply them. Ok, Cancel and the close box destroy the window: WM_DESTROY clears PropsWnd
 * and WM_NCDESTROY deletes the object. The message loop must route messages through
 * OptionsDialogMessage to get keyboard navigation and Ctrl+Tab.
 */
#include "app/PropsWnd.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "app/NotReallyWindow.h"
#include "app/OptionsDialogRes.h"
#include "app/PropsValues.h"
#include "common/QLHelp.h"
#include "app/Quill.h"
#include "settings/props.h"
#include "common/QLShellFolder.h"

TPropsWnd *PropsWnd = nullptr;

namespace {

// Index i is the same in PageIds, PageCaptions, the tab items and pages_.
constexpr int PageIds[PropsPageCount] = {FoldersPropsPage, ClipboardPropsPage, KeyboardPropsPage,
                                         TrayIconPage, PreviewWindowPage};
constexpr const char *PageCaptions[PropsPageCount] = {"Clipboard Vorn folders", "Clips stack", "Keyboard",
                                                      "Taskbar icon", "Preview window"};
// The item index is the stored QuickViewPlacement value, 0 to 4.
constexpr const char *PlacementItems[PlacementCount] = {"Auto select (default)", "Top-Left", "Top-Right",
                                                        "Bottom-Left", "Bottom-Right"};
// All five radios; LoadControls checks the one matching the stored action and unchecks the others.
constexpr int DoubleClickRadios[] = {TrayIconRB_DoNothingOnDoubleClick, TrayIconRB_OpenNotesBrowserOnDoubleClick,
                                     TrayIconRB_PlainTextOnDoubleClick, TrayIconRB_PauseOnDoubleClick,
                                     TrayIconRB_OpenPropsOnDoubleClick};

// Layout in pixels: the client area is fixed, whatever font the templates get.
constexpr int Margin = 7;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 6;

// LR_SHARED hands out a system-managed icon that is reused for the same request and must not be
// destroyed by the caller.
HICON OptionsIcon(int metric) {
  const int size = GetSystemMetrics(metric);
  return static_cast<HICON>(LoadImageA(TWindow::ModuleInstance(), "Icon_Options", IMAGE_ICON, size, size,
                                       LR_SHARED));
}

bool RegisterPropsClass() {
  HINSTANCE instance = TWindow::ModuleInstance();
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  // The class is registered once per process; later Create calls find it and return true.
  if (GetClassInfoExA(instance, PropsWndClassName, &existing)) return true;
  // A dialog class of our own, so that the dialog carries its icon in the class.
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  // A private dialog class needs DefDlgProc as its window procedure and DLGWINDOWEXTRA bytes of
  // window extra space.
  wc.lpfnWndProc = DefDlgProcA;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance;
  wc.hIcon = OptionsIcon(SM_CXICON);
  wc.hIconSm = OptionsIcon(SM_CXSMICON);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = PropsWndClassName;
  return RegisterClassExA(&wc) != 0;
}

bool CheckedFor(int id, void *context) {
  // A free function, so it fits DoubleClickAction's callback. A control that is missing counts as
  // unchecked.
  return static_cast<const TPropsWnd *>(context)->Control(id) &&
         SendMessageA(static_cast<const TPropsWnd *>(context)->Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace

TPropsWnd *TPropsWnd::Create() {
  // The tab, up-down and track-bar classes are registered before the template creates those
  // controls.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  if (!RegisterPropsClass()) return nullptr;
  auto *wnd = new TPropsWnd;
  // No parent and no owner: the dialog has its own taskbar button.
  if (!CreateDialogParamA(TWindow::ModuleInstance(), MAKEINTRESOURCEA(IDD_PROPSWND), nullptr, &DialogProc,
                          reinterpret_cast<LPARAM>(wnd))) {
    // A failed creation after WM_INITDIALOG has already freed it through WM_NCDESTROY.
    if (!wnd->hwnd_) delete wnd;
    return nullptr;
  }
  PropsWnd = wnd;
  return wnd;
}

INT_PTR CALLBACK TPropsWnd::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TPropsWnd *self;
  // Messages that arrive before WM_INITDIALOG find DWLP_USER still 0, so they get FALSE and
  // default processing.
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<TPropsWnd *>(lParam);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
  } else {
    self = reinterpret_cast<TPropsWnd *>(GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  if (!self) return FALSE;
  TMessage m{msg, wParam, lParam, 0};
  bool handled = false;
  // Nothing may unwind through the system's dialog procedure call.
  try {
    // Dispatch's bool decides whether the message counts as handled; m.Result carries its value.
    handled = self->Dispatch(m);
  } catch (...) {
    handled = false;
  }
  if (msg == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message the window gets. The slot is cleared before the delete, so
    // no later lookup can reach the freed object.
    SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    delete self;
    return FALSE;
  }
  // FALSE: the dialog is created hidden, and a control focused now would activate it in the
  // background; it takes the focus when it is shown and activated.
  if (msg == WM_INITDIALOG) return FALSE;
  // A handler may have destroyed the dialog (Ok, Cancel): the window and the object are gone.
  if (handled && IsWindow(hwnd)) SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, m.Result);
  return handled ? TRUE : FALSE;
}

INT_PTR CALLBACK TPropsWnd::PageProc(HWND, UINT, WPARAM, LPARAM) {
  // The pages only hold controls; FALSE to WM_INITDIALOG keeps the focus where it is.
  return FALSE;
}

bool TPropsWnd::Dispatch(TMessage &msg) {
  switch (msg.Msg) {
    case WM_INITDIALOG: OnCreate(); return true;
    case WM_SHOWWINDOW:
      // Shown by a call (lParam 0), not uncovered: each show loads the controls.
      if (msg.WParam && msg.LParam == 0) OnShow();
      // false, so the default processing still shows the window.
      return false;
    case WM_COMMAND: WMCommand(msg); return true;
    case WM_NOTIFY: WMNotify(msg); return true;
    case WM_CLOSE: OnClose(); return true;
    case WM_HELP: OnHelp(msg); return true;
    case WM_DESTROY: OnDestroy(); return false;
    default: return false;
  }
}

void TPropsWnd::OnCreate() {
  SetWindowContextHelpId(hwnd_, PropsHelpContext);
  SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(OptionsIcon(SM_CXICON)));
  SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(OptionsIcon(SM_CXSMICON)));
  HWND tabs = GetDlgItem(hwnd_, PropsPages);
  for (int i = 0; i < PropsPageCount; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char *>(PageCaptions[i]);
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  // LayOut runs first because CreatePages sizes the pages to the tab control's display area, which
  // LayOut sets.
  LayOut();
  CreatePages();

  // Form defaults only. LoadControls replaces them with the stored values each time the dialog is
  // shown.
  const struct {
    int id, low, high, position;
  } upDowns[] = {
      {ClipboardUpDown_SaveClipsMaxCount, SaveCountMin, SaveCountMax, SaveCountFormDefault},
      {ClipboardUpDown_SaveClipsMaxSize, SaveSizeMin, SaveSizeMax, SaveSizeFormDefault},
      {GeneralUpDown_ActivateByShiftDelay, DelayMin, DelayMax, DelayFormDefault},
  };
  for (const auto &u : upDowns) {
    SendMessageA(Control(u.id), UDM_SETRANGE32, u.low, u.high);
    SetUpDownPosition(u.id, u.position);
  }
  // With a zero-second acceleration, every up-down click changes the delay by 50 from the start,
  // for example 500 to 550.
  UDACCEL step{0, DelayStep};
  SendMessageA(Control(GeneralUpDown_ActivateByShiftDelay), UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));

  HWND placement = Control(PreviewWindowCB_WhereToShow);
  for (const char *item : PlacementItems)
    SendMessageA(placement, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  HWND delay = Control(PreviewWindowTB_Delay);
  // Track-bar positions 0 to 20 index QVTimeFactors.
  SendMessageA(delay, TBM_SETRANGEMAX, TRUE, FactorPositions - 1);
  SendMessageA(delay, TBM_SETTICFREQ, 1, 0);

  SelectPage(0);
}

void TPropsWnd::LayOut() {
  // The client size is set here in pixels: the dialog font must not change it.
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE));
  RECT frame{0, 0, PropsClientWidth, PropsClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred on the primary screen.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  // With the header's sizes: buttonTop = 293 - 7 - 23 = 263. The buttons start at 344 - 7 - 225 -
  // 12 = 100, giving Ok at 100, Cancel at 181 and Apply at 262, which ends at 337, one margin from
  // the right edge. The tab control is 330 by 250 at (7, 7).
  const int buttonTop = PropsClientHeight - Margin - ButtonHeight;
  const int buttons[] = {OkBttn, CancelBttn, ApplyBttn};
  int left = PropsClientWidth - Margin - 3 * ButtonWidth - 2 * ButtonGap;
  for (int id : buttons) {
    SetWindowPos(GetDlgItem(hwnd_, id), nullptr, left, buttonTop, ButtonWidth, ButtonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    left += ButtonWidth + ButtonGap;
  }
  SetWindowPos(GetDlgItem(hwnd_, PropsPages), nullptr, Margin, Margin, PropsClientWidth - 2 * Margin,
               buttonTop - 2 * Margin + 1, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TPropsWnd::CreatePages() {
  HWND tabs = GetDlgItem(hwnd_, PropsPages);
  RECT area{};
  GetClientRect(tabs, &area);
  // FALSE turns the tab control's own rectangle into its display area. The mapping then gives the
  // area in dialog coordinates, because the pages are children of the dialog, not of the tab
  // control.
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  MapWindowPoints(tabs, hwnd_, reinterpret_cast<POINT *>(&area), 2);
  for (int i = 0; i < PropsPageCount; ++i) {
    HWND page = CreateDialogParamA(TWindow::ModuleInstance(), MAKEINTRESOURCEA(PageIds[i]), hwnd_, &PageProc, 0);
    // A page that fails to load leaves its pages_ slot null; SelectPage and Control skip null
    // slots.
    if (!page) continue;
    pages_[i] = page;
    // The page window carries its template id, so Control with a page id finds the page itself.
    SetWindowLongPtrA(page, GWLP_ID, PageIds[i]);
    EnableThemeDialogTexture(page, ETDT_ENABLETAB);
    // Above the tab control, which clips its siblings: the page's controls come first for Tab.
    SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
  }
}

HWND TPropsWnd::Page(int index) const {
  return index >= 0 && index < PropsPageCount ? pages_[index] : nullptr;
}

int TPropsWnd::CurrentPage() const {
  return static_cast<int>(SendMessageA(GetDlgItem(hwnd_, PropsPages), TCM_GETCURSEL, 0, 0));
}

void TPropsWnd::SelectPage(int index) {
  // An out-of-range index is ignored and the current page stays selected.
  if (index < 0 || index >= PropsPageCount) return;
  SendMessageA(GetDlgItem(hwnd_, PropsPages), TCM_SETCURSEL, index, 0);
  for (int i = 0; i < PropsPageCount; ++i)
    if (pages_[i]) ShowWindow(pages_[i], i == index ? SW_SHOW : SW_HIDE);
}

HWND TPropsWnd::Control(int id) const {
  // The dialog is searched first, then the pages in order. Ids are unique over the whole dialog,
  // so the first match is the only one.
  if (HWND control = GetDlgItem(hwnd_, id)) return control;
  for (HWND page : pages_)
    if (HWND control = page ? GetDlgItem(page, id) : nullptr) return control;
  return nullptr;
}

bool TPropsWnd::Checked(int id) const { return CheckedFor(id, const_cast<TPropsWnd *>(this)); }

void TPropsWnd::Check(int id, bool on) {
  SendMessageA(Control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

int TPropsWnd::UpDownPosition(int id) const {
  return static_cast<int>(SendMessageA(Control(id), UDM_GETPOS32, 0, 0));
}

void TPropsWnd::SetUpDownPosition(int id, int position) {
  SendMessageA(Control(id), UDM_SETPOS32, 0, position);
}

void TPropsWnd::LoadControls() {
  JunctionPoint = ReadJunctionPoint();
  // Any stored value other than JunctionMyComputer shows the Desktop choice.
  const bool myComputer = JunctionPoint == JunctionMyComputer;
  Check(FolderLocationRB_Desktop, !myComputer);
  Check(FolderLocationRB_MyComputer, myComputer);

  SetUpDownPosition(GeneralUpDown_ActivateByShiftDelay, DelayPosition(ClipperActivationDelay));
  SetUpDownPosition(ClipboardUpDown_SaveClipsMaxCount, SaveCountPosition(SaveClipsMaxCount));
  SetUpDownPosition(ClipboardUpDown_SaveClipsMaxSize, SaveSizePosition(SaveClipsMaxSize));
  Check(GeneralCB_ListenForCtrl, ListenForCtrl);
  Check(GeneralCB_ListenForShift, ListenForShift);
  Check(ClipboardCB_SaveClips, SaveClipsStack);
  Check(ClipboardCB_SaveClipsMaxSize, LimitClipsSizeOnSave);
  Check(ClipboardCB_SkipPrivateClips, SkipPrivateClips);
  Check(TrayIconCB_ShowIcon, ShowTrayIcon);
  SendMessageA(Control(PreviewWindowCB_WhereToShow), CB_SETCURSEL, PlacementIndex(QuickViewPlacement), 0);

  SendMessageA(Control(PreviewWindowTB_Delay), TBM_SETPOS, TRUE, FactorPosition(QVTimeMultiplier));
  Check(PreviewWindowCB_SolidBG, SolidBackgroundChecked(QuickViewBackground));

  const int radio = DoubleClickRadio(OnDoubleClick);
  // Exactly one radio ends up checked, or none when DoubleClickRadio returned 0.
  for (int id : DoubleClickRadios) Check(id, id == radio);
}

void TPropsWnd::StoreControls() {
  JunctionPoint = JunctionDesktop;
  // Desktop unless only the My Computer radio is checked.
  if (!Checked(FolderLocationRB_Desktop) && Checked(FolderLocationRB_MyComputer)) JunctionPoint = JunctionMyComputer;

  // The same clamps as in LoadControls apply, so a stored value always lies inside the control's
  // range.
  ClipperActivationDelay = DelayPosition(UpDownPosition(GeneralUpDown_ActivateByShiftDelay));
  ListenForCtrl = Checked(GeneralCB_ListenForCtrl);
  ListenForShift = Checked(GeneralCB_ListenForShift);
  SaveClipsStack = Checked(ClipboardCB_SaveClips);
  SaveClipsMaxCount = SaveCountPosition(UpDownPosition(ClipboardUpDown_SaveClipsMaxCount));
  LimitClipsSizeOnSave = Checked(ClipboardCB_SaveClipsMaxSize);
  SkipPrivateClips = Checked(ClipboardCB_SkipPrivateClips);
  SaveClipsMaxSize = SaveSizePosition(UpDownPosition(ClipboardUpDown_SaveClipsMaxSize));
  // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected; PlacementIndex turns that into 0.
  QuickViewPlacement =
      PlacementIndex(static_cast<int>(SendMessageA(Control(PreviewWindowCB_WhereToShow), CB_GETCURSEL, 0, 0)));
  QVTimeMultiplier = FactorAt(static_cast<int>(SendMessageA(Control(PreviewWindowTB_Delay), TBM_GETPOS, 0, 0)));
  QuickViewBackground = Checked(PreviewWindowCB_SolidBG) ? 1 : 0;
  ShowTrayIcon = Checked(TrayIconCB_ShowIcon);

  OnDoubleClick = DoubleClickAction(&CheckedFor, this);

  // The values are saved to the registry before they are applied to the running program.
  SaveProperties();
  ApplyProperties();
}

void TPropsWnd::OnShow() { LoadControls(); }

void TPropsWnd::OnClose() {
  // The close box is Cancel.
  Clicked_CancelBttn();
}

void TPropsWnd::OnDestroy() {
  // Cleared only if this is still the registered dialog.
  if (PropsWnd == this) PropsWnd = nullptr;
}

void TPropsWnd::OnHelp(TMessage &msg) {
  // The application's help event answers every window's F1.
  if (quill::MainWindow && quill::MainWindow->Handle())
    SendMessageA(quill::MainWindow->Handle(), WM_HELP, 0, msg.LParam);
  else
    ShowHelp();
  msg.Result = TRUE;
}

void TPropsWnd::WMCommand(TMessage &msg) {
  msg.Result = 0;
  const int code = HIWORD(msg.WParam);
  // Only button clicks matter; other notifications from the controls are ignored.
  if (code != BN_CLICKED) return;
  switch (LOWORD(msg.WParam)) {
    case OkBttn: Clicked_OkBttn(); return;
    case CancelBttn: Clicked_CancelBttn(); return;
    case ApplyBttn: Clicked_ApplyBttn(); return;
    default: return;
  }
}

void TPropsWnd::WMNotify(TMessage &msg) {
  msg.Result = 0;
  const auto *header = reinterpret_cast<const NMHDR *>(msg.LParam);
  // Shows the page of the newly selected tab.
  if (header && header->idFrom == PropsPages && header->code == static_cast<UINT>(TCN_SELCHANGE))
    SelectPage(CurrentPage());
}

void TPropsWnd::Clicked_OkBttn() {
  // The store must come first: CloseOptionsDialog destroys the window, and WM_NCDESTROY deletes
  // this object.
  StoreControls();
  CloseOptionsDialog();
}

void TPropsWnd::Clicked_CancelBttn() { CloseOptionsDialog(); }

void TPropsWnd::Clicked_ApplyBttn() { StoreControls(); }

void OpenOptionsDialog(int page) {
  if (!PropsWnd && !TPropsWnd::Create()) return;
  HWND dialog = PropsWnd->Handle();
  PropsWnd->SelectPage(page);
  // Shown without activation and then made the foreground window: activated while another
  // program still has the foreground, it would keep an inactive caption.
  if (IsIconic(dialog))
    ShowWindow(dialog, SW_RESTORE);
  else if (!IsWindowVisible(dialog))
    ShowWindow(dialog, SW_SHOWNA);
  SetForegroundWindow(dialog);
}

void CloseOptionsDialog() {
  // DestroyWindow runs WM_DESTROY and WM_NCDESTROY, which clear PropsWnd and delete the object;
  // the assignment below also covers a dialog without a window.
  if (PropsWnd && PropsWnd->Handle()) DestroyWindow(PropsWnd->Handle());
  PropsWnd = nullptr;
}

bool OptionsDialogMessage(MSG &msg) {
  if (!PropsWnd || !PropsWnd->Handle()) return false;
  HWND dialog = PropsWnd->Handle();
  // IsChild also accepts deeper descendants, so controls on the pages count as part of the dialog.
  if (msg.hwnd != dialog && !IsChild(dialog, msg.hwnd)) return false;
  if (msg.message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) &&
      (msg.wParam == VK_TAB || msg.wParam == VK_NEXT || msg.wParam == VK_PRIOR)) {
    const bool back = msg.wParam == VK_PRIOR || (msg.wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
    // Backward from page 0: (0 + 4) % 5 = 4. Forward from page 4: (4 + 1) % 5 = 0.
    const int next = (PropsWnd->CurrentPage() + (back ? PropsPageCount - 1 : 1)) % PropsPageCount;
    PropsWnd->SelectPage(next);
    // The focused control may sit on the page just hidden.
    SetFocus(GetDlgItem(dialog, PropsPages));
    return true;
  }
  // Tab, Enter, Esc and the arrow keys get the standard dialog handling.
  return IsDialogMessageA(dialog, &msg) != FALSE;
}
