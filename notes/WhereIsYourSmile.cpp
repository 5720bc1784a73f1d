// TWhereIsYourSmile: creation, destruction, controls and their layout, placement and visibility,
// and the routing of the window's messages.
#include "notes/WhereIsYourSmile.h"

#include <richedit.h>

#include <algorithm>

#include "settings/ProgramState.h"
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "notes/RecordsFile.h"
#include "notes/WhereIsYourSmileImpl.h"
#include "notes/WhereIsYourSmileRes.h"

namespace quill {
// OnDestroy resets this to nullptr only when it still points at this window.
TWhereIsYourSmile *NotesWindow = nullptr;
}  // namespace quill

namespace {

// Equals the number of glyphs in the button strip. The image list is created with room for this
// many, and ButtonIds lists the commands in glyph order 0 to 10.
constexpr int ButtonCount = 11;
// Toolbar commands in the order of their glyphs in the button strip.
constexpr int ButtonIds[ButtonCount] = {
    IDC_BROWSELEFTBTN, IDC_SELECTBTN, IDC_BROWSERIGHTBTN, IDC_NEWNOTEBTN, IDC_DELNOTEBTN,
    IDC_UNDELETEBTN, IDC_CUTBTN, IDC_COPYBTN, IDC_PASTEBTN, IDC_PASTELOCKBTN, IDC_HELPBTN};
// Pixel width of the two small buttons beside Delete and Paste (Undelete and Paste mode).
constexpr int NarrowButtonWidth = 14;
// The status bar's two parts have right edges at 100 and 150 pixels, so the page panel spans 0 to
// 100 and the second panel 100 to 150.
constexpr int StatusPageWidth = 100;
constexpr int StatusSecondWidth = 50;

// The library is loaded on the first call only, through the function-local static, and stays
// loaded. Loading it registers the "RichEdit20A" window class that the editor is created from.
HMODULE LoadRichEdit() {
  static HMODULE module = LoadLibraryA("riched20.dll");
  return module;
}

}  // namespace

// Tooltip text for each toolbar command, padded with a space on each side; nullptr for any other
// id.
const char *NotesButtonHint(int id) {
  switch (id) {
    case IDC_BROWSELEFTBTN: return " Previous (Ctrl+PgUp) ";
    case IDC_SELECTBTN: return " Select page ";
    case IDC_BROWSERIGHTBTN: return " Next (Ctrl+PgDn) ";
    case IDC_NEWNOTEBTN: return " New note (page) ";
    case IDC_DELNOTEBTN: return " Delete page (Ctrl+Del) ";
    case IDC_UNDELETEBTN: return " Restore deleted page ";
    case IDC_CUTBTN: return " Cut (Shift+Del) ";
    case IDC_COPYBTN: return " Copy (Ctrl+Ins) ";
    case IDC_PASTEBTN: return " Paste (Shift+Ins) ";
    case IDC_PASTELOCKBTN: return " Paste mode ";
    case IDC_HELPBTN: return " Help/support ";
    default: return nullptr;
  }
}

TWhereIsYourSmile::TWhereIsYourSmile() : impl_(new TImpl(*this)) {}

// The window is destroyed before impl_ is deleted, because OnDestroy still calls into impl_.
TWhereIsYourSmile::~TWhereIsYourSmile() {
  DestroyWnd();
  delete impl_;
}


bool TWhereIsYourSmile::Create(bool showAtStart) {
  showAtStart_ = showAtStart;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  // Loaded before the window exists, because WM_CREATE builds the rich edit control.
  LoadRichEdit();
  // The design size is the client area; the window adds its frame and menu bar.
  RECT r{0, 0, NotesClientWidth, NotesClientHeight};
  // The menu flag is TRUE, so the menu bar's height is added along with the frame.
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_APPWINDOW);
  // No owner window and WS_EX_APPWINDOW: the browser has a taskbar button of its own.
  return CreateWnd(WhereIsYourSmileClassName, NotesDesignCaption,
                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_APPWINDOW, NotesDesignLeft,
                   NotesDesignTop, r.right - r.left, r.bottom - r.top, nullptr,
                   LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_NOTESMAINMENU)));
}

