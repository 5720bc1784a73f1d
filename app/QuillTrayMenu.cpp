/*
 * Builds and runs the tray icon's popup menu and its delayed hint popups. Each Popup rebuilds the
 * whole menu from the TrayMenuRows table and a fresh TTrayMenuFacts snapshot, with TrayItemState
 * deciding per command whether an item is present, enabled or checked. Generated note and clip
 * items borrow images from the hidden templates. Clip items get command ids from
 * TrayClipCommandFirst up, each indexing clipItems_, which records what the item showed so a later
 * click or hint can find that clip again. Hints go through OnHint, which starts a polling timer,
 * and HintShowTick, which shows the popup once it is due.
 */
#include "app/QuillTrayMenu.h"

#include <cstdlib>

#include "common/QLHelp.h"
#include "app/Quill.h"
#include "app/QuillTrayNotes.h"
#include "pictures/intheair.h"
#include "settings/props.h"
#include "common/QLMessages.h"
#include "common/QLWindow.h"
#include "common/routines.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperMenu.h"
#include "engine/ClipperWnd.h"

// The menu in display order; the profile items sit in MI_Profile's submenu.
const TTrayMenuRow TrayMenuRows[] = {
    {MI_Help, 0, "Help", 27},
    {MI__2, 0, nullptr, -1},
    {MI_NotesToPaste, 0, "Load to clipboard", 20},
    {MI_QuickNotes, 0, "CurrentNotesFile", 1},
    {MI_4, 0, nullptr, -1},
    {MI_ClipsToPaste, 0, "Restore recent clip", 24},
    {MI_BrowseClipboard, 0, "Browse clipboard", 13},
    {MI__1, 0, nullptr, -1},
    {MI_Options, 0, "Options", 26},
    {MI_Profile, 0, "Profile", 21},
    {MI_DefaultProfile, MI_Profile, "Default", -1},
    {MI_DesignerProfile, MI_Profile, "Designer", -1},
    {MI_CoderProfile, MI_Profile, "Programmer", -1},
    {MI__3, 0, nullptr, -1},
    {MI_ClearClipsStack, 0, "Clear clips stack", 28},
    {MI_RemoveLatestClip, 0, "Remove latest clip", 25},
    {MI_PlainTextOnly, 0, "Paste as plain text", 29},
    {MI_Pause, 0, "Pause", 23},
    {MI_Play, 0, "Activate", 30},
    {MI_5, 0, nullptr, -1},
    {MI_Unload, 0, "Stop (Exit)", 22},
};
const size_t TrayMenuRowCount = sizeof TrayMenuRows / sizeof TrayMenuRows[0];

// Never shown: generated items copy their caption, image and click from these.
static const TTrayMenuRow TrayMenuTemplates[] = {
    {MItemp_BrowseRecords, 0, "Browse", 12},
    {MItemp_FixNewRecord, 0, "New", 31},
    {MItemp_NewFromClipboard, 0, "New from clipboard", 3},
    {MItemp_TheNote, 0, "TMP: The note", 4},
    {MItemp_NoteToPaste, 0, "TMP: Note to paste", 4},
    {MItemp_ClipToPaste, 0, "TMP: Clip to paste", 15},
};

// A linear search over the templates; it returns nullptr for any other id, which the callers below
// never pass.
const TTrayMenuRow *TrayMenuTemplate(UINT id) {
  for (const TTrayMenuRow &row : TrayMenuTemplates)
    if (row.Id == id) return &row;
  return nullptr;
}

// Each case sets only the fields it decides; the rest keep TTrayItemState's defaults. Example:
// ProfileId 5 checks Default, and a paused engine grays Paste as plain text and leaves it
// unchecked even when PlainTextMode is on. Of Pause and Activate, only one is present.
TTrayItemState TrayItemState(UINT command, const TTrayMenuFacts &f) {
  TTrayItemState s;
  const bool plainTextAllowed = !f.Paused && f.ProfileAppliesPlainText;
  switch (command) {
    case MI_DefaultProfile: s.Checked = f.ProfileId != 1 && f.ProfileId != 2; break;
    case MI_DesignerProfile: s.Checked = f.ProfileId == 1; break;
    case MI_CoderProfile: s.Checked = f.ProfileId == 2; break;
    case MI_NotesToPaste: s.Enabled = f.NotesCount > 0; break;
    case MI_ClipsToPaste:
    case MI_ClearClipsStack: s.Enabled = f.ClipCount > 0; break;
    case MI_RemoveLatestClip: s.Enabled = !f.Paused && f.ClipCount > 0; break;
    case MI_Pause: s.Present = !f.Paused; break;
    case MI_Play: s.Present = f.Paused; break;
    case MI_PlainTextOnly:
      s.Enabled = plainTextAllowed;
      s.Checked = plainTextAllowed && f.PlainTextMode;
      break;
    case MItemp_FixNewRecord: s.Enabled = !f.ReadOnly; break;
    case MItemp_NewFromClipboard: s.Enabled = !f.ReadOnly && f.ClipboardHasText; break;
    default: break;
  }
  return s;
}

