// The notes browser's menus and buttons: the records and trash menus, the main menu's states and
// commands, the toolbar's hints, and the message boxes of the window's questions.
#include <richedit.h>

#include "common/QLHelp.h"
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/routines.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperMenu.h"
#include "engine/ClipperWnd.h"
#include "notes/WhereIsYourSmile.h"
#include "notes/WhereIsYourSmileImpl.h"
#include "notes/WhereIsYourSmileRes.h"

// Returns the toolbar hint for a button id, or null. On null, WMNotify leaves the tooltip text
// unchanged.
const char *NotesButtonHint(int id);

// For example, "\r\n  \r\n  hello" has its last break at index 5, so start is 6 and the hint is
// "[Text]  hello", cut to NotesMenuHintChars characters after the prefix.
std::string NotesMenuHint(const std::string &text) {
  // From just after the last line break among the leading blanks: leading blank lines are
  // skipped, the first line keeps its indent. A blank record has nothing to show.
  if (IsBlankText(text)) return "";
  size_t start = 0;
  for (size_t i = 0; i < text.size() && IsBlankChar(text[i]); ++i)
    if (text[i] == '\r' || text[i] == '\n') start = i + 1;
  if (start >= text.size()) return "";
  return "[Text]" + text.substr(start, NotesMenuHintChars);
}

// The box has no owner but is task-modal and topmost. TBusy holds off other processes' requests
// while it is shown. Returns the id of the button pressed.
int TWhereIsYourSmile::AskOrTell(const char *text, UINT flags) {
  TBusy busy(*this);
  return MessageBoxA(nullptr, text, QLMessageCaption, flags | MB_TASKMODAL | MB_TOPMOST);
}

// Freed slots are reused last-freed first. Otherwise a new slot is appended; slots 0 through
// MaxDynamicItems can be handed out, and one more returns 0. The id is IDM_DYNAMIC_FIRST plus the
// slot, so with three slots in use and none free, the next id is IDM_DYNAMIC_FIRST + 3.
UINT TWhereIsYourSmile::RegisterDynamicItem(HMENU menu, int tag, const std::string &hint,
                                            TNotesMenuHandler handler) {
  // Command ids are 16 bits wide: ids of cleared menus are handed out again.
  size_t slot;
  if (!freeItems_.empty()) {
    slot = freeItems_.back();
    freeItems_.pop_back();
    dynamicItems_[slot] = {menu, tag, hint, std::move(handler)};
  } else {
    slot = dynamicItems_.size();
    if (slot > MaxDynamicItems) return 0;
    dynamicItems_.push_back({menu, tag, hint, std::move(handler)});
  }
  return IDM_DYNAMIC_FIRST + static_cast<UINT>(slot);
}

// The item is appended at the end of the menu, and its tag is also passed to AddMenuItem. images
// falls back to menuImages_. Returns 0, adding nothing, when no id is free.
UINT TWhereIsYourSmile::AddHandlerItem(HMENU menu, const std::string &caption, int tag, int imageIndex,
                                       const std::string &hint, TNotesMenuHandler handler, HIMAGELIST images) {
  const UINT id = RegisterDynamicItem(menu, tag, hint, std::move(handler));
  if (!id) return 0;
  AddMenuItem(menu, GetMenuItemCount(menu), caption, false, static_cast<UINT_PTR>(tag), id, imageIndex,
              images ? images : menuImages_);
  return id;
}

// Every slot owned by this menu is emptied and marked free. An emptied slot has no handler, so a
// stale command id for it does nothing in WMCommand. A null menu is ignored.
void TWhereIsYourSmile::ClearDynamicItems(HMENU menu) {
  if (!menu) return;
  ClearSubmenu(menu);
  for (size_t i = 0; i < dynamicItems_.size(); ++i) {
    TDynamicItem &item = dynamicItems_[i];
    if (item.menu != menu) continue;
    item = {};
    freeItems_.push_back(i);
  }
}

std::string TWhereIsYourSmile::MenuItemHint(UINT command) const {
  // The first test keeps the unsigned subtraction from wrapping; ids that are not dynamic have no
  // hint.
  if (command < IDM_DYNAMIC_FIRST || command - IDM_DYNAMIC_FIRST >= dynamicItems_.size()) return "";
  return dynamicItems_[command - IDM_DYNAMIC_FIRST].hint;
}