void TWhereIsYourSmile::OnCreate() {
  MainMenu = GetMenu(Handle());
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_NOTESWINDOW));
  SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // A separate 16×16 image is loaded for the small icon so the system does not have to shrink the
  // large one.
  HICON small = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr),
                                              MAKEINTRESOURCEA(IDI_NOTESWINDOW), IMAGE_ICON, 16, 16, 0));
  SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  CreateControls();

  // 1. Placement and state.
  RestorePlacement();
  // 2.–7. Store, files, editor filter, viewer chain, loads.
  SavedEditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(EditBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditFilterProc)));
  SetPropA(EditBox, NotesEditorProp, this);
  impl_->Create();
  recent_.SetHotFiles(impl_->HotFiles());
  recent_.Load(GetPropString(QLNotesSubkey, "RecentNotesFiles", ""), RegularFileExists);
  // Paste mode starts off, and both the paste-lock popup and the main menu show that.
  AutoPasteMode = 0;
  CheckMenuRadioItem(PasteLockMenu, IDM_UNLOCKPASTE, IDM_LOCK_BOTTOM, IDM_UNLOCKPASTE, MF_BYCOMMAND);
  CheckMenuRadioItem(MainMenu, IDM_AUTOPASTE_OFF, IDM_AUTOPASTE_BOTTOM, IDM_AUTOPASTE_OFF, MF_BYCOMMAND);
  // Joins the clipboard viewer chain. NextViewer is the window after this one, which OnDestroy
  // needs in order to leave the chain.
  NextViewer = SetClipboardViewer(Handle());
  impl_->LoadAtStart();
  selection::SetSelectionPages(impl_->Pages());

  // 8. Shown when "-OPEN" asked for it, or when it was visible at the last exit.
  const bool wanted = showAtStart_ ||
                      (!quill::OpenOptionsAtStart && GetPropBool(QLNotesSubkey, "Visible", false));
  // The unsigned cast makes a negative stored value huge, so it fails the range check. For
  // example, -1 becomes 4294967295.
  uint32_t current = static_cast<uint32_t>(GetPropInt(QLNotesSubkey, "CurrentNote", 0));
  if (current >= NotesCount()) {
    // An out-of-range stored page keeps the window hidden, unless "-OPEN" asked for it.
    if (!showAtStart_) {
      // Record 0 is shown in the editor, but bringToFront is false, so the window stays hidden.
      SelectNote(0, true, false);
      return;
    }
    current = 0;
  }
  SelectNote(current, true, wanted);
}

void TWhereIsYourSmile::OnDestroy() {
  // The selection code loses the pages first, so it cannot reach them while the window is torn
  // down.
  selection::SetSelectionPages(nullptr);
  // busy_ makes Busy() true during the final save, so RunPendingOpens, if the message loop runs
  // meanwhile, opens nothing.
  ++busy_;
  impl_->SaveModified();
  SetPropInt(QLNotesSubkey, "CurrentNote", static_cast<int>(CurrentNote()));
  SavePlacement();
  ChangeClipboardChain(Handle(), NextViewer);
  NextViewer = nullptr;
  impl_->Destroy();
  // The editor's procedure and property are restored only if the subclassing happened.
  if (EditBox && SavedEditProc) {
    SetWindowLongPtrA(EditBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SavedEditProc));
    RemovePropA(EditBox, NotesEditorProp);
  }
  --busy_;
  // Queued opens are dropped and the poll timer is stopped, so its callback cannot run on a window
  // being destroyed.
  pendingOpens_.clear();
  ThreadTimers::Stop(pendingTimer_);
  dynamicItems_.clear();
  freeItems_.clear();
  // These popups are not attached to the window, so they are destroyed here; the main menu goes
  // with the window.
  if (NotesMenu) DestroyMenu(NotesMenu);
  if (PasteLockMenu) DestroyMenu(PasteLockMenu);
  NotesMenu = PasteLockMenu = nullptr;
  if (buttonImages_) ImageList_Destroy(buttonImages_);
  if (menuImages_) ImageList_Destroy(menuImages_);
  buttonImages_ = menuImages_ = nullptr;
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  if (quill::NotesWindow == this) quill::NotesWindow = nullptr;
}

