/*
 * Implements the board view inside the shell browser. It creates the toolbar, the clip list, the
 * text memo and the preview pane, lays them out, and keeps them in step with the engine owner
 * through requests and posted notifications. Each refresh runs under a pass number from BeginPass,
 * and every owner request is followed by Answered, which turns a timeout into responding_ false
 * and stops the pass when a newer one starts or the form is destroyed (WM_DESTROY bumps pass_).
 * RebuildClipList gathers every row before it touches the list, and RefreshPreview fetches the
 * selected clip's record and preview. Commands find their clip again by its row key after any
 * dialog or menu, and alive_ is checked after every modal wait.
 */
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "common/QLCoreDefs.h"
#include "common/QLHelp.h"
#include "common/QLInstance.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "common/registry.h"
#include "folder/QFBoardIds.h"
#include "folder/QFServer.h"
#include "folder/QF_Board.h"


namespace {

constexpr char MemoStartText[] =
    "Data source not found.\nStart Quillory.\n\nRead help for more info or\ndouble click here to start "
    "Quillory now...\n";
constexpr char OversizedText[] =
    "Clip was not loaded to clips' stack due size limit but available for paste until another clip "
    "become active.\nTip: You can change size limit in options depending on computer's performance.";
constexpr char SkippedText[] =
    "This clip was not added to clips stack because it did not match currently selected clipboard "
    "profile. But it still available for paste until clipboard changed.\nRead help for more info.";
constexpr char InvalidImageText[] = "Selected clip contains invalid image.\nPreview not available.";
constexpr char StopQuestion[] =
    "This will turn off all advanced functions of clipboard.\n\rAre you sure you want to stop Quillory?";
constexpr char SaveFailedText[] =
    "Can not perform save clip operation.\n\rPlease try again or try another device (path, filename).";
constexpr char LoadFailedText[] = "Can load clip from file:";
// A list of description and pattern pairs, each ended by a zero; the literal's own terminator
// supplies the final extra zero.
constexpr char ClipFileFilter[] = "Clipboard item (clips stack item)\0*.qlsi\0All files\0*.*\0";
constexpr int SplitterHeight = 5;
constexpr int ComboWidth = 95;
constexpr int PaneToolbarWidth = 24;
// Command id of the wide separator over which CreateControls places the profile combo box.
constexpr UINT ComboSeparatorId = 1100;
// Files chosen at once in the load dialog: room for thousands of full paths.
constexpr DWORD LoadBufferChars = 1 << 20;

// Subclass ids of the form's child windows.
enum : UINT_PTR { SubList = 1, SubMemo, SubContainer, SubSplitter, SubImage };

// Copied into the browser's menus by WMInitBrowserControls_, which passes each table's entry count
// (4, 4, 9, 4) together with the first command id of that table.
const TViewMenuItem BoardMenuFile[] = {{"Save clip as...", false},
                                  {"Load clip from file", false},
                                  {"Drag-drop clips as files", false},
                                  {"-", false}};
const TViewMenuItem BoardMenuView[] = {
    {"Grid lines", false}, {"Clipboard Vorn toolbar", false}, {"Preview", false}, {"-", false}};
const TViewMenuItem BoardMenuClipboard[] = {{"Plain text mode", false}, {"-", false},
                                       {"Pause", false},           {"Run", false},
                                       {"Stop", false},            {"-", false},
                                       {"Default profile", true},  {"Designer", true},
                                       {"Programmer", true}};
const TViewMenuItem BoardMenuHelp[] = {{"Enhanced Ctrl+V", false},
                                  {"Quillory Vorn manual", false},
                                  {"Quillory online", false},
                                  {"-", false}};

// Edit controls break lines at CR LF only; the texts carry lone LFs (and the odd LF CR).
std::string EditText(const char *text) {
  // Example: "a\nb\r\nc" becomes "a\r\nb\r\nc". A LF that already follows a CR is kept as it is,
  // and a LF at the very start also gets a CR.
  std::string out;
  for (const char *p = text; *p; ++p) {
    if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
    out += *p;
  }
  return out;
}

// The strip's width divided by one image's width gives the initial count, at least 1; magenta
// pixels become transparent through the mask. The strip bitmap is deleted after being added, since
// the image list keeps its own copy.
HIMAGELIST LoadImageStrip(const char *name, int width, int height) {
  HBITMAP strip = static_cast<HBITMAP>(
      LoadImageA(qfserver::Instance(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!strip) return nullptr;
  BITMAP info{};
  GetObjectA(strip, sizeof info, &info);
  HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK,
                                     std::max(1, static_cast<int>(info.bmWidth / width)), 0);
  if (list) ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  DeleteObject(strip);
  return list;
}

// The task-modal, topmost box without an owner window that the form uses for its error messages.
void MessageNoOwner(const std::string &text, const char *caption, UINT flags) {
  MessageBoxA(nullptr, text.c_str(), caption, flags | MB_TASKMODAL | MB_TOPMOST);
}

}  // namespace

TQuillBoard::TQuillBoard(int boardIndex, IShellBrowser *browser)
    : TViewForm(browser),
      boardIndex_(boardIndex),
      clipInfo_(new TClipInfoRecord{}),
      preview_(new uint8_t[PreviewRecordSize]()),
      rowInfo_(new TClipInfoRecord{}) {
  // An out-of-range board index falls back to board 0. The board named "Riverurov" is the text
  // board, which shows the memo instead of the list. The three records start value-initialised, so
  // they read as zero until a fetch.
  const int board = boardIndex >= 0 && boardIndex < BoardCount ? boardIndex : 0;
  boardName_ = Boards[board].Name;
  textMode_ = boardName_ == "Riverurov";
}

TQuillBoard::~TQuillBoard() {
  // The window is destroyed before the GDI objects and image lists are released, so no handler can
  // still draw with them.
  DestroyWnd();
  if (imageBitmap_) DeleteObject(imageBitmap_);
  if (toolbarImages_) ImageList_Destroy(toolbarImages_);
  if (clipIcons_) ImageList_Destroy(clipIcons_);
  if (closeGlyph_) ImageList_Destroy(closeGlyph_);
  if (errorIcon_) DestroyIcon(errorIcon_);
  if (menuTheList_) DestroyMenu(menuTheList_);
  if (font_) DeleteObject(font_);
}

// ---- creation -------------------------------------------------------------------------------

bool TQuillBoard::Create(HWND parent) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  // Registers the list, bar and standard control classes before any child is created.
  InitCommonControlsEx(&icc);
  if (!CreateWnd("TQuillBoard", "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, 0, parent)) return false;
  SetWindowLongA(Handle(), GWL_STYLE, WS_CHILD | WS_CLIPCHILDREN);
  if (!CreateControls()) return false;
  // Text mode passes no list, so no drop target is registered there.
  drag_.Create(this, Handle(), textMode_ ? nullptr : list_, WMLoadDroppedFiles);
  // Engine state before the first fill.
  const unsigned pass = BeginPass();
  active_ = RiverurovIsActive() != FALSE;
  // If the owner is active but does not answer, paused_, plainText_ and profile_ keep their
  // initial values.
  if (active_) ReadEngineState(pass);
  LoadSettings();
  if (textMode_) {
    ShowWindow(list_, SW_HIDE);
    ShowWindow(pane_, SW_HIDE);
    ShowWindow(splitter_, SW_HIDE);
    ShowWindow(memo_, SW_SHOW);
    InitTextBoard(MemoStartText);
    // In text mode the Copy button shows image 0 of the strip instead of image 6.
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    info.iImage = 0;
    SendMessageA(toolbar_, TB_SETBUTTONINFOA, BtnCopy, reinterpret_cast<LPARAM>(&info));
  } else {
    ShowWindow(memo_, SW_HIDE);
    ShowWindow(list_, SW_SHOW);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | (gridLines_ ? LVS_EX_GRIDLINES : 0));
    ShowWindow(pane_, paneVisible_ ? SW_SHOW : SW_HIDE);
    ShowWindow(splitter_, paneVisible_ ? SW_SHOW : SW_HIDE);
  }
  ShowWindow(toolbar_, toolbarVisible_ ? SW_SHOW : SW_HIDE);
  // The form's window is registered as a viewer; WM_DESTROY releases it.
  viewerId_ = AddViewer(Handle());
  Layout();
  RefreshAll(true);
  return true;
}

bool TQuillBoard::CreateControls() {
  HINSTANCE instance = qfserver::Instance();
  HDC screen = GetDC(nullptr);
  const int pixels = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // The font is 8 points at the screen's vertical resolution, or 96 dpi without a screen DC:
  // MulDiv(8, 96, 72) = 11 pixels, negative to give the character height.
  font_ = CreateFontA(-MulDiv(8, pixels, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                      0, "MS Sans Serif");
  toolbarImages_ = LoadImageStrip("BOARDTOOLBAR", 16, 16);
  clipIcons_ = LoadImageStrip("BOARDCLIPICONS", 16, 16);
  closeGlyph_ = LoadImageStrip("BOARDCLOSEGLYPH", 11, 10);
  {
    HIMAGELIST errorList = LoadImageStrip("BOARDERRORICON", 16, 16);
    if (errorList) {
      // Only the icon is kept; its one-image list is destroyed right away.
      errorIcon_ = ImageList_GetIcon(errorList, 0, ILD_NORMAL);
      ImageList_Destroy(errorList);
    }
  }
  // Every child is created at zero size, gets the form's font, and is placed later by Layout.
  auto child = [&](DWORD exStyle, const char *cls, const char *text, DWORD style, HWND parent) {
    HWND hwnd = CreateWindowExA(exStyle, cls, text, WS_CHILD | style, 0, 0, 0, 0, parent, nullptr,
                                instance, nullptr);
    if (hwnd && font_) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return hwnd;
  };

  // ToolBar_Main
  toolbar_ = child(0, TOOLBARCLASSNAMEA, "",
                   TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP | CCS_NODIVIDER, Handle());
  if (!toolbar_) return false;
  SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages_));
  auto button = [](int image, UINT id, BYTE style) {
    TBBUTTON b{};
    b.iBitmap = image;
    b.idCommand = static_cast<int>(id);
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = style;
    return b;
  };
  auto separator = [](int width, UINT id) {
    TBBUTTON b{};
    b.iBitmap = width;
    b.idCommand = static_cast<int>(id);
    b.fsStyle = BTNS_SEP;
    return b;
  };
  // Image numbers are positions in the BOARDTOOLBAR strip. The separator with width ComboWidth
  // leaves the gap that the combo box is moved into.
  const TBBUTTON buttons[] = {
      button(8, BtnLoadClip, BTNS_BUTTON),      button(9, BtnSaveClip, BTNS_BUTTON),
      separator(0, 0),                          button(5, BtnDelete, BTNS_BUTTON),
      button(6, BtnCopy, BTNS_BUTTON),          separator(0, 0),
      button(4, BtnPlainTextMode, BTNS_CHECK),  button(2, BtnPauseRun, BTNS_BUTTON),
      button(1, BtnStop, BTNS_BUTTON),          separator(0, 0),
      separator(ComboWidth, ComboSeparatorId),  separator(0, 0),
      button(7, BtnHelp, BTNS_BUTTON),
  };
  SendMessageA(toolbar_, TB_ADDBUTTONSA, sizeof buttons / sizeof buttons[0],
               reinterpret_cast<LPARAM>(buttons));
  SendMessageA(toolbar_, TB_AUTOSIZE, 0, 0);
  combo_ = child(0, WC_COMBOBOXA, "", WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, toolbar_);
  if (!combo_) return false;
  for (const char *name : {"Default", "Designer", "Programmer"})
    SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageA(combo_, CB_SETCURSEL, 0, 0);
  RECT slot{};
  const LRESULT slotIndex = SendMessageA(toolbar_, TB_COMMANDTOINDEX, ComboSeparatorId, 0);
  SendMessageA(toolbar_, TB_GETITEMRECT, slotIndex, reinterpret_cast<LPARAM>(&slot));
  // The combo box is a child of the toolbar, placed on the separator's rectangle; 200 is the
  // height of its drop-down list.
  MoveWindow(combo_, slot.left, slot.top, ComboWidth, 200, FALSE);
  // The combo box is no button of the bar: its hint needs a tool of its own.
  if (HWND tips = reinterpret_cast<HWND>(SendMessageA(toolbar_, TB_GETTOOLTIPS, 0, 0))) {
    TOOLINFOA tool{};
    // The first-version structure size, accepted by every common controls version.
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    // TTF_IDISHWND makes uId the combo's window, and TTF_SUBCLASS lets the tooltip take that
    // window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(combo_);
    tool.lpszText = const_cast<char *>("Clipboard profile");
    SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }

  // TheList
  list_ = child(0, WC_LISTVIEWA, "",
                WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                Handle());
  // With LVS_SHAREIMAGELISTS the list never destroys clipIcons_; the form's destructor does.
  if (!list_) return false;
  ListView_SetImageList(list_, clipIcons_, LVSIL_SMALL);
  const struct {
    const char *caption;
    int width;
    int format;
  } columns[] = {{"Clip", 370, LVCFMT_LEFT}, {"Full size", 70, LVCFMT_RIGHT}, {"Comments", 80, LVCFMT_LEFT}};
  // Three columns: clip, full size (right-aligned) and comments. RebuildClipList fills subitems 1
  // and 2.
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    column.pszText = const_cast<char *>(columns[i].caption);
    column.cx = columns[i].width;
    column.fmt = columns[i].format;
    column.iSubItem = i;
    SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  // Each subclass carries this form as its data, which ChildProc casts back. Every subclass
  // removes itself at WM_NCDESTROY.
  SetWindowSubclass(list_, &ChildProc, SubList, reinterpret_cast<DWORD_PTR>(this));

  // TheText
  memo_ = child(WS_EX_CLIENTEDGE, WC_EDITA, "",
                WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, Handle());
  if (!memo_) return false;
  SetWindowSubclass(memo_, &ChildProc, SubMemo, reinterpret_cast<DWORD_PTR>(this));