TTrayMenuFacts CurrentTrayMenuFacts() {
  TTrayMenuFacts f;
  f.Paused = clipper::Paused;
  f.PlainTextMode = clipper::PlainTextMode;
  f.ProfileAppliesPlainText = clipper::CurrentProfile.AppliesPlainText;
  f.ProfileId = clipper::CurrentProfile.Id;
  f.ClipCount = ClipperWnd ? ClipperWnd->Count() : 0;
  f.NotesCount = traynotes::NotesCount();
  f.ReadOnly = traynotes::ReadOnly();
  f.ClipboardHasText = IsClipboardFormatAvailable(CF_TEXT) != FALSE;
  return f;
}

// Info hints always appear near the point. Other kinds follow the quick-view placement, where 1 to
// 4 give a corner and anything else gives the point. PopupByHint is always added.
int HintPopupFlags(int quickViewPlacement, int kind) {
  int place = PopupNearPoint;
  if (kind != PopupInfo) {
    switch (quickViewPlacement) {
      case 1: place = PopupTopLeft; break;
      case 2: place = PopupTopRight; break;
      case 3: place = PopupBottomLeft; break;
      case 4: place = PopupBottomRight; break;
      default: break;  // 0, and any value an edited registry may hold
    }
  }
  return place | PopupByHint;
}

namespace {

// Another program may hold the clipboard open for a moment: try again a little before giving up.
constexpr int ClipboardTries = 20;
// At most 20 tries 25 ms apart, about half a second, before the action gives up with a beep.
constexpr DWORD ClipboardRetryMs = 25;

}  // namespace

TTrayMenu::~TTrayMenu() { Done(); }