void TWhereIsYourSmile::CreateControls() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HDC screen = GetDC(nullptr);
  // Converts 8 points to pixels for the screen's DPI; the negative value asks for character
  // height. At 96 DPI, MulDiv(8, 96, 72) gives 11, so the height is -11.
  const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  font_ = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");

  buttonImages_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, ButtonCount, 0);
  if (HBITMAP strip = static_cast<HBITMAP>(
          LoadImageA(instance, MAKEINTRESOURCEA(IDB_NOTESBUTTONS), IMAGE_BITMAP, 0, 0, 0))) {
    // Magenta pixels in the strip become transparent.
    ImageList_AddMasked(buttonImages_, strip, RGB(255, 0, 255));
    DeleteObject(strip);
  }
  menuImages_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, MenuImageCount, 0);
  if (HBITMAP strip = static_cast<HBITMAP>(
          LoadImageA(instance, MAKEINTRESOURCEA(IDB_NOTESMENUIMAGES), IMAGE_BITMAP, 0, 0, 0))) {
    ImageList_AddMasked(menuImages_, strip, RGB(255, 0, 255));
    DeleteObject(strip);
  }

  // CCS_NORESIZE and CCS_NOPARENTALIGN stop the bars from sizing and placing themselves;
  // LayoutControls places them. The Help button has a bar of its own so it can sit at the right
  // edge.
  const DWORD barStyle = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                         CCS_NORESIZE | CCS_NOPARENTALIGN;
  ToolBar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", barStyle, 0, 0, 0, 0, Handle(),
                            reinterpret_cast<HMENU>(IDC_TOOLBAR), instance, nullptr);
  HelpBar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", barStyle, 0, 0, 0, 0, Handle(),
                            reinterpret_cast<HMENU>(IDC_HELPBAR), instance, nullptr);
  for (HWND bar : {ToolBar, HelpBar}) {
    // The structure size must be set before any button is added, and both bars share one image
    // list.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(buttonImages_));
  }
  auto button = [](int image, int id, BYTE style) {
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = id;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = style;
    return b;
  };
  TBBUTTON sep{};
  // For a separator, iBitmap holds its width in pixels, here 6.
  sep.iBitmap = 6;
  sep.fsStyle = TBSTYLE_SEP;
  // Glyphs 0 to 9 follow ButtonIds; Paste is a check button, so it can show a pressed state. Glyph
  // 10, Help, goes on the other bar.
  const TBBUTTON buttons[] = {
      button(0, IDC_BROWSELEFTBTN, TBSTYLE_BUTTON), button(1, IDC_SELECTBTN, TBSTYLE_BUTTON),
      button(2, IDC_BROWSERIGHTBTN, TBSTYLE_BUTTON), sep,
      button(3, IDC_NEWNOTEBTN, TBSTYLE_BUTTON), button(4, IDC_DELNOTEBTN, TBSTYLE_BUTTON),
      button(5, IDC_UNDELETEBTN, TBSTYLE_BUTTON), sep,
      button(6, IDC_CUTBTN, TBSTYLE_BUTTON), button(7, IDC_COPYBTN, TBSTYLE_BUTTON),
      button(8, IDC_PASTEBTN, TBSTYLE_CHECK), button(9, IDC_PASTELOCKBTN, TBSTYLE_BUTTON)};
  SendMessageA(ToolBar, TB_ADDBUTTONSA, sizeof buttons / sizeof buttons[0],
               reinterpret_cast<LPARAM>(buttons));
  const TBBUTTON help = button(10, IDC_HELPBTN, TBSTYLE_BUTTON);
  SendMessageA(HelpBar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&help));
  // The two menu buttons beside Delete and Paste are narrow.
  for (int id : {IDC_UNDELETEBTN, IDC_PASTELOCKBTN}) {
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    info.cx = NarrowButtonWidth;
    SendMessageA(ToolBar, TB_SETBUTTONINFOA, id, reinterpret_cast<LPARAM>(&info));
  }

  EditBox = CreateWindowExA(WS_EX_CLIENTEDGE, "RichEdit20A", "",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                ES_WANTRETURN | ES_NOHIDESEL | ES_DISABLENOSCROLL,
                            0, 0, 0, 0, Handle(), reinterpret_cast<HMENU>(IDC_EDITBOX), instance, nullptr);
  SendMessageA(EditBox, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // Records of any length: the editor's own limit (64 KB) would cut long ones.
  SendMessageA(EditBox, EM_EXLIMITTEXT, 0, NotesEditorTextLimit);
  // With this mask the editor reports text changes and selection changes to this window.
  SendMessageA(EditBox, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
  // The rich edit control accepts a text mode change only while it is empty, so this runs before
  // any text is set.
  SendMessageA(EditBox, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO, 0);

  StatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0,
                              0, 0, 0, Handle(), reinterpret_cast<HMENU>(IDC_STATUSBAR), instance, nullptr);
  SendMessageA(StatusBar, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  const int parts[] = {StatusPageWidth, StatusPageWidth + StatusSecondWidth};
  SendMessageA(StatusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));

  NotesMenu = CreatePopupMenu();
  PasteLockMenu = CreatePopupMenu();
  AppendMenuA(PasteLockMenu, MF_STRING, IDM_UNLOCKPASTE, "Paste manually only");
  AppendMenuA(PasteLockMenu, MF_STRING, IDM_LOCK_CARET, "Automatically - follow caret");
  AppendMenuA(PasteLockMenu, MF_STRING, IDM_LOCK_TOP, "Auto - on top of page");
  AppendMenuA(PasteLockMenu, MF_STRING, IDM_LOCK_BOTTOM, "Auto - at the bottom");
  // Every paste mode item is a radio item, checked or not (a menu resource cannot say so).
  for (UINT id : {IDM_UNLOCKPASTE, IDM_LOCK_CARET, IDM_LOCK_TOP, IDM_LOCK_BOTTOM, IDM_AUTOPASTE_OFF,
                  IDM_AUTOPASTE_CARET, IDM_AUTOPASTE_TOP, IDM_AUTOPASTE_BOTTOM}) {
    // Ids from IDM_UNLOCKPASTE up are looked up in the paste-lock popup, the others in the main
    // menu. An id not found in its menu is skipped.
    HMENU menu = id >= IDM_UNLOCKPASTE ? PasteLockMenu : GetMenu(Handle());
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    if (!GetMenuItemInfoA(menu, id, FALSE, &info)) continue;
    info.fType |= MFT_RADIOCHECK;
    SetMenuItemInfoA(menu, id, FALSE, &info);
  }
  // Lays out once all the controls exist, before any WM_SIZE.
  LayoutControls();
}