  // Spliter and InfoPane
  splitter_ = child(0, WC_STATICA, "", SS_NOTIFY, Handle());
  pane_ = child(0, WC_STATICA, "", WS_CLIPCHILDREN, Handle());
  if (!splitter_ || !pane_) return false;
  SetWindowSubclass(splitter_, &ChildProc, SubSplitter, reinterpret_cast<DWORD_PTR>(this));
  // As SubContainer, the pane and the preview containers pass commands, notifications and colour
  // requests up to their parent, so the form's handlers see messages from nested controls.
  SetWindowSubclass(pane_, &ChildProc, SubContainer, reinterpret_cast<DWORD_PTR>(this));
  paneToolbar_ = child(0, TOOLBARCLASSNAMEA, "",
                       WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE | CCS_NODIVIDER |
                           CCS_NOPARENTALIGN,
                       pane_);
  if (!paneToolbar_) return false;
  SendMessageA(paneToolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // The bitmap size matches the 11 by 10 close glyph strip.
  SendMessageA(paneToolbar_, TB_SETBITMAPSIZE, 0, MAKELONG(11, 10));
  SendMessageA(paneToolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(closeGlyph_));
  const TBBUTTON close = button(0, BtnCloseInfo, BTNS_BUTTON);
  SendMessageA(paneToolbar_, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&close));
  previewNothing_ = child(WS_EX_STATICEDGE, WC_STATICA, "<Preview area>",
                          SS_CENTER | SS_CENTERIMAGE, pane_);
  previewText_ = child(WS_EX_CLIENTEDGE, WC_EDITA, "",
                       WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL, pane_);
  previewImg_ = child(0, WC_STATICA, "", WS_CLIPCHILDREN, pane_);
  previewError_ = child(WS_EX_STATICEDGE, WC_STATICA, "", WS_CLIPCHILDREN, pane_);
  if (!previewNothing_ || !previewText_ || !previewImg_ || !previewError_) return false;
  SetWindowSubclass(previewImg_, &ChildProc, SubContainer, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(previewError_, &ChildProc, SubContainer, reinterpret_cast<DWORD_PTR>(this));
  image_ = child(0, WC_STATICA, "", WS_VISIBLE, previewImg_);
  errorImg_ = child(0, WC_STATICA, "", WS_VISIBLE | SS_ICON, previewError_);
  errorMsg_ = child(0, WC_EDITA, "", WS_VISIBLE | ES_MULTILINE | ES_READONLY, previewError_);
  if (!image_ || !errorImg_ || !errorMsg_) return false;
  SetWindowSubclass(image_, &ChildProc, SubImage, reinterpret_cast<DWORD_PTR>(this));
  if (errorIcon_) SendMessageA(errorImg_, STM_SETICON, reinterpret_cast<WPARAM>(errorIcon_), 0);
  // Starts with the empty placeholder panel showing.
  ShowPanel(TPanel::Nothing);

  // menuTheList
  menuTheList_ = CreatePopupMenu();
  // Command ids 1 to 4 are the values OpenListMenu compares with TrackPopupMenu's answer.
  AppendMenuA(menuTheList_, MF_STRING, 1, "Activate");
  AppendMenuA(menuTheList_, MF_STRING, 2, "Delete\tDel");
  AppendMenuA(menuTheList_, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menuTheList_, MF_STRING, 3, "Save as...");
  AppendMenuA(menuTheList_, MF_STRING, 4, "Load from...");
  return true;
}

void TQuillBoard::LoadSettings() {
  // The pane height comes from the registry (64 by default) and is kept at least at the close
  // button's height. The upper bound is applied at show time by ApplyShownPaneHeight, once the
  // client size is known. In text mode the pane is never visible.
  dragAsFiles_ = RegReadBoolDef(QLRootHKey, QLBoardsKey, "DragClipsAsFiles", false);
  gridLines_ = RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowGridLines", true);
  paneVisible_ = !textMode_ && RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowPreview", true);
  toolbarVisible_ = RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowToolbar", true);
  storedPaneHeight_ = RegReadIntDef(QLRootHKey, QLBoardsKey, "PreviewHeight", 64);
  paneHeight_ = std::max(storedPaneHeight_, CloseButtonHeight());
}

int TQuillBoard::ToolbarHeight() const {
  // Gives 0 while the toolbar is hidden, so Layout starts the list or memo at the top.
  if (!toolbar_ || !toolbarVisible_) return 0;
  RECT r{};
  GetWindowRect(toolbar_, &r);
  return r.bottom - r.top;
}

int TQuillBoard::CloseButtonHeight() const {
  // Returns 16 before the pane toolbar exists; otherwise the high word of TB_GETBUTTONSIZE, which
  // is the button height.
  if (!paneToolbar_) return 16;
  return HIWORD(SendMessageA(paneToolbar_, TB_GETBUTTONSIZE, 0, 0));
}

int TQuillBoard::MaxPaneHeight() const {
  RECT client{};
  GetClientRect(Handle(), &client);
  // Keeps at least 64 pixels for the list under the toolbar: a 400-pixel client with a 26-pixel
  // toolbar allows a pane of 310. The result is never negative.
  return std::max(static_cast<int>(client.bottom) - ToolbarHeight() - 64, 0);
}

void TQuillBoard::ApplyShownPaneHeight() {
  // A stored height of any value ends up between the close button and the room there is.
  paneHeight_ = std::max(std::min(storedPaneHeight_, MaxPaneHeight()), CloseButtonHeight());
  Layout();
}

void TQuillBoard::Layout() {
  // In text mode the memo takes everything under the toolbar. Otherwise the pane sits at the
  // bottom, the splitter above it and the list in the rest. Inside the pane, the close toolbar
  // takes the right 24 pixels and all four panels share the remaining rectangle, so ShowPanel only
  // switches which one is visible.
  if (!Handle()) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int width = client.right;
  const int height = client.bottom;
  // TB_AUTOSIZE runs first, so ToolbarHeight reads the toolbar's height for the current width.
  if (toolbar_ && toolbarVisible_) SendMessageA(toolbar_, TB_AUTOSIZE, 0, 0);
  const int top = ToolbarHeight();
  if (textMode_) {
    MoveWindow(memo_, 0, top, width, std::max(height - top, 0), TRUE);
    return;
  }
  int listBottom = height;
  if (paneVisible_) {
    const int paneTop = height - paneHeight_;
    MoveWindow(pane_, 0, paneTop, width, paneHeight_, TRUE);
    MoveWindow(splitter_, 0, paneTop - SplitterHeight, width, SplitterHeight, TRUE);
    listBottom = paneTop - SplitterHeight;
    const int buttonHeight = CloseButtonHeight();
    MoveWindow(paneToolbar_, std::max(width - PaneToolbarWidth, 0), 0, PaneToolbarWidth, buttonHeight, TRUE);
    const int panelWidth = std::max(width - PaneToolbarWidth, 0);
    for (HWND panel : {previewNothing_, previewText_, previewImg_, previewError_})
      MoveWindow(panel, 0, 0, panelWidth, paneHeight_, TRUE);
    RECT error{};
    GetClientRect(previewError_, &error);
    MoveWindow(errorImg_, 4, 4, 16, 16, TRUE);
    // The message edit starts to the right of the 16-pixel icon at x 4, with 2 pixels kept free on
    // the right and at the bottom.
    MoveWindow(errorMsg_, 24, 2, std::max(static_cast<int>(error.right) - 26, 0),
               std::max(static_cast<int>(error.bottom) - 4, 0), TRUE);
  }
  MoveWindow(list_, 0, top, width, std::max(listBottom - top, 0), TRUE);
}

void TQuillBoard::SaveViewSettings() {
  RegWriteBool(QLRootHKey, QLBoardsKey, "DragClipsAsFiles", true, dragAsFiles_);
  RegWriteBool(QLRootHKey, QLBoardsKey, "ShowToolbar", true, toolbarVisible_);
  RegWriteBool(QLRootHKey, QLBoardsKey, "ShowGridLines", true, gridLines_);
  RegWriteBool(QLRootHKey, QLBoardsKey, "ShowPreview", true, paneVisible_);
  RegWriteInt(QLRootHKey, QLBoardsKey, "PreviewHeight", true, paneHeight_);
  // storedPaneHeight_ follows the value just written, so a later ApplyShownPaneHeight starts from
  // it.
  storedPaneHeight_ = paneHeight_;
}

// ---- passes and requests --------------------------------------------------------------------

unsigned TQuillBoard::BeginPass() {
  // Every pass starts by assuming the owner answers. From here on, Current reports false for every
  // earlier pass still on the stack.
  responding_ = true;
  return ++pass_;
}

bool TQuillBoard::Answered(unsigned pass) {
  // Call right after an owner request. A timeout marks the owner silent only while this pass is
  // current. The result is false on silence, or when a newer pass started during the request
  // through a nested handler or WM_DESTROY.
  if (GetLastError() == ERROR_TIMEOUT && Current(pass)) responding_ = false;
  return responding_ && Current(pass);
}

// All three answers are read before any member changes, so a failure in the middle leaves the
// stored state as it was.
bool TQuillBoard::ReadEngineState(unsigned pass) {
  const BOOL paused = EngineIsPaused();
  if (!Answered(pass)) return false;
  const BOOL plain = PlainTextModeIsOn();
  if (!Answered(pass)) return false;
  const DWORD profile = GetCurrentProfileId();
  if (!Answered(pass)) return false;
  paused_ = paused != FALSE;
  plainText_ = plain != FALSE;
  profile_ = ProfileById(profile);
  return true;
}

void TQuillBoard::RefreshAll(bool fetch) {
  // Uses the current pass without starting a new one. Buttons and menus are updated from the old
  // state before the requests, and again afterwards unless a newer pass took over.
  const unsigned pass = pass_;
  UpdateButtons();
  UpdateMenuStates();
  ReloadCollectedText();
  if (RebuildClipList(pass)) RefreshPreview(fetch, false, pass);
  if (!Current(pass)) return;
  UpdateButtons();
  UpdateMenuStates();
  UpdateStatusBar(pass);
}

int TQuillBoard::SelectedRow() const {
  return list_ ? ListView_GetNextItem(list_, -1, LVNI_SELECTED) : -1;
}

// Example: with the key at rows 2 and 7 and around 6, the result is 7. On a tie the lower row
// stays, since only a strictly nearer row replaces it. The result is -1 when the key is gone.
int TQuillBoard::RowOfKey(uint64_t key, int around) const {
  // The same record may be there twice (two equal clips): the one nearest the old place.
  int best = -1;
  for (int i = 0; i < static_cast<int>(rowKeys_.size()); ++i) {
    if (rowKeys_[i] != key) continue;
    if (best < 0 || std::abs(i - around) < std::abs(best - around)) best = i;
  }
  return best;
}

void TQuillBoard::SelectRow(int row, bool focus) {
  const int count = ListView_GetItemCount(list_);
  const int current = SelectedRow();
  // A row past the end becomes the last row, and -1 (or an empty list) only clears the selection.
  // Without focus, an unchanged row returns early, so the list sends no change notification.
  if (row >= count) row = count - 1;
  if (row == current && !focus) return;
  if (current >= 0 && current != row) ListView_SetItemState(list_, current, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row < 0) return;
  ListView_SetItemState(list_, row, LVIS_SELECTED | (focus ? LVIS_FOCUSED : 0),
                        LVIS_SELECTED | (focus ? LVIS_FOCUSED : 0));
  if (focus) ListView_EnsureVisible(list_, row, FALSE);
}

bool TQuillBoard::RebuildClipList(unsigned pass) {
  // activateRequested_ is read and cleared at once, so one activation selects the top row at most
  // once, even if this pass fails.
  const bool activate = activateRequested_;
  activateRequested_ = false;
  if (textMode_) return true;  // the list is hidden in the text board
  const LRESULT answer = SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0);
  if (!Answered(pass)) return false;
  // The stack never holds more; a larger answer is not to be trusted with allocations.
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(answer), 256);
  // Gathered first: rows change only when the whole state of the stack has come in.
  newRows_.clear();
  // newTexts_ is resized rather than cleared: assign overwrites its strings and the swap below
  // moves them into clipTexts_, so their buffers are reused.
  newTexts_.resize(count);
  newKeys_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const BOOL got = GetClipInfo(i, rowInfo_.get());
    if (!Answered(pass)) return false;
    // The stack shrank under us: the rows end here.
    if (!got) break;
    newRows_.push_back(ClipRowOf(*rowInfo_));
    // The text is bounded by the array size minus one, so even an unterminated record gives a
    // bounded string.
    newTexts_[i].assign(rowInfo_->Text, strnlen(rowInfo_->Text, sizeof rowInfo_->Text - 1));
    newKeys_.push_back(ClipKeyOf(*rowInfo_));
  }
  const int rows = static_cast<int>(newRows_.size());
  const int selected = SelectedRow();
  const bool hadSelection = selected >= 0 && selected < static_cast<int>(rowKeys_.size());
  // The selected row's key is taken from the old keys before the swap replaces them.
  const uint64_t selectedKey = hadSelection ? rowKeys_[selected] : 0;

  // rebuilding_ makes OnNotify ignore the selection changes that the item updates cause. Redraw
  // stays off until the list is complete, so it is painted once.
  rebuilding_ = true;
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  if (rows == 0) {
    ListView_DeleteAllItems(list_);
  } else {
    // Rows beyond the new count are deleted from the end. The kept rows are updated in place with
    // LVM_SETITEMA, and new ones are inserted after them.
    for (int last = ListView_GetItemCount(list_) - 1; last >= rows; --last) ListView_DeleteItem(list_, last);
  }
  const int existing = ListView_GetItemCount(list_);
  for (int i = 0; i < rows; ++i) {
    TClipRow &row = newRows_[i];
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = row.Caption.data();
    item.iImage = row.Image;
    if (i < existing)
      SendMessageA(list_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    else
      SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = row.FullSize.data();
    SendMessageA(list_, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
    sub.iSubItem = 2;
    sub.pszText = row.Comments.data();
    SendMessageA(list_, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
  }
  if (clipTexts_.size() < static_cast<size_t>(rows)) clipTexts_.resize(rows);
  // clipTexts_ grows to the row count. The new texts are swapped in, and the old strings left in
  // newTexts_ are overwritten by the next rebuild.
  for (int i = 0; i < rows; ++i) clipTexts_[i].swap(newTexts_[i]);
  rowKeys_.swap(newKeys_);
  // The selection follows its clip; where that clip went, the row now at its place.
  if (activate && rows > 0) {
    SelectRow(0, true);
  } else if (hadSelection && rows > 0) {
    const int found = RowOfKey(selectedKey, selected);
    // Example: if the selected clip at row 3 of 5 is deleted, its key is gone and row 3, now its
    // successor, is selected. If row 4 was selected and only 3 rows remain, row 2 is selected.
    SelectRow(found >= 0 ? found : std::min(selected, rows - 1), false);
  }
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, FALSE);
  rebuilding_ = false;
  return true;
}

bool TQuillBoard::ClipIsUsable() const {
  if (textMode_ || !list_) return false;
  // A clip is usable only when its record was fetched and no flag is set. Flag bits 1 and 2 are
  // the cases that RefreshPreview reports as too large and as not added.
  return SelectedRow() >= 0 && infoFetched_ && clipInfo_->Flags == 0;
}

bool TQuillBoard::RefreshPreview(bool fetch, bool force, unsigned pass) {
  const int row = textMode_ ? -1 : SelectedRow();
  // With fetch, the record and both fetched flags are cleared before any request, so a failed
  // request never leaves another clip's record in place. force updates the panel even while the
  // pane is hidden; ShowPreviewPane uses it right after showing the pane.
  if (fetch) {
    std::memset(clipInfo_.get(), 0, sizeof *clipInfo_);
    infoFetched_ = false;
    previewFetched_ = false;
  }
  if (row < 0) {
    if (paneVisible_ || force) ShowPanel(TPanel::Nothing);
    return true;
  }
  // The selected clip's facts are fetched even with the pane hidden: commands and the status
  // bar must not read another clip's.
  if (fetch) {
    const BOOL got = GetClipInfo(static_cast<DWORD>(row), clipInfo_.get());
    if (!Answered(pass)) return false;
    infoFetched_ = got != FALSE;
  }
  if (!force && !paneVisible_) return true;
  if (!infoFetched_) {
    ShowPanel(TPanel::Nothing);
    return true;
  }
  const TClipInfoRecord &info = *clipInfo_;
  // Checks run in this order: too large, skipped, text first by profile, image, plain text, and
  // otherwise the empty panel.
  if (info.Flags & 1) {
    ShowError(OversizedText);
    return true;
  }
  if (info.Flags & 2) {
    ShowError(SkippedText);
    return true;
  }
  // A text-first profile shows the text whenever the clip has text (kind bit 1) that is not only
  // blanks, even if it also holds an image.
  if (profile_.TextPreviewFirst && info.SpacesOnly == 0 && (info.Kinds & 1)) {
    ShowTextPreview(row);
    return true;
  }
  if (info.Kinds & 2) {
    // The preview record is fetched once per selection. Setting fetch makes DrawPicture build a
    // new bitmap from the new data.
    if (fetch || !previewFetched_) {
      const BOOL got = GetClipPreviewData(static_cast<DWORD>(row), GetSysColor(COLOR_WINDOW), preview_.get());
      if (!Answered(pass)) return false;
      // Answered: what came (a zeroed record too) is this clip's preview.
      (void)got;
      previewFetched_ = true;
      fetch = true;
    }
    const auto *head = reinterpret_cast<const TPreviewRecordHead *>(preview_.get());
    // A record that fails PreviewIsValid shows the invalid-image message instead of being drawn.
    if (!previewFetched_ || !PreviewIsValid(*head)) {
      ShowError(InvalidImageText);
      return true;
    }
    ShowPanel(TPanel::Image);
    DrawPicture(fetch);
    return true;
  }
  if (info.Kinds & 1)
    ShowTextPreview(row);
  else
    ShowPanel(TPanel::Nothing);
  return true;
}

void TQuillBoard::DrawPicture(bool fetched) {
  // Fits the picture into the box less its margins, centres it, and rebuilds the bitmap only after
  // a fetch or when the fitted size changed. A resize to the same fitted size reuses imageBitmap_.
  const auto *head = reinterpret_cast<const TPreviewRecordHead *>(preview_.get());
  RECT box{};
  GetClientRect(previewImg_, &box);
  // Margins: 3 pixels left and right, 1 at the top and bottom.
  const int boxWidth = std::max(static_cast<int>(box.right) - 6, 0);
  const int boxHeight = std::max(static_cast<int>(box.bottom) - 2, 0);
  const TFit fit = FitPicture(head->Header.biWidth, head->Header.biHeight, boxWidth, boxHeight);
  // Example: a 206 by 102 box leaves 200 by 100; a 100 by 50 fit is placed at x 3 + 50 = 53 and y
  // 1 + 25 = 26.
  MoveWindow(image_, 3 + (boxWidth - fit.Width) / 2, 1 + (boxHeight - fit.Height) / 2, fit.Width,
             fit.Height, TRUE);
  if (!fetched && imageBitmap_ && imageSize_.cx == fit.Width && imageSize_.cy == fit.Height) return;
  if (imageBitmap_) DeleteObject(imageBitmap_);
  imageBitmap_ = nullptr;
  imageSize_ = {fit.Width, fit.Height};
  if (fit.Width > 0 && fit.Height > 0) {
    // Draws once into a screen-compatible bitmap with HALFTONE stretching, which needs the brush
    // origin reset after the mode is set. WM_PAINT of image_ then only copies this bitmap.
    HDC screen = GetDC(nullptr);
    imageBitmap_ = CreateCompatibleBitmap(screen, fit.Width, fit.Height);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (imageBitmap_ && dc) {
      HGDIOBJ old = SelectObject(dc, imageBitmap_);
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      StretchDIBits(dc, 0, 0, fit.Width, fit.Height, 0, 0, head->Header.biWidth, head->Header.biHeight,
                    preview_.get() + PreviewPixelsOffset,
                    reinterpret_cast<const BITMAPINFO *>(&head->Header), DIB_RGB_COLORS, SRCCOPY);
      SelectObject(dc, old);
    }
    if (dc) DeleteDC(dc);
  }
  InvalidateRect(image_, nullptr, FALSE);
}

void TQuillBoard::ShowPanel(TPanel panel) {
  // Returns when the panel is already shown; ShowPreviewPane sets shown_ to None to force the next
  // call through. The target is shown before the others are hidden, so the pane never goes blank.
  if (panel == shown_) return;
  const HWND panels[] = {previewNothing_, previewText_, previewImg_, previewError_};
  const HWND target = panel == TPanel::Nothing ? previewNothing_
                      : panel == TPanel::Text  ? previewText_
                      : panel == TPanel::Image ? previewImg_
                                               : previewError_;
  ShowWindow(target, SW_SHOW);
  for (HWND p : panels)
    if (p != target) ShowWindow(p, SW_HIDE);
  shown_ = panel;
}

void TQuillBoard::ShowError(const char *text) {
  SetWindowTextA(errorMsg_, EditText(text).c_str());
  ShowPanel(TPanel::Error);
}

void TQuillBoard::ShowTextPreview(int row) {
  // A row outside clipTexts_ shows an empty text.
  const std::string &text = row >= 0 && row < static_cast<int>(clipTexts_.size()) ? clipTexts_[row] : std::string();
  SetWindowTextA(previewText_, EditText(text.c_str()).c_str());
  ShowPanel(TPanel::Text);
}

void TQuillBoard::UpdateButtons() {
  if (!toolbar_) return;
  // Delete and Copy need an active owner and, in the list board, a selected row. The pause button
  // shows image 3 (run) when paused or inactive, and 2 otherwise. The combo's item index equals
  // the profile id, because CreateControls added the three names in id order.
  const bool selected = SelectedRow() >= 0;
  auto enable = [this](UINT id, bool on) { SendMessageA(toolbar_, TB_ENABLEBUTTON, id, MAKELONG(on ? 1 : 0, 0)); };
  enable(BtnSaveClip, ClipIsUsable());
  enable(BtnDelete, active_ && (textMode_ || selected));
  enable(BtnCopy, active_ && (textMode_ || selected));
  const bool runs = paused_ || !active_;
  SendMessageA(toolbar_, TB_CHANGEBITMAP, BtnPauseRun, MAKELPARAM(runs ? 3 : 2, 0));
  enable(BtnStop, active_);
  const bool plainEnabled = active_ && !paused_ && profile_.AppliesPlainText;
  enable(BtnPlainTextMode, plainEnabled);
  // The button is checked only while it is enabled and the mode is on, so a disabled button never
  // appears checked.
  SendMessageA(toolbar_, TB_CHECKBUTTON, BtnPlainTextMode, MAKELONG(plainEnabled && plainText_ ? 1 : 0, 0));
  EnableWindow(combo_, active_);
  SendMessageA(combo_, CB_SETCURSEL, profile_.Id, 0);
}

const char *TQuillBoard::ButtonHint(UINT id, bool running) {
  // running chooses between the pause and run hints for the same button. Ids without a hint return
  // null, and OnNotify then leaves the tooltip alone.
  switch (id) {
    case BtnLoadClip: return "Load clip from file";
    case BtnSaveClip: return "Save clip as file";
    case BtnDelete: return "Delete";
    case BtnCopy: return "Copy (load to clipboard)";
    case BtnPlainTextMode: return "Plain text mode";
    case BtnPauseRun: return running ? "Pause" : "Run";
    case BtnStop: return "Stop";
    case BtnHelp: return "Help";
    case BtnCloseInfo: return "Close preview";
    default: return nullptr;
  }
}

void TQuillBoard::UpdateMenuStates() {
  // MenuStates turns the form's facts into item states; each item is enabled or grayed and checked
  // or unchecked by its command id.
  if (!menu_.Built()) return;
  HMENU bar = menu_.Bar();
  TMenuFacts facts;
  facts.Active = active_;
  facts.Paused = paused_;
  facts.AppliesPlainText = profile_.AppliesPlainText;
  facts.PlainText = plainText_;
  facts.Profile = profile_.Id;
  facts.ClipUsable = ClipIsUsable();
  facts.DragAsFiles = dragAsFiles_;
  facts.ListVisible = !textMode_;
  facts.GridLines = gridLines_;
  facts.ToolbarVisible = toolbarVisible_;
  facts.PreviewVisible = paneVisible_;
  for (const TMenuState &state : MenuStates(facts)) {
    EnableMenuItem(bar, state.Id, MF_BYCOMMAND | (state.Enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(bar, state.Id, MF_BYCOMMAND | (state.Checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

void TQuillBoard::SetStatus(const std::string &part0, const std::string &part1) {
  if (!status_) return;
  SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(part0.c_str()));
  SendMessageA(status_, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(part1.c_str()));
}

void TQuillBoard::UpdateStatusBar(unsigned pass) {
  // Count and memory are set only when both answers came in during this pass; a silent owner
  // leaves them at their defaults. Nothing is written when a newer pass started during the
  // requests.
  if (!status_ || !Current(pass)) return;
  TStatusFacts facts;
  facts.Active = active_;
  facts.Responding = responding_;
  if (active_ && responding_) {
    const LRESULT count = SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0);
    if (Answered(pass)) {
      const LRESULT bytes = SendMsgToOwner(WM_QL_GETMEMORYUSED, 0, 0);
      if (Answered(pass)) {
        facts.Count = static_cast<uint32_t>(count);
        facts.Bytes = static_cast<uint32_t>(bytes);
      }
    }
    if (textMode_ && responding_) facts.CollectedLength = GetCollectedTextLength();
    if (!Current(pass)) return;
    // responding_ is copied again, because the requests above may have set it to false.
    facts.Responding = responding_;
  }
  facts.TextMode = textMode_;
  facts.Rows = textMode_ ? 0 : ListView_GetItemCount(list_);
  const int row = SelectedRow();
  facts.RowSelected = row >= 0;
  facts.InfoFetched = infoFetched_;
  facts.Flags = clipInfo_->Flags;
  facts.Kinds = clipInfo_->Kinds;
  // The preview counts as shown only when one was fetched and the visible pane shows the image or
  // its error.
  facts.PreviewShown = previewFetched_ && paneVisible_ &&
                       (shown_ == TPanel::Image || shown_ == TPanel::Error);
  facts.Preview = reinterpret_cast<const TPreviewRecordHead *>(preview_.get());
  facts.ShownWidth = imageSize_.cx;
  HDC screen = GetDC(nullptr);
  if (screen) {
    // The screen's width in millimetres and in pixels goes to the status text together with the
    // shown width.
    facts.ScreenMm = GetDeviceCaps(screen, HORZSIZE);
    facts.ScreenPixels = GetDeviceCaps(screen, HORZRES);
    ReleaseDC(nullptr, screen);
  }
  SetStatus(StatusPart0(facts), StatusPart1(facts));
}

// ---- notifications --------------------------------------------------------------------------

void TQuillBoard::WMRiverurovActivated() {
  const unsigned pass = BeginPass();
  active_ = true;
  // If the state cannot be read, only the status bar is updated, and only while this pass is still
  // current.
  if (!ReadEngineState(pass)) {
    if (Current(pass)) UpdateStatusBar(pass);
    return;
  }
  RefreshAll(true);
}

void TQuillBoard::WMRiverurovDeactivated() {
  // Starts a pass so the requests of older passes stop, then refreshes without fetching, since the
  // owner is gone.
  BeginPass();
  active_ = false;
  RefreshAll(false);
}

void TQuillBoard::WMPauseStatusChanged(WPARAM wParam) {
  // Only the low byte of wParam carries the flag.
  paused_ = (wParam & 0xFF) != 0;
  UpdateButtons();
  UpdateMenuStates();
}

void TQuillBoard::WMClipsStackChanged() {
  const unsigned pass = BeginPass();
  // During a batch load every loaded clip sends this notification. Only the fact is noted here,
  // and LoadClipFiles rebuilds once after the batch.
  if (loadingFiles_) {
    changedWhileLoading_ = true;
    return;
  }
  if (!textMode_ && RebuildClipList(pass)) RefreshPreview(true, false, pass);
  // A nested pass told a newer state, or the form went: nothing more of this one.
  if (!Current(pass)) return;
  UpdateButtons();
  UpdateMenuStates();
  UpdateStatusBar(pass);
}

void TQuillBoard::WMPlainTextModeChanged(WPARAM wParam) {
  plainText_ = (wParam & 0xFF) != 0;
  UpdateButtons();
  UpdateMenuStates();
}

void TQuillBoard::WMProfileChanged(WPARAM wParam) {
  const uint32_t id = static_cast<uint32_t>(wParam);
  // Ids above 2 and the current profile are ignored; Profiles holds entries 0 to 2.
  if (id == profile_.Id || id > 2) return;
  profile_ = Profiles[id];
  BeginPass();
  RefreshAll(true);
}

void TQuillBoard::WMDragClipsAsFilesChanged(WPARAM wParam) {
  dragAsFiles_ = (wParam & 0xFF) != 0;
  // Only the menu check changes here; the drag reads dragAsFiles_ when it starts.
  if (menu_.Built())
    CheckMenuItem(menu_.Bar(), CmdDragClipsAsFiles, MF_BYCOMMAND | (dragAsFiles_ ? MF_CHECKED : MF_UNCHECKED));
}

void TQuillBoard::OnSelectionChanged() {
  // Starts a pass so that any refresh still running for the previous selection stops at its next
  // request.
  const unsigned pass = BeginPass();
  RefreshPreview(true, false, pass);
  if (!Current(pass)) return;
  UpdateStatusBar(pass);
  UpdateButtons();
  UpdateMenuStates();
}

// ---- commands -------------------------------------------------------------------------------

void TQuillBoard::ExecuteCommand(UINT id) {
  switch (id) {
    case CmdSaveClipAs: SaveSelected(); return;
    case CmdLoadClipFrom: LoadFromFiles(); return;
    case CmdDragClipsAsFiles: ToggleDragAsFiles(); return;
    case CmdGridLines: ToggleGridLines(); return;
    case CmdToolbar: ToggleToolbar(); return;
    case CmdShowPreview:
      if (!textMode_) ShowPreviewPane(!paneVisible_);
      return;
    case CmdPlainTextMode: PlainTextToggle(); return;
    case CmdPause: Pause(); return;
    case CmdRun: Run(); return;
    case CmdStop: Stop(); return;
    case CmdDefaultProfile:
    case CmdDesignerProfile:
    // The three profile commands are consecutive, so the offset from CmdDefaultProfile is the
    // profile id 0, 1 or 2.
    case CmdCoderProfile: SelectProfile(static_cast<int>(id - CmdDefaultProfile)); return;
    case CmdHelpCtrlV: ShowHelpTopic("/HTML/EnhPaste/CtrlV.htm", "full"); return;
    case CmdManual: ShowHelpTopic("/HTML/Folders/index.htm", "full"); return;
    case CmdQuilloryOnline: StartMainProgram("-HOMEPAGE"); return;
    default: return;
  }
}

void TQuillBoard::DeleteSelected() {
  if (textMode_) {
    TextDelete();
    return;
  }
  const int row = SelectedRow();
  // The message is posted, not sent. The list changes only when the owner's stack-changed
  // notification arrives.
  if (row >= 0) PostMsgToOwner(WM_QL_DELETECLIP, static_cast<WPARAM>(row), 0);
}

void TQuillBoard::ActivateSelected() {
  if (textMode_) {
    TextCopy();
    return;
  }
  const int row = SelectedRow();
  if (row <= 0) return;  // the top clip is the active one already
  // Takes the focus off the row. activateRequested_ then makes the next rebuild select and focus
  // row 0, the active clip's place.
  ListView_SetItemState(list_, row, 0, LVIS_FOCUSED);
  activateRequested_ = true;
  PostMsgToOwner(WM_QL_ACTIVATECLIP, static_cast<WPARAM>(row), 0);
}

void TQuillBoard::SaveSelected() {
  const int row = SelectedRow();
  if (textMode_ || row < 0 || row >= static_cast<int>(rowKeys_.size())) return;
  // The key is read before the dialog, so the clip is found again afterwards wherever it moved.
  const uint64_t key = rowKeys_[row];
  const std::string name = TakeNextClipFileName();
  // The dialog's buffer holds 1024 characters starting with the default name. The rest is zero, so
  // the name stays terminated.
  std::string file(1024, '\0');
  std::memcpy(file.data(), name.c_str(), name.size());
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetAncestor(Handle(), GA_ROOT);
  ofn.lpstrFilter = ClipFileFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = "qlsi";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_HIDEREADONLY |
              OFN_EXPLORER | OFN_ENABLESIZING;
  // The dialog runs its own message loop, in which WM_DESTROY may have run, so alive_ is checked
  // before anything else.
  if (!GetSaveFileNameA(&ofn) || !alive_) return;
  // The stack may have changed while the dialog was open: the chosen clip, wherever it is now.
  const int now = RowOfKey(key, row);
  if (now < 0 || !SaveClip(static_cast<DWORD>(now), file.c_str())) {
    if (alive_) MessageNoOwner(SaveFailedText, QLMessageCaption, MB_OK | MB_ICONERROR);
  }
}

void TQuillBoard::LoadFromFiles() {
  // The zeroed buffer also provides the double zero that ends the name list when the dialog writes
  // less.
  std::vector<char> buffer(LoadBufferChars, '\0');
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetAncestor(Handle(), GA_ROOT);
  ofn.lpstrFilter = ClipFileFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = LoadBufferChars;
  ofn.lpstrDefExt = "qlsi";
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER |
              OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!GetOpenFileNameA(&ofn) || !alive_) return;
  // One file: its full path. Several: the folder, then the names, each ended by a zero.
  std::vector<std::string> files;
  const char *p = buffer.data();
  const std::string first = p;
  p += first.size() + 1;
  // With one file, the first string is followed directly by the empty string that ends the list.
  if (!*p) {
    files.push_back(first);
  } else {
    for (; *p; p += std::strlen(p) + 1)
      files.push_back(first + (first.empty() || first.back() == '\\' ? "" : "\\") + p);
  }
  LoadClipFiles(files);
}

void TQuillBoard::LoadClipFiles(const std::vector<std::string> &files) {
  // A call made while loading only queues its list. The call that started the loading runs the
  // queue in order, then clears loadingFiles_ and rebuilds once if a stack change was noted.
  if (files.empty()) return;
  if (loadingFiles_) {
    // A drop handled inside one of the loads' waits: its turn comes after them.
    pendingLoads_.push_back(files);
    return;
  }
  // Each load tells every viewer the stack changed: rebuilding 256 rows after each of hundreds
  // of loads would take a minute, so this view rebuilds once when they are done.
  loadingFiles_ = true;
  changedWhileLoading_ = false;
  // A false answer means the form was destroyed during the batch, so nothing more of it is
  // touched.
  if (!LoadBatch(files)) return;
  while (!pendingLoads_.empty()) {
    const std::vector<std::string> next = std::move(pendingLoads_.front());
    pendingLoads_.erase(pendingLoads_.begin());
    if (!LoadBatch(next)) return;
  }
  loadingFiles_ = false;
  if (changedWhileLoading_) WMClipsStackChanged();
}

// False when the form went meanwhile.
bool TQuillBoard::LoadBatch(const std::vector<std::string> &files) {
  // Without an active owner, only the batch's first path is passed on the main program's command
  // line.
  if (!active_) {
    // Quillory rejoins a path split at its blanks, as for the file types' open command.
    StartMainProgram("-LOADCLIP " + files.front());
    return alive_;
  }
  for (const std::string &path : files) {
    // A path of TargetPathSize characters or more stops the batch with a message naming that path.
    if (path.size() >= TargetPathSize) {
      // The bridge refuses it before the owner sees it, so the owner cannot tell the user.
      MessageNoOwner(std::string(LoadFailedText) + "\n\r" + path, QLMessageCaption, MB_OK | MB_ICONSTOP);
      break;
    }
    // The batch stops at the first failed load, or when the form was destroyed during a load.
    if (!LoadClip(path.c_str(), TRUE) || !alive_) break;
  }
  return alive_;
}

void TQuillBoard::PlainTextToggle() {
  // Only a request to the running instance; the button and menu follow the owner's plain-text
  // notification.
  if (active_) PostToRunningInstance(WM_QL_ONOFFPLAINTEXTMODE);
}

void TQuillBoard::Pause() {
  if (active_) PostToRunningInstance(WM_QL_ONOFFPAUSE);
}

void TQuillBoard::Run() {
  // When the owner is active, this only ends a pause. Otherwise it saves the memo, shows the
  // starting placeholder and status, clears the stored paused flag, and starts the main program.
  if (active_) {
    if (paused_) PostToRunningInstance(WM_QL_ONOFFPAUSE);
    return;
  }
  const TMemoSnapshot memo = SaveMemo();
  ShowMemoPlaceholder(StatusStarting);
  SetStatus(StatusStarting, "");
  RegWriteBool(QLRootHKey, QLClipperKey, "Paused", true, false);
  if (!StartMainProgram("")) {
    // The shell could not start it (it tells the user itself): no "Starting" for good.
    if (!alive_) return;
    RestoreMemo(memo);
    UpdateStatusBar(BeginPass());
  }
}

void TQuillBoard::Stop() {
  if (!active_) return;
  // The question box has no owner window, like the form's other messages, and a Yes only posts the
  // unload request.
  const int answer = MessageBoxA(nullptr, StopQuestion, "Confirm please",
                                 MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_TOPMOST);
  if (answer == IDYES) PostToRunningInstance(WM_QL_UNLOADAPP);
}

void TQuillBoard::PauseOrRun() {
  if (!active_ || paused_)
    Run();
  else
    Pause();
}

void TQuillBoard::SelectProfile(int id) {
  if (id >= 0 && id <= 2) PostMsgToOwner(WM_QL_SELECTPROFILE, static_cast<WPARAM>(id), 0);
}

bool TQuillBoard::StartMainProgram(const std::string &parameters) {
  // The program is looked for in the folder stored as MainBinDir and started in that folder. An
  // empty parameter string passes no parameters, and ShellExecuteA reports success with a value
  // above 32.
  const std::string folder = RegReadStringDef(QLRootHKey, QLEngineKey, "MainBinDir", "");
  const std::string path = folder + "\\Quillory.exe";
  const HINSTANCE result = ShellExecuteA(nullptr, "open", path.c_str(),
                                         parameters.empty() ? nullptr : parameters.c_str(),
                                         folder.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void TQuillBoard::ShowPreviewPane(bool show) {
  // Showing the pane sets shown_ to None and refreshes with fetch and force, since the panel was
  // not kept current while hidden. The view settings are written in every case, even when nothing
  // changed.
  if (textMode_) return;
  if (show && !paneVisible_) {
    paneVisible_ = true;
    ShowWindow(splitter_, SW_SHOW);
    ShowWindow(pane_, SW_SHOW);
    Layout();
    const unsigned pass = BeginPass();
    shown_ = TPanel::None;
    RefreshPreview(true, true, pass);
    if (menu_.Built()) CheckMenuItem(menu_.Bar(), CmdShowPreview, MF_BYCOMMAND | MF_CHECKED);
    UpdateStatusBar(pass);
  } else if (!show && paneVisible_) {
    paneVisible_ = false;
    ShowWindow(splitter_, SW_HIDE);
    ShowWindow(pane_, SW_HIDE);
    Layout();
    if (menu_.Built()) CheckMenuItem(menu_.Bar(), CmdShowPreview, MF_BYCOMMAND | MF_UNCHECKED);
    UpdateStatusBar(BeginPass());
  }
  SaveViewSettings();
}

void TQuillBoard::ToggleGridLines() {
  if (textMode_) return;
  gridLines_ = !gridLines_;
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | (gridLines_ ? LVS_EX_GRIDLINES : 0));
  if (menu_.Built())
    CheckMenuItem(menu_.Bar(), CmdGridLines, MF_BYCOMMAND | (gridLines_ ? MF_CHECKED : MF_UNCHECKED));
  SaveViewSettings();
}

void TQuillBoard::ToggleToolbar() {
  toolbarVisible_ = !toolbarVisible_;
  ShowWindow(toolbar_, toolbarVisible_ ? SW_SHOW : SW_HIDE);
  Layout();
  if (menu_.Built())
    CheckMenuItem(menu_.Bar(), CmdToolbar, MF_BYCOMMAND | (toolbarVisible_ ? MF_CHECKED : MF_UNCHECKED));
  SaveViewSettings();
}

void TQuillBoard::ToggleDragAsFiles() {
  dragAsFiles_ = !dragAsFiles_;
  // The new value is posted to every viewer, so other boards follow the change.
  PostMsgToViewers(WM_QL_DRAGASFILES, dragAsFiles_ ? 1 : 0, 0);
  if (menu_.Built())
    CheckMenuItem(menu_.Bar(), CmdDragClipsAsFiles, MF_BYCOMMAND | (dragAsFiles_ ? MF_CHECKED : MF_UNCHECKED));
  SaveViewSettings();
}

void TQuillBoard::OpenListMenu(POINT screen) {
  // The selected row's key is read before the menu opens, because TrackPopupMenu runs a message
  // loop in which the stack may change. Items 1 and 2 need a row, and item 3 a usable clip.
  const int row = SelectedRow();
  const bool selected = row >= 0 && row < static_cast<int>(rowKeys_.size());
  const uint64_t key = selected ? rowKeys_[row] : 0;
  EnableMenuItem(menuTheList_, 1, MF_BYCOMMAND | (selected ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menuTheList_, 2, MF_BYCOMMAND | (selected ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menuTheList_, 3, MF_BYCOMMAND | (ClipIsUsable() ? MF_ENABLED : MF_GRAYED));
  // ChildProc posts lParam -1 for the menu key and Shift+F10, which arrives here as the point (-1,
  // -1).
  if (screen.x == -1 && screen.y == -1) {
    // From the keyboard: at the selected row, or the list's corner.
    RECT r{};
    if (!selected || !ListView_GetItemRect(list_, row, &r, LVIR_LABEL)) r = RECT{0, 0, 0, 0};
    // The menu opens 8 pixels into the row's label at its bottom edge; with no row, at (8, 0) of
    // the list.
    screen = {r.left + 8, r.bottom};
    ClientToScreen(list_, &screen);
  }
  const UINT chosen = TrackPopupMenu(menuTheList_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                     screen.x, screen.y, 0, Handle(), nullptr);
  if (!alive_ || chosen == 0) return;
  // Loading needs no row, so it runs even when the row's clip is gone.
  if (chosen == 4) {
    LoadFromFiles();
    return;
  }
  // The menu may have stayed open across a change of the stack: the clip it was opened on.
  const int now = selected ? RowOfKey(key, row) : -1;
  if (now < 0) return;
  // If the clip moved, its new row is selected first, because the commands below read the
  // selection.
  if (now != SelectedRow()) {
    SelectRow(now, true);
    OnSelectionChanged();
  }
  if (chosen == 1) ActivateSelected();
  if (chosen == 2) DeleteSelected();
  if (chosen == 3) SaveSelected();
}

// ---- mouse on the list: the drag start ---------------------------------------------------------

void TQuillBoard::ListMouseDown(POINT pt) {
  const int row = SelectedRow();
  // dragRow_ and dragPoint_ are in list client coordinates; the selection is read after the list
  // has handled the click.
  if (row < 0) return;
  dragRow_ = row;
  dragPoint_ = pt;
  dragPending_ = true;
}

void TQuillBoard::ListMouseUp() { dragPending_ = false; }

bool TQuillBoard::ListMouseMove(POINT pt, bool ctrl) {
  if (!dragPending_) return false;
  // A move of 3 pixels or less in both directions is not yet a drag.
  if (std::abs(pt.x - dragPoint_.x) <= 3 && std::abs(pt.y - dragPoint_.y) <= 3) return false;
  const int row = SelectedRow();
  if (row < 0) {
    dragPending_ = false;
  } else if (row == dragRow_) {
    dragPending_ = false;
    if (ClipIsUsable()) return StartClipDrag(row, dragAsFiles_ || ctrl);
  } else {
    dragRow_ = row;
    dragPoint_ = pt;
  }
  return false;
}

// ---- splitter ---------------------------------------------------------------------------------

void TQuillBoard::SplitterDown(POINT pos) {
  // In screen coordinates: the splitter moves with the pane, so its own coordinates drift.
  ClientToScreen(splitter_, &pos);
  splitterStartY_ = pos.y;
  splitterStartHeight_ = paneHeight_;
  splitterDragging_ = true;
  // Capture keeps the moves and the release coming to the splitter after the mouse leaves it.
  SetCapture(splitter_);
}

void TQuillBoard::SplitterMove(POINT pos) {
  if (!splitterDragging_) return;
  ClientToScreen(splitter_, &pos);
  const int y = pos.y;
  // Moving up enlarges the pane. Example: start height 100 at y 500, then y 480 gives 120, which
  // is then clamped between the close button height and MaxPaneHeight.
  int height = splitterStartHeight_ + (splitterStartY_ - y);
  height = std::min(height, MaxPaneHeight());
  height = std::max(height, CloseButtonHeight());
  if (height != paneHeight_) {
    paneHeight_ = height;
    Layout();
  }
  SaveViewSettings();
}

void TQuillBoard::SplitterUp() {
  splitterDragging_ = false;
  // The capture is released only while the splitter holds it; WM_CAPTURECHANGED then clears
  // splitterDragging_ as well.
  if (GetCapture() == splitter_) ReleaseCapture();
}

// ---- messages ---------------------------------------------------------------------------------

LRESULT CALLBACK TQuillBoard::ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) {
  // data is the form given to SetWindowSubclass. Exceptions are caught and the message answered
  // with 0, since none may leave a window procedure.
  auto *self = reinterpret_cast<TQuillBoard *>(data);
  try {
    switch (id) {
      case SubList:
        switch (msg) {
          case WM_LBUTTONDOWN: {
            // The default handling runs first, so the list has already selected the clicked row
            // when ListMouseDown reads the selection.
            const LRESULT r = DefSubclassProc(hwnd, msg, wParam, lParam);
            self->ListMouseDown({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return r;
          }
          case WM_LBUTTONUP:
            self->ListMouseUp();
            break;
          case WM_MOUSEMOVE:
            // Returns 0 without default handling when the move started a drag and the drag ran.
            if (self->ListMouseMove({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))},
                                    (wParam & MK_CONTROL) != 0))
              return 0;
            break;
          case WM_KEYDOWN:
          case WM_SYSKEYDOWN:
            // The menu key and Shift+F10 open the list's menu, once.
            if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)) {
              // lParam -1 gives LOWORD and HIWORD of 0xFFFF, which become -1 as short, the
              // keyboard point that OpenListMenu checks for.
              PostMessageA(GetParent(hwnd), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
              return 0;
            }
            break;
          case WM_KEYUP:
          case WM_SYSKEYUP:
            if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)) return 0;
            break;
          case WM_CONTEXTMENU:
            // From the right button: the form opens it.
            return SendMessageA(GetParent(hwnd), WM_CONTEXTMENU, wParam, lParam);
          case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, &ChildProc, id);
            break;
        }
        break;
      case SubMemo: {
        LRESULT result = 0;
        // MemoMessage handles the memo's own messages first. A double click while the owner is
        // inactive then starts the main program.
        if (MemoMessage(self, hwnd, msg, wParam, lParam, result)) return result;
        if (msg == WM_LBUTTONDBLCLK && !self->active_) {
          self->Run();
          return 0;
        }
        if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &ChildProc, id);
        break;
      }
      case SubContainer:
        switch (msg) {
          case WM_COMMAND:
          case WM_NOTIFY:
          case WM_CTLCOLORSTATIC:
          case WM_CTLCOLOREDIT:
          case WM_CTLCOLORBTN:
            // Messages are passed to the container's parent. The preview panels sit two levels
            // deep, so they pass through the pane on their way to the form.
            return SendMessageA(GetParent(hwnd), msg, wParam, lParam);
          case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, &ChildProc, id);
            break;
        }
        break;
      case SubSplitter:
        switch (msg) {
          case WM_SETCURSOR:
            SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZENS)));
            return TRUE;
          case WM_LBUTTONDOWN:
            self->SplitterDown({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
          case WM_MOUSEMOVE:
            self->SplitterMove({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
          case WM_LBUTTONUP:
            self->SplitterUp();
            return 0;
          case WM_CAPTURECHANGED:
            // Losing the capture in any other way also ends the splitter drag.
            self->splitterDragging_ = false;
            return 0;
          case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, &ChildProc, id);
            break;
        }
        break;
      case SubImage:
        if (msg == WM_PAINT) {
          PAINTSTRUCT ps;
          HDC dc = BeginPaint(hwnd, &ps);
          // Only copies the bitmap that DrawPicture prepared at the fitted size. With
          // WM_ERASEBKGND answered 1, the background is never erased under the picture.
          if (self->imageBitmap_ && self->imageSize_.cx > 0 && self->imageSize_.cy > 0) {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, self->imageBitmap_);
            BitBlt(dc, 0, 0, self->imageSize_.cx, self->imageSize_.cy, source, 0, 0, SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
          }
          EndPaint(hwnd, &ps);
          return 0;
        }
        if (msg == WM_ERASEBKGND) return 1;
        if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &ChildProc, id);
        break;
    }
  } catch (...) {
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void TQuillBoard::OnControlCommand(HWND control, WORD code, WORD id) {
  // A profile chosen in the combo box is only requested. The combo and the buttons follow when the
  // owner's profile notification arrives.
  if (control == combo_) {
    if (code == CBN_SELCHANGE) {
      const LRESULT item = SendMessageA(combo_, CB_GETCURSEL, 0, 0);
      if (item >= 0) PostMsgToOwner(WM_QL_SELECTPROFILE, static_cast<WPARAM>(item), 0);
    }
    return;
  }
  if (control != toolbar_ && control != paneToolbar_) return;
  switch (id) {
    case BtnLoadClip: LoadFromFiles(); return;
    case BtnSaveClip: SaveSelected(); return;
    case BtnDelete: DeleteSelected(); return;
    case BtnCopy: ActivateSelected(); return;
    case BtnPlainTextMode:
      // The button shows the engine's state, not its own click.
      UpdateButtons();
      PlainTextToggle();
      return;
    case BtnPauseRun: PauseOrRun(); return;
    case BtnStop: Stop(); return;
    case BtnHelp: ShowHelp(); return;
    case BtnCloseInfo: ShowPreviewPane(false); return;
    default: return;
  }
}

void TQuillBoard::OnNotify(NMHDR *header, TMessage &msg) {
  msg.Result = 0;
  if (!header) return;
  // Tooltip text comes from ButtonHint for either character set. The wide copy is cut to the size
  // of szText, so it always fits.
  if (header->code == TTN_GETDISPINFOA || header->code == TTN_GETDISPINFOW) {
    const bool running = active_ && !paused_;
    const char *hint = ButtonHint(static_cast<UINT>(header->idFrom), running);
    if (!hint) return;
    if (header->code == TTN_GETDISPINFOA) {
      auto *info = reinterpret_cast<NMTTDISPINFOA *>(header);
      info->lpszText = const_cast<char *>(hint);
    } else {
      auto *info = reinterpret_cast<NMTTDISPINFOW *>(header);
      MultiByteToWideChar(CP_ACP, 0, hint, -1, info->szText, sizeof info->szText / sizeof info->szText[0]);
      info->lpszText = info->szText;
    }
    return;
  }
  // List notifications are handled only from list_.
  if (header->hwndFrom != list_) return;
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      const auto *change = reinterpret_cast<const NMLISTVIEW *>(header);
      // Changes made during RebuildClipList, and any that do not touch the selected state, are
      // ignored.
      if (rebuilding_ || !(change->uChanged & LVIF_STATE)) return;
      if (((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) return;
      // A selection moving from one row to another comes as two changes: act once it landed.
      if (!(change->uNewState & LVIS_SELECTED) && SelectedRow() >= 0) return;
      OnSelectionChanged();
      return;
    }
    case LVN_KEYDOWN: {
      const auto *key = reinterpret_cast<const NMLVKEYDOWN *>(header);
      if (key->wVKey == VK_DELETE) DeleteSelected();
      return;
    }
    case NM_RETURN:
      ActivateSelected();
      return;
    case NM_DBLCLK:
      // A double click activates the clip while the owner runs, and starts the main program
      // otherwise.
      if (active_)
        ActivateSelected();
      else
        Run();
      return;
    default:
      return;
  }
}

void TQuillBoard::OnMenuSelect(TMessage &msg) {
  const UINT flags = HIWORD(msg.WParam);
  // Flags of 0xFFFF with no menu mean the menu closed. The default handler runs then, and for any
  // item without a hint.
  const wchar_t *hint = flags == 0xFFFF && msg.LParam == 0 ? nullptr : MenuHint(LOWORD(msg.WParam), (flags & MF_POPUP) != 0);
  if (hint && Browser()) {
    Browser()->SetStatusTextSB(hint);
    msg.Result = 0;
    return;
  }
  DefaultHandler(msg);
}

void TQuillBoard::WMInitBrowserControls_(TMessage &msg) {
  msg.Result = 0;
  // The lambda builds the merged menus: the browser's file, view and help popups at positions 0, 2
  // and 5, and an own Clipboard popup inserted at 3. Text mode grays grid lines and preview, since
  // it has no list or pane.
  MergeBrowserMenus(menu_, Browser(), Handle(), [this](TMergedMenu &menu) {
    HMENU file = menu.BrowserPopup(FCIDM_MENU_FILE, 0);
    HMENU view = menu.BrowserPopup(FCIDM_MENU_VIEW, 2);
    HMENU help = menu.BrowserPopup(FCIDM_MENU_HELP, 5);
    menu.CopyMenuIntoShellMenu(file, BoardMenuFile, 4, CmdSaveClipAs);
    menu.CopyMenuIntoShellMenu(view, BoardMenuView, 4, CmdGridLines);
    menu.CopyMenuIntoShellMenu(help, BoardMenuHelp, 4, CmdHelpCtrlV);
    HMENU clipboard = menu.InsertOwnPopup(3, "Clipboard");
    menu.CopyMenuIntoShellMenu(clipboard, BoardMenuClipboard, 9, CmdPlainTextMode);
    if (textMode_) {
      EnableMenuItem(menu.Bar(), CmdGridLines, MF_BYCOMMAND | MF_GRAYED);
      EnableMenuItem(menu.Bar(), CmdShowPreview, MF_BYCOMMAND | MF_GRAYED);
    }
  });
  UpdateMenuStates();
  // The status bar: once per activation, not owned.
  HWND status = nullptr;
  if (Browser() && Browser()->GetControlWindow(FCW_STATUS, &status) == S_OK && status) {
    status_ = status;
    // The first status part ends at 220 pixels; -1 stretches the second part to the bar's right
    // edge.
    const int edges[2] = {220, -1};
    SendMessageA(status_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    UpdateStatusBar(BeginPass());
  }
}

void TQuillBoard::OnUIDeactivate() {
  // status_ is dropped on deactivation, so no later update writes to a bar the form no longer has.
  TViewForm::OnUIDeactivate();
  status_ = nullptr;
}

void TQuillBoard::HandleMessage(TMessage &msg) {
  msg.Result = 0;
  switch (msg.Msg) {
    case WM_COMMAND: {
      // Controls of the form carry their window; only menu commands (code 0, no window) run
      // commands, accelerators nothing.
      const HWND control = reinterpret_cast<HWND>(msg.LParam);
      if (control)
        OnControlCommand(control, HIWORD(msg.WParam), LOWORD(msg.WParam));
      else if (HIWORD(msg.WParam) == 0)
        ExecuteCommand(LOWORD(msg.WParam));
      msg.Result = 0;
      return;
    }
    case WM_MENUSELECT:
      OnMenuSelect(msg);
      return;
    case WM_NOTIFY:
      OnNotify(reinterpret_cast<NMHDR *>(msg.LParam), msg);
      return;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(msg.WParam) == list_ && !textMode_)
        OpenListMenu({static_cast<short>(LOWORD(msg.LParam)), static_cast<short>(HIWORD(msg.LParam))});
      else
        DefaultHandler(msg);
      return;
    case WM_SIZE: {
      Layout();
      // The picture is fitted again, without fetching.
      if (!textMode_ && paneVisible_ && shown_ == TPanel::Image) {
        DrawPicture(false);
        UpdateStatusBar(BeginPass());
      }
      return;
    }
    case WM_SHOWWINDOW:
      // When the form is shown, the stored height is fitted to the client size, which is known by
      // then.
      if (msg.WParam && !textMode_) ApplyShownPaneHeight();
      DefaultHandler(msg);
      return;
    case WM_SETFOCUS:
      // Focus goes to whichever main control is visible.
      SetFocus(textMode_ ? memo_ : list_);
      return;
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(msg.LParam);
      if (control == memo_) {
        // A read-only or disabled edit asks with WM_CTLCOLORSTATIC, a writable one with
        // WM_CTLCOLOREDIT, so the memo gets the same colours in both handlers.
        SetTextColor(reinterpret_cast<HDC>(msg.WParam), MemoTextColor());
        SetBkColor(reinterpret_cast<HDC>(msg.WParam), GetSysColor(COLOR_WINDOW));
        msg.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return;
      }
      if (control == previewImg_ || control == image_) {
        msg.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return;
      }
      DefaultHandler(msg);
      return;
    }
    case WM_CTLCOLOREDIT: {
      if (reinterpret_cast<HWND>(msg.LParam) == memo_) {
        SetTextColor(reinterpret_cast<HDC>(msg.WParam), MemoTextColor());
        SetBkColor(reinterpret_cast<HDC>(msg.WParam), GetSysColor(COLOR_WINDOW));
        msg.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return;
      }
      DefaultHandler(msg);
      return;
    }
    case WM_QL_OWNERACTIVE: WMRiverurovActivated(); return;
    case WM_QL_OWNERINACTIVE: WMRiverurovDeactivated(); return;
    case WM_QL_COLLECTEDTEXTCHANGED: WMRiverurovBufChanged(); return;
    case WM_QL_PAUSED: WMPauseStatusChanged(msg.WParam); return;
    case WM_QL_STACKCHANGED: WMClipsStackChanged(); return;
    case WM_QL_PLAINTEXTCHANGED: WMPlainTextModeChanged(msg.WParam); return;
    case WM_QL_PROFILECHANGED: WMProfileChanged(msg.WParam); return;
    case WM_QL_DRAGASFILES: WMDragClipsAsFilesChanged(msg.WParam); return;
    case WMTextBoardAction: TextBoardAction(msg.WParam, msg.LParam); return;
    // The drops queued by the target are loaded here, after the drag has ended.
    case WMLoadDroppedFiles: LoadDroppedFiles(); return;
    case WM_DESTROY:
      FinishTextBoard();
      // Nothing of this form is touched after this by requests still on the stack.
      alive_ = false;
      // Bumping pass_ makes Current false for every pass still on the stack.
      ++pass_;
      // The list is still there: its drop target is revoked, the drag source let go.
      drag_.Detach();
      // Releases the viewer registration made in Create; status_ is cleared with it.
      if (viewerId_) ReleaseViewer(viewerId_);
      viewerId_ = 0;
      status_ = nullptr;
      DefaultHandler(msg);
      return;
    default:
      DefaultHandler(msg);
      return;
  }
}