void TTrayMenu::Init(HWND owner) {
  owner_ = owner;
  if (!images_) {
    images_ = ImageList_LoadImageA(GetModuleHandleA(nullptr), "TrayMenuImages", 16, 0,
                                   RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
  }
}

void TTrayMenu::Done() {
  StopHintTimers();
  FreeMenu();
  if (images_) {
    ImageList_Destroy(images_);
    images_ = nullptr;
  }
}

// The notes submenus are cleared through traynotes before the menu is destroyed. clipItems_ is
// emptied because clip command ids index into it and are valid only for the menu that made them.
void TTrayMenu::FreeMenu() {
  if (notesMenu_) traynotes::ClearNotesMenu(notesMenu_);
  if (notesToPasteMenu_) traynotes::ClearNotesMenu(notesToPasteMenu_);
  notesMenu_ = notesToPasteMenu_ = nullptr;
  if (menu_) {
    DestroyMenu(menu_);  // its submenus with it
    menu_ = nullptr;
  }
  clipItems_.clear();
}

// Items are appended at the current end. A row without a caption becomes a separator, and an item
// that is not present is skipped, so Pause and Activate take turns.
void TTrayMenu::AddRow(HMENU parent, const TTrayMenuRow &row, const TTrayMenuFacts &facts) {
  const int position = GetMenuItemCount(parent);
  if (!row.Caption) {
    AddMenuSeparator(parent, position);
    return;
  }
  const TTrayItemState state = TrayItemState(row.Id, facts);
  if (!state.Present) return;
  AddMenuItem(parent, position, row.Caption, false, 0, row.Id, row.Image, images_);
  UINT flags = MF_BYCOMMAND | (state.Enabled ? MF_ENABLED : MF_GRAYED);
  EnableMenuItem(parent, row.Id, flags);
  if (state.Checked) CheckMenuItem(parent, row.Id, MF_BYCOMMAND | MF_CHECKED);
}

void TTrayMenu::Rebuild() {
  FreeMenu();
  const TTrayMenuFacts facts = CurrentTrayMenuFacts();
  menu_ = CreatePopupMenu();
  // The Profile row comes before its three children in the table, so this holds its submenu by the
  // time they are added. Reordering the table would hand AddRow a null parent.
  HMENU profiles = nullptr;
  for (size_t i = 0; i < TrayMenuRowCount; ++i) {
    const TTrayMenuRow &row = TrayMenuRows[i];
    if (row.Parent == MI_Profile) {
      AddRow(profiles, row, facts);
      continue;
    }
    AddRow(menu_, row, facts);
    HMENU sub = nullptr;
    switch (row.Id) {
      case MI_NotesToPaste: sub = notesToPasteMenu_ = CreatePopupMenu(); break;
      case MI_QuickNotes: sub = notesMenu_ = CreatePopupMenu(); break;
      case MI_ClipsToPaste: sub = CreatePopupMenu(); break;
      case MI_Profile: sub = profiles = CreatePopupMenu(); break;
      default: break;
    }
    if (!sub) continue;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    info.hSubMenu = sub;
    SetMenuItemInfoA(menu_, row.Id, FALSE, &info);
    if (row.Id == MI_QuickNotes) {
      // The item's table caption is replaced by the notes file's caption. It is passed through
      // EscapeAmpersands because a single & in a menu caption marks a mnemonic instead of showing.
      const std::string caption = EscapeAmpersands(traynotes::FileCaption());
      info.fMask = MIIM_STRING;
      info.dwTypeData = const_cast<char *>(caption.c_str());
      SetMenuItemInfoA(menu_, row.Id, FALSE, &info);
      // Browse (default), New and New from clipboard, then the records.
      for (UINT id : {MItemp_BrowseRecords, MItemp_FixNewRecord, MItemp_NewFromClipboard}) {
        const TTrayMenuRow &t = *TrayMenuTemplate(id);
        AddRow(sub, t, facts);
        if (id == MItemp_BrowseRecords) {
          SetMenuDefaultItem(sub, id, FALSE);
          AddMenuSeparator(sub, GetMenuItemCount(sub));
        }
      }
      if (facts.NotesCount > 0) {
        AddMenuSeparator(sub, GetMenuItemCount(sub));
        traynotes::BuildNotesMenu(sub, TrayMenuTemplate(MItemp_TheNote)->Image, true, images_,
                                  [this](int tag) { MIClicked_TheNote(tag); });
      }
    } else if (row.Id == MI_NotesToPaste) {
      if (facts.NotesCount > 0)
        traynotes::BuildNotesMenu(sub, TrayMenuTemplate(MItemp_NoteToPaste)->Image, false, images_,
                                  [this](int tag) { MIClicked_NoteToPaste(tag); });
    } else if (row.Id == MI_ClipsToPaste) {
      FillClipsMenu(
          sub,
          [this](uint32_t index) -> UINT {
            const TMultyClip *clip = ClipperWnd ? ClipperWnd->Clip(index) : nullptr;
            if (!clip || TrayClipCommandFirst + clipItems_.size() >= TrayCommandLimit) return 0;
            clipItems_.push_back({clip, clip->Checksum, clip->TotalSize, clip->Kinds});
            return static_cast<UINT>(TrayClipCommandFirst + clipItems_.size() - 1);
          },
          false, TrayClipImages, images_);
    }
  }
}

void TTrayMenu::Popup() {
  // busy_ stops a second popup while TrackPopupMenu is still running its own message loop.
  if (busy_ || !owner_) return;
  busy_ = true;
  Rebuild();
  POINT at{};
  GetCursorPos(&at);
  // Without the foreground the menu would not close on a click elsewhere.
  SetForegroundWindow(owner_);
  const UINT command = static_cast<UINT>(TrackPopupMenu(
      menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner_, nullptr));
  // Posting WM_NULL after TrackPopupMenu lets the menu close properly after the foreground switch.
  // The empty hint then stops any pending hint, and no command runs once unloading has begun.
  PostMessageA(owner_, WM_NULL, 0, 0);
  OnHint("");
  busy_ = false;
  if (command && !quill::Unloading) RunCommand(command);
}

// Example: an item showed the clip at index 0, and a capture while the menu was open moved it to
// 1; the loop finds it there. The pointer and all three recorded values must match, so a different
// clip at the same address does not count. It returns false when the clip is gone, and the click
// or hint then does nothing.
bool TTrayMenu::ClipIndexOf(uint32_t item, uint32_t &index) const {
  if (item >= clipItems_.size() || !ClipperWnd) return false;
  const TClipItem &want = clipItems_[item];
  // Captures go on while the menu is open: look for the clip the item showed, wherever it is.
  for (uint32_t i = 0; i < ClipperWnd->Count(); ++i) {
    const TMultyClip *clip = ClipperWnd->Clip(i);
    if (clip == want.Clip && clip->Checksum == want.Checksum &&
        clip->TotalSize == want.TotalSize && clip->Kinds == want.Kinds) {
      index = i;
      return true;
    }
  }
  return false;
}

bool TTrayMenu::RunCommand(UINT command) {
  TClipperWnd *clips = ClipperWnd;
  switch (command) {
    case MI_Help: ShowHelp(); return true;
    case MI_BrowseClipboard: PostMessageA(owner_, WM_QL_BROWSECLIPBOARDVORN, 0, 0); return true;
    case MI_Options: PostMessageA(owner_, WM_QL_OPENOPTIONSDIALOG, 0, 0); return true;
    case MI_DefaultProfile:
    case MI_DesignerProfile:
    case MI_CoderProfile:
      // The profile is the offset from MI_DefaultProfile. The three ids must stay consecutive in
      // this order to give 1 for Designer and 2 for Programmer, the numbers TrayItemState checks.
      if (clips) clips->SelectProfile(command - MI_DefaultProfile);
      return true;
    case MI_ClearClipsStack:
      if (clips) clips->ClearStack(false);
      return true;
    case MI_RemoveLatestClip:
      if (clips) clips->RemoveLatest();
      return true;
    case MI_PlainTextOnly:
      if (clips) clips->SetPlainText(!clipper::PlainTextMode);
      return true;
    case MI_Pause:
    case MI_Play:
      // Pause and Activate both toggle from the engine's current state, not from which item was
      // clicked.
      if (clips) {
        if (clipper::Paused)
          clips->Resume();
        else
          clips->Pause();
      }
      return true;
    case MI_Unload: quill::UnloadApp(); return true;
    case MItemp_BrowseRecords: traynotes::ShowInFront(); return true;
    case MItemp_FixNewRecord: traynotes::AppendNote(""); return true;
    case MItemp_NewFromClipboard: traynotes::NewRecordFromClipboard(); return true;
    default: break;
  }
  // Clip ids are tested before traynotes, which gets every id not handled here.
  if (command >= TrayClipCommandFirst && command < TrayCommandLimit) {
    MIClicked_ClipToPaste(command - TrayClipCommandFirst);
    return true;
  }
  return traynotes::RunMenuCommand(command);
}

void TTrayMenu::MIClicked_TheNote(int tag) {
  if (tag >= 0) traynotes::SelectNote(static_cast<uint32_t>(tag), true, true);
}

void TTrayMenu::MIClicked_NoteToPaste(int tag) {
  if (tag < 0) return;
  const std::string text = traynotes::GetNoteText(static_cast<uint32_t>(tag));
  for (int attempt = 0; attempt < ClipboardTries; ++attempt) {
    if (PutTextOnClipboard(text, owner_, true)) return;
    Sleep(ClipboardRetryMs);
  }
  MessageBeep(MB_OK);
}

void TTrayMenu::MIClicked_ClipToPaste(uint32_t item) {
  uint32_t index = 0;
  if (!ClipIndexOf(item, index) || !ClipperWnd) return;
  // The engine's opening nests: held open here, the clip's put cannot lose the clipboard to
  // another program between our check and the write.
  bool opened = false;
  // Up to 20 tries. The clipboard stays open across Select and ActivateSelected and is closed only
  // after them.
  for (int attempt = 0; attempt < ClipboardTries && !(opened = ClipboardOpen()); ++attempt)
    Sleep(ClipboardRetryMs);
  if (!opened) {
    MessageBeep(MB_OK);
    return;
  }
  ClipperWnd->Select(index);
  ClipperWnd->ActivateSelected();
  ClipboardClose();
}

std::string TTrayMenu::HintOf(UINT command) const {
  if (command >= TrayClipCommandFirst && command < TrayCommandLimit) {
    uint32_t index = 0;
    return ClipIndexOf(command - TrayClipCommandFirst, index) ? ClipMenuHint(index) : "";
  }
  // Ids at or above TrayCommandLimit belong to the notes items; fixed commands have no hint.
  if (command >= TrayCommandLimit) return traynotes::MenuItemHint(command);
  return "";
}

void TTrayMenu::MenuSelect(WPARAM wParam, LPARAM lParam) {
  const UINT flags = HIWORD(wParam);
  const UINT item = LOWORD(wParam);
  // A closing menu, a submenu's own item or a separator carries no hint.
  if ((flags == 0xFFFF && lParam == 0) || (flags & (MF_POPUP | MF_SEPARATOR))) {
    hintCommand_ = 0;
    OnHint("");
    return;
  }
  hintCommand_ = item;
  OnHint(HintOf(item));
}

void TTrayMenu::OnHint(const std::string &hint) {
  const int kind = hint.empty() ? 0 : HintKindOf(hint);
  if (kind != 0) {
    hintText_ = hint;
    hintKind_ = kind;
    GetCursorPos(&hintPoint_);
    // HintFirstDelayMs applies when no popup is up and no hide timer is pending. Moving on while a
    // hint popup is still up, or about to hide, uses HintNextDelayMs.
    const bool fresh = !PopupIsVisible() && !hintHideTimer_;
    hintDeadline_ = GetTickCount() + (fresh ? HintFirstDelayMs : HintNextDelayMs);
    // A polling timer rather than a one-shot, so each tick can cancel the hint when the cursor
    // moves away or a button goes down.
    ThreadTimers::Start(hintShowTimer_, HintPollMs, &TTrayMenu::OnHintShowTimer, this);
    return;
  }
  hintText_.clear();
  hintKind_ = 0;
  ThreadTimers::Stop(hintShowTimer_);
  // Only a popup the hint code showed is hidden, and only after HintHideMs rather than at once.
  if (PopupIsVisible() && PopupShownByHint())
    ThreadTimers::Start(hintHideTimer_, HintHideMs, &TTrayMenu::OnHintHideTimer, this);
}

void TTrayMenu::StopHintTimers() {
  ThreadTimers::Stop(hintShowTimer_);
  ThreadTimers::Stop(hintHideTimer_);
}

void TTrayMenu::OnHintShowTimer(void *self) { static_cast<TTrayMenu *>(self)->HintShowTick(); }

void TTrayMenu::OnHintHideTimer(void *self) {
  auto *menu = static_cast<TTrayMenu *>(self);
  ThreadTimers::Stop(menu->hintHideTimer_);
  HidePopup();
}

void TTrayMenu::HintShowTick() {
  POINT now{};
  GetCursorPos(&now);
  const bool buttons = (GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON) |
                        GetAsyncKeyState(VK_MBUTTON)) & 0x8000;
  // Cancels when the cursor has moved more than one cursor width or height from where the hint was
  // asked, or when any mouse button is down.
  if (std::abs(now.x - hintPoint_.x) > GetSystemMetrics(SM_CXCURSOR) ||
      std::abs(now.y - hintPoint_.y) > GetSystemMetrics(SM_CYCURSOR) || buttons) {
    ThreadTimers::Stop(hintShowTimer_);
    return;
  }
  // A signed difference keeps the deadline working when the tick count wraps. Example: deadline
  // 0xFFFFFFF0 and now 0x10 give 0x20, not a negative value, so the hint is due.
  if (static_cast<int32_t>(GetTickCount() - hintDeadline_) < 0) return;
  StopHintTimers();
  const int flags = HintPopupFlags(QuickViewPlacement, hintKind_);
  POINT at = (flags & PopupNearPoint) ? hintPoint_ : POINT{0, 0};
  if (hintKind_ != PopupClip) {
    ShowPopup(at.x, at.y, nullptr, hintText_, nullptr, nullptr, -1, flags);
    return;
  }
  if (hintCommand_ >= TrayClipCommandFirst && hintCommand_ < TrayCommandLimit) {
    // The clip the item showed, wherever captures have moved it since.
    uint32_t index = 0;
    if (ClipIndexOf(hintCommand_ - TrayClipCommandFirst, index) && ClipperWnd)
      ClipperWnd->ShowClipPopup(index, at.x, at.y, flags);
    return;
  }
  // Otherwise the clip index is the decimal number from the seventh character on: "42" there gives
  // 42. An empty, signed, space-led or trailing-garbage number beeps instead.
  const std::string number = hintText_.substr(6);
  char *end = nullptr;
  const unsigned long index = number.empty() ? 0 : std::strtoul(number.c_str(), &end, 10);
  if (number.empty() || !end || *end != '\0' || number[0] < '0' || number[0] > '9') {
    MessageBeep(MB_OK);
    return;
  }
  if (ClipperWnd) ClipperWnd->ShowClipPopup(static_cast<uint32_t>(index), at.x, at.y, flags);
}