void TWhereIsYourSmile::LayoutControls() {
  RECT client;
  GetClientRect(Handle(), &client);
  const int width = client.right - client.left;
  // Low word is the button width, high word the height. With 23×22 buttons, the bars are 24 high
  // and the Help bar is 25 wide.
  const DWORD size = static_cast<DWORD>(SendMessageA(ToolBar, TB_GETBUTTONSIZE, 0, 0));
  const int barHeight = HIWORD(size) + 2;
  const int helpWidth = LOWORD(size) + 2;
  // A client narrower than the Help bar gives the toolbar zero width and puts the Help bar at x =
  // 0.
  MoveWindow(ToolBar, 0, 0, width > helpWidth ? width - helpWidth : 0, barHeight, TRUE);
  MoveWindow(HelpBar, width > helpWidth ? width - helpWidth : 0, 0, helpWidth, barHeight, TRUE);
  // Sending WM_SIZE makes the status bar reposition itself at the bottom; its height is then read
  // back.
  SendMessageA(StatusBar, WM_SIZE, 0, 0);
  RECT status;
  GetWindowRect(StatusBar, &status);
  const int statusHeight = status.bottom - status.top;
  const int editHeight = client.bottom - barHeight - statusHeight;
  // The editor fills the space between the bars, and its height is never negative.
  MoveWindow(EditBox, 0, barHeight, width, editHeight > 0 ? editHeight : 0, TRUE);
}