// Appends one item per record with its position as the tag, and copies the handler into each item.
// It does not clear the menu, so the caller must. The current record is ticked only when
// markCurrent is set and the window is visible.
void TWhereIsYourSmile::BuildNotesMenu(HMENU menu, int imageIndex, bool markCurrent,
                                       TNotesMenuHandler handler, HIMAGELIST images) {
  const uint32_t count = NotesCount(), current = CurrentNote();
  const bool visible = IsWindowVisible(Handle()) != FALSE;
  const int width = DefaultCaptionWidth();
  for (uint32_t i = 0; i < count; ++i) {
    const std::string text = GetNoteText(i);
    const UINT id = AddHandlerItem(menu, ShortenCaption(text, width), static_cast<int>(i), imageIndex,
                                   NotesMenuHint(text), handler, images);
    if (markCurrent && visible && i == current) CheckMenuItem(menu, id, MF_BYCOMMAND | MF_CHECKED);
  }
}

// Clears the menu first, so an empty trash leaves the menu empty. Items are listed from the
// highest trash index down, each tagged with its index: a count of 3 gives tags 2, 1, 0.
void TWhereIsYourSmile::BuildTrashMenu(HMENU menu, bool withClear) {
  ClearDynamicItems(menu);
  const uint32_t count = TrashCount();
  if (count == 0) return;
  if (withClear)
    AddHandlerItem(menu, "Clear trash basket", -1, MenuImageClearTrash, "",
                   [this](int) { Clicked_ClearTrashBasket(); });
  AddHandlerItem(menu, "Restore all", -1, MenuImageRestoreAll, "", [this](int) { Clicked_RestoreAll(); });
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  const int width = DefaultCaptionWidth();
  for (uint32_t k = count; k-- > 0;) {
    const std::string text = impl_->TrashText(k);
    AddHandlerItem(menu, ShortenCaption(text, width), static_cast<int>(k), MenuImageTrashedNote,
                   NotesMenuHint(text), [this](int tag) { Clicked_TrashedNote(tag); });
  }
}

// The button's rectangle is in the bar's client coordinates, and its bottom-left corner is
// converted to screen coordinates. The help button sits on HelpBar and every other button on
// ToolBar.
void TWhereIsYourSmile::PopupBelowButton(HMENU menu, int buttonId) {
  RECT r{};
  HWND bar = buttonId == IDC_HELPBTN ? HelpBar : ToolBar;
  SendMessageA(bar, TB_GETRECT, buttonId, reinterpret_cast<LPARAM>(&r));
  POINT p{r.left, r.bottom};
  ClientToScreen(bar, &p);
  // A menu of a window that is not in front does not get the keyboard.
  SetForegroundWindow(Handle());
  // Without TPM_RETURNCMD, the chosen command arrives as WM_COMMAND and goes through WMCommand.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, p.x, p.y, 0, Handle(), nullptr);
}