void TWhereIsYourSmile::RestorePlacement() {
  RECT frame;
  GetWindowRect(Handle(), &frame);
  int left = GetPropInt(QLNotesSubkey, "xPos", NotesDesignLeft);
  int top = GetPropInt(QLNotesSubkey, "yPos", NotesDesignTop);
  // Without stored values, the size of the frame that Create gave the window is kept.
  int width = GetPropInt(QLNotesSubkey, "Width", frame.right - frame.left);
  int height = GetPropInt(QLNotesSubkey, "Height", frame.bottom - frame.top);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // A left or top edge past the screen is first pulled back to the last pixel.
  if (screenW <= left) left = screenW - 1;
  if (screenH <= top) top = screenH - 1;
  // A stored rectangle must leave the window reachable: at least its minimum size, no larger than
  // the screen, and its caption bar on the screen with room to grab it.
  constexpr int Grip = 48;
  // Each size is at least the minimum and at most the screen, unless the screen is smaller than
  // the minimum. On a 1920-pixel-wide screen, a stored width of 5000 becomes 1920.
  width = std::min(std::max(width, NotesMinWidth), std::max(screenW, NotesMinWidth));
  height = std::min(std::max(height, NotesMinHeight), std::max(screenH, NotesMinHeight));
  // A window whose caption would lie beyond the 48-pixel grip is right-aligned to the screen, or
  // placed at 0 if it is wider than the screen. For example, left -1000 with width 800 has its
  // right edge at -200, so left becomes 1920 - 800 = 1120.
  if (left > screenW - Grip || left + width < Grip) left = std::max(0, screenW - width);
  // For example, a stored top of -20 gives min(-20, screenH - height), and then max with 0 gives
  // 0.
  if (top > screenH - Grip || top < 0) top = std::max(0, std::min(top, screenH - height));
  const int state = GetPropInt(QLNotesSubkey, "WndState", 0);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(Handle(), &wp);
  wp.rcNormalPosition = RECT{left, top, left + width, top + height};
  // The placement is set hidden, so restoring it shows nothing; whether the window appears is
  // decided in OnCreate.
  wp.showCmd = SW_HIDE;
  SetWindowPlacement(Handle(), &wp);
  RestoreState = TWindowState::Normal;
  // Stored state 1 means minimized and 2 maximized; any other value is Normal. RestoreState
  // follows only a stored maximized state, so ShowInFront brings that back.
  pendingState_ = state == 1 ? TWindowState::Minimized
                 : state == 2 ? TWindowState::Maximized
                              : TWindowState::Normal;
  if (pendingState_ == TWindowState::Maximized) RestoreState = TWindowState::Maximized;
}

void TWhereIsYourSmile::SavePlacement() {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(Handle(), &wp);
  // A hidden window saves the state it was restored with, held in pendingState_. The rectangle
  // saved is always the normal-position one, even while minimized or maximized.
  int state = 0;
  if (IsIconic(Handle()) || (!IsWindowVisible(Handle()) && pendingState_ == TWindowState::Minimized))
    state = 1;
  else if (IsZoomed(Handle()) ||
           (!IsWindowVisible(Handle()) && pendingState_ == TWindowState::Maximized))
    state = 2;
  SetPropInt(QLNotesSubkey, "WndState", state);
  const RECT &r = wp.rcNormalPosition;
  SetPropInt(QLNotesSubkey, "xPos", r.left);
  SetPropInt(QLNotesSubkey, "yPos", r.top);
  SetPropInt(QLNotesSubkey, "Width", r.right - r.left);
  SetPropInt(QLNotesSubkey, "Height", r.bottom - r.top);
}

void TWhereIsYourSmile::ShowInFront() {
  if (!Handle()) return;
  // From minimized, or hidden with a stored minimized state, back to the last other state.
  if (IsIconic(Handle()) || !IsWindowVisible(Handle())) {
    // Once shown, the pending state is spent, so SavePlacement goes by the real window state.
    pendingState_ = TWindowState::Normal;
    ShowWindow(Handle(), RestoreState == TWindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  }
  SetForegroundWindow(Handle());
}

void TWhereIsYourSmile::OnShowWindow(TMessage &msg) {
  // Only showing sets Visible; hiding through ShowWindow leaves it as it is.
  if (msg.WParam) SetPropBool(QLNotesSubkey, "Visible", true);
  DefaultHandler(msg);
}

// Closing only hides the window and records it as not visible for the next start.
void TWhereIsYourSmile::OnClose() {
  SetPropBool(QLNotesSubkey, "Visible", false);
  ShowWindow(Handle(), SW_HIDE);
}

void TWhereIsYourSmile::MIClicked_Close() {
  // Hidden without the close event: Visible keeps its value for the next start.
  ShowWindow(Handle(), SW_HIDE);
}

void TWhereIsYourSmile::OnSize(TMessage &msg) {
  // RestoreState keeps the last state other than minimized, for ShowInFront.
  if (msg.WParam != SIZE_MINIMIZED)
    RestoreState = msg.WParam == SIZE_MAXIMIZED ? TWindowState::Maximized : TWindowState::Normal;
  LayoutControls();
  msg.Result = 0;
}

void TWhereIsYourSmile::WMGetMinMaxInfo(TMessage &msg) {
  auto *info = reinterpret_cast<MINMAXINFO *>(msg.LParam);
  info->ptMinTrackSize.x = NotesMinWidth;
  info->ptMinTrackSize.y = NotesMinHeight;
  msg.Result = 0;
}

void TWhereIsYourSmile::RenewCaption() {
  SetWindowTextA(Handle(), FileCaptionNow().c_str());
}

std::string TWhereIsYourSmile::Caption() const {
  // Titles longer than 1023 characters are cut.
  char text[1024] = "";
  GetWindowTextA(Handle(), text, sizeof text);
  return text;
}

std::string TWhereIsYourSmile::PageText() const {
  char text[256] = "";
  const LRESULT length = SendMessageA(StatusBar, SB_GETTEXTLENGTHA, 0, 0);
  // A panel text of 256 characters or more is not read into the buffer; "" is returned instead.
  if (LOWORD(length) >= sizeof text) return "";
  SendMessageA(StatusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  std::string s = text;
  // Panel 0 is centred with a leading tab.
  if (!s.empty() && s[0] == '\t') s.erase(0, 1);
  return s;
}

// Busy while this window works (busy_) or while impl_ holds its save lock.
bool TWhereIsYourSmile::Busy() const { return busy_ > 0 || impl_->SaveLock() > 0; }

void TWhereIsYourSmile::OpenFromCommandLine(const std::string &path) {
  // The path is queued even when it could run at once, so that opens run in the order they
  // arrived.
  pendingOpens_.push_back(path);
  RunPendingOpens();
}

void TWhereIsYourSmile::RunPendingOpens() {
  while (!Busy() && !pendingOpens_.empty()) {
    // The path is copied before pop_front, because a reference to the front would dangle after it.
    const std::string path = pendingOpens_.front();
    pendingOpens_.pop_front();
    if (path.empty())
      ShowInFront();
    else
      OpenNotesFile(path, false, true);
  }
  // A load, a save or a question is under way (its message box runs the message loop): look
  // again shortly.
  if (pendingOpens_.empty())
    ThreadTimers::Stop(pendingTimer_);
  else if (!pendingTimer_)
    ThreadTimers::Start(pendingTimer_, PendingPollMs,
                        [](void *self) { static_cast<TWhereIsYourSmile *>(self)->RunPendingOpens(); }, this);
}

// Messages not listed go to DefaultHandler. Focus given to the window is passed on to the editor,
// and F1 help opens the help contents.
void TWhereIsYourSmile::Dispatch(TMessage &msg) {
  switch (msg.Msg) {
    case WM_CREATE: OnCreate(); msg.Result = 0; return;
    case WM_DESTROY: OnDestroy(); msg.Result = 0; return;
    case WM_CLOSE: OnClose(); msg.Result = 0; return;
    case WM_SHOWWINDOW: OnShowWindow(msg); return;
    case WM_SIZE: OnSize(msg); return;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(msg); return;
    case WM_COMMAND: WMCommand(msg); return;
    case WM_NOTIFY: WMNotify(msg); return;
    case WM_INITMENUPOPUP: WMInitMenuPopup(msg); return;
    case WM_CHANGECBCHAIN: WMChangeCBChain(msg); return;
    case WM_DRAWCLIPBOARD: WMDrawClipboard(msg); return;
    case WM_SETFOCUS: SetFocus(EditBox); msg.Result = 0; return;
    case WM_HELP: Clicked_HelpContents(); msg.Result = TRUE; return;
    default: DefaultHandler(msg);
  }
}