void TWhereIsYourSmile::EnableButton(int id, bool enabled) {
  HWND bar = id == IDC_HELPBTN ? HelpBar : ToolBar;
  SendMessageA(bar, TB_ENABLEBUTTON, id, MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

bool TWhereIsYourSmile::ButtonEnabled(int id) const {
  HWND bar = id == IDC_HELPBTN ? HelpBar : ToolBar;
  return SendMessageA(bar, TB_ISBUTTONENABLED, id, 0) != 0;
}

// Only ToolBar buttons are pressed or read this way.
void TWhereIsYourSmile::SetButtonDown(int id, bool down) {
  SendMessageA(ToolBar, TB_CHECKBUTTON, id, MAKELPARAM(down ? TRUE : FALSE, 0));
}

bool TWhereIsYourSmile::ButtonDown(int id) const {
  return SendMessageA(ToolBar, TB_ISBUTTONCHECKED, id, 0) != 0;
}

void TWhereIsYourSmile::EnableMenuCommand(UINT id, bool enabled) {
  EnableMenuItem(MainMenu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

namespace {
HMENU SubmenuOf(HMENU menu, UINT position) { return GetSubMenu(menu, static_cast<int>(position)); }
// Positions of the main menu's top-level items and of the submenus inside them.
constexpr UINT FileMenuPos = 0, EditMenuPos = 1, RecordsMenuPos = 2, ClipboardMenuPos = 3;
// AutoPasteSubmenuPos is a position inside the Edit menu. The other two are positions inside the
// Records menu.
constexpr UINT AutoPasteSubmenuPos = 2, NewFromClipboardPos = 1, RestoreSubmenuPos = 5;
}  // namespace

// The menu states follow the matching toolbar buttons, so the menu and toolbar agree.
void TWhereIsYourSmile::MIClicked_Edit() {
  EnableMenuCommand(IDM_EDIT_UNDO, SendMessageA(EditBox, EM_CANUNDO, 0, 0) != 0);
  EnableMenuCommand(IDM_EDIT_CUT, ButtonEnabled(IDC_CUTBTN));
  EnableMenuCommand(IDM_EDIT_COPY, ButtonEnabled(IDC_COPYBTN));
  EnableMenuCommand(IDM_EDIT_PASTE, ButtonEnabled(IDC_PASTEBTN));
  HMENU edit = SubmenuOf(MainMenu, EditMenuPos);
  EnableMenuItem(edit, AutoPasteSubmenuPos,
                 MF_BYPOSITION | (ButtonEnabled(IDC_PASTELOCKBTN) ? MF_ENABLED : MF_GRAYED));
  const UINT ids[] = {IDM_AUTOPASTE_OFF, IDM_AUTOPASTE_CARET, IDM_AUTOPASTE_TOP, IDM_AUTOPASTE_BOTTOM};
  // Masking with 3 keeps the index within the four radio items.
  CheckMenuRadioItem(MainMenu, IDM_AUTOPASTE_OFF, IDM_AUTOPASTE_BOTTOM, ids[AutoPasteMode & 3], MF_BYCOMMAND);
}

// Runs when the Records menu opens. It rebuilds the restore submenu without a clear item and the
// from-clipboard submenu, then copies the button states onto the menu.
void TWhereIsYourSmile::MIClicked_Records() {
  HMENU records = SubmenuOf(MainMenu, RecordsMenuPos);
  BuildTrashMenu(SubmenuOf(records, RestoreSubmenuPos), false);
  HMENU fromClips = SubmenuOf(records, NewFromClipboardPos);
  ClearDynamicItems(fromClips);
  // Text, rich text or HTML, picture, picture with text, sound, other, oversized; a clip out of
  // profile has no text to offer but gets an image all the same.
  static const TClipMenuImages images = {11, 10, 9, 8, 7, 6, 5, 4};
  // The callback registers each clip under its index as tag and returns the command id.
  FillClipsMenu(
      fromClips,
      [this, fromClips](uint32_t index) {
        return RegisterDynamicItem(fromClips, static_cast<int>(index), ClipMenuHint(index),
                                   [this](int tag) { MIClicked_ClipsStackItem2NewRecord(tag); });
      },
      true, images, menuImages_);
  // ClipperWnd may be null, and then no clip is offered.
  const bool clips = ClipperWnd && ClipperWnd->Count() > 0;
  EnableMenuItem(records, NewFromClipboardPos,
                 MF_BYPOSITION | (ButtonEnabled(IDC_NEWNOTEBTN) && clips ? MF_ENABLED : MF_GRAYED));
  EnableMenuCommand(IDM_RECORDS_NEW, ButtonEnabled(IDC_NEWNOTEBTN));
  EnableMenuCommand(IDM_RECORDS_DELETE, ButtonEnabled(IDC_DELNOTEBTN));
  EnableMenuCommand(IDM_RECORDS_DISPOSE, ButtonEnabled(IDC_DELNOTEBTN));
  EnableMenuItem(records, RestoreSubmenuPos,
                 MF_BYPOSITION | (ButtonEnabled(IDC_UNDELETEBTN) ? MF_ENABLED : MF_GRAYED));
  // Clear trash depends on the trash count, not on a button.
  EnableMenuCommand(IDM_RECORDS_CLEARTRASH, TrashCount() >= 1);
  EnableMenuCommand(IDM_RECORDS_NEXT, ButtonEnabled(IDC_BROWSERIGHTBTN));
  EnableMenuCommand(IDM_RECORDS_PREVIOUS, ButtonEnabled(IDC_BROWSELEFTBTN));
}

// Remove latest and plain text need the clipper present and not paused; clear stack needs only
// clips. Plain text is ticked only while it is enabled and the mode is on.
void TWhereIsYourSmile::MIClicked_Clipboard() {
  const uint32_t clips = ClipperWnd ? ClipperWnd->Count() : 0;
  EnableMenuCommand(IDM_CLIPBOARD_CLEARSTACK, clips >= 1);
  EnableMenuCommand(IDM_CLIPBOARD_REMOVELATEST, ClipperWnd && !clipper::Paused && clips >= 1);
  const bool plainEnabled = ClipperWnd && !clipper::Paused;
  EnableMenuCommand(IDM_CLIPBOARD_PLAINTEXT, plainEnabled);
  CheckMenuItem(MainMenu, IDM_CLIPBOARD_PLAINTEXT,
                MF_BYCOMMAND | (plainEnabled && clipper::PlainTextMode ? MF_CHECKED : MF_UNCHECKED));
}

void TWhereIsYourSmile::MIClicked_Save() { SaveNow(); }

void TWhereIsYourSmile::MIClicked_RemoveLatestClip() {
  if (ClipperWnd) ClipperWnd->RemoveLatest();
}
void TWhereIsYourSmile::MIClicked_ClearClipsStack() {
  TBusy busy(*this);  // it asks first
  if (ClipperWnd) ClipperWnd->ClearStack(false);
}
void TWhereIsYourSmile::MIClicked_PlainTextMode() {
  if (ClipperWnd) ClipperWnd->SetPlainText(!clipper::PlainTextMode);
}
void TWhereIsYourSmile::MIClicked_Options() {
  // Posted rather than sent: the main window opens the dialog after this handler returns.
  if (MainWindowHandle) PostMessageA(MainWindowHandle, WM_QL_OPENOPTIONSDIALOG, 0, 0);
}
void TWhereIsYourSmile::Clicked_HelpContents() { ShowHelp(); }
void TWhereIsYourSmile::MIClicked_HelpContents() { ShowHelp(); }
void TWhereIsYourSmile::MIClicked_About() { ShowHelpTopic("/HTML/about.htm", "nopane"); }

// A nonzero high word of lParam marks the window menu, which is ignored. The handle is compared
// with each top-level submenu to pick which refresh to run. Nested submenus are filled when their
// parent opens.
void TWhereIsYourSmile::WMInitMenuPopup(TMessage &msg) {
  const HMENU menu = reinterpret_cast<HMENU>(msg.WParam);
  if (!HIWORD(msg.LParam) && MainMenu) {
    if (menu == SubmenuOf(MainMenu, FileMenuPos)) MIClicked_File();
    else if (menu == SubmenuOf(MainMenu, EditMenuPos)) MIClicked_Edit();
    else if (menu == SubmenuOf(MainMenu, RecordsMenuPos)) MIClicked_Records();
    else if (menu == SubmenuOf(MainMenu, ClipboardMenuPos)) MIClicked_Clipboard();
  }
  msg.Result = 0;
}

void TWhereIsYourSmile::WMCommand(TMessage &msg) {
  // The result is set first so that every early return reports the message as handled.
  msg.Result = 0;
  const UINT id = LOWORD(msg.WParam);
  const UINT code = HIWORD(msg.WParam);
  // Notifications from the editor are recognised by the control's handle; only EN_CHANGE is acted
  // on.
  if (reinterpret_cast<HWND>(msg.LParam) == EditBox) {
    if (code == EN_CHANGE) EB_OnChange();
    return;
  }
  // Every id at or above IDM_DYNAMIC_FIRST is treated as dynamic, so the fixed ids in the switch
  // must stay below it. An out-of-range slot or one without a handler is ignored.
  if (id >= IDM_DYNAMIC_FIRST) {
    const size_t index = id - IDM_DYNAMIC_FIRST;
    if (index < dynamicItems_.size() && dynamicItems_[index].handler) {
      // The handler may rebuild the menus: keep what it needs.
      const TNotesMenuHandler handler = dynamicItems_[index].handler;
      handler(dynamicItems_[index].tag);
    }
    return;
  }
  // Toolbar buttons and menu commands share the same handlers.
  switch (id) {
    case IDC_BROWSELEFTBTN: case IDM_RECORDS_PREVIOUS: Clicked_BrowseLeft(); break;
    case IDC_SELECTBTN: Clicked_SelectNote(); break;
    case IDC_BROWSERIGHTBTN: case IDM_RECORDS_NEXT: Clicked_BrowseRight(); break;
    case IDC_NEWNOTEBTN: case IDM_RECORDS_NEW: Clicked_NewNote(); break;
    case IDC_DELNOTEBTN: case IDM_RECORDS_DELETE: Clicked_DelNote(); break;
    case IDC_UNDELETEBTN: Clicked_Undelete(); break;
    case IDC_CUTBTN: case IDM_EDIT_CUT: Clicked_Cut(); break;
    case IDC_COPYBTN: case IDM_EDIT_COPY: Clicked_Copy(); break;
    case IDC_PASTEBTN: case IDM_EDIT_PASTE: Clicked_Paste(); break;
    case IDC_PASTELOCKBTN: Clicked_PasteLock(); break;
    case IDC_HELPBTN: Clicked_HelpContents(); break;
    case IDM_FILE_SAVE: MIClicked_Save(); break;
    case IDM_FILE_SAVEAS: MIClicked_SaveAs(); break;
    case IDM_FILE_CLOSE: MIClicked_Close(); break;
    case IDM_EDIT_UNDO: MIClicked_Undo(); break;
    case IDM_AUTOPASTE_OFF: case IDM_UNLOCKPASTE: Clicked_AutoPaste_Off(); break;
    case IDM_AUTOPASTE_CARET: case IDM_LOCK_CARET: Clicked_AutoPaste_Caret(); break;
    case IDM_AUTOPASTE_TOP: case IDM_LOCK_TOP: Clicked_AutoPaste_Top(); break;
    case IDM_AUTOPASTE_BOTTOM: case IDM_LOCK_BOTTOM: Clicked_AutoPaste_Bottom(); break;
    case IDM_RECORDS_DISPOSE: MIClicked_Dispose(); break;
    case IDM_RECORDS_CLEARTRASH: Clicked_ClearTrashBasket(); break;
    case IDM_CLIPBOARD_REMOVELATEST: MIClicked_RemoveLatestClip(); break;
    case IDM_CLIPBOARD_CLEARSTACK: MIClicked_ClearClipsStack(); break;
    case IDM_CLIPBOARD_PLAINTEXT: MIClicked_PlainTextMode(); break;
    case IDM_CLIPBOARD_OPTIONS: MIClicked_Options(); break;
    case IDM_HELP_CONTENTS: MIClicked_HelpContents(); break;
    case IDM_HELP_ABOUT: MIClicked_About(); break;
    default: break;
  }
  // A button pressed with the mouse keeps the focus; the user goes on typing in the editor.
  if (id >= IDC_BROWSELEFTBTN && id <= IDC_HELPBTN && IsWindowVisible(Handle())) SetFocus(EditBox);
}

// Tooltip text is looked up by the button id in idFrom. NMTTDISPINFOA begins with NMHDR, so the
// second cast reads the same memory. Selection changes in the editor are forwarded.
void TWhereIsYourSmile::WMNotify(TMessage &msg) {
  msg.Result = 0;
  const NMHDR *header = reinterpret_cast<const NMHDR *>(msg.LParam);
  if (!header) return;
  if (header->code == TTN_GETDISPINFOA) {
    auto *info = reinterpret_cast<NMTTDISPINFOA *>(msg.LParam);
    if (const char *hint = NotesButtonHint(static_cast<int>(header->idFrom)))
      info->lpszText = const_cast<char *>(hint);
    return;
  }
  if (header->hwndFrom == EditBox && header->code == EN_SELCHANGE) EB_OnSelectionChange();
}
