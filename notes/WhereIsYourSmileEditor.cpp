// The notes browser's editor: its text and modified flag for the store, its keys, the paste
// filter that makes every paste a plain-text paste, and the clipboard buttons.
#include <richedit.h>

#include <algorithm>
#include <cstring>

#include "common/routines.h"
#include "notes/WhereIsYourSmile.h"
#include "notes/WhereIsYourSmileImpl.h"
#include "notes/WhereIsYourSmileRes.h"
#include "common/OwnClipboardWrites.h"
#include "common/ViewerChain.h"
#include "engine/ClipperWnd.h"
#include "engine/PrivateCopies.h"
#include "settings/props.h"

std::string TWhereIsYourSmile::EditorText() const {
  if (!EditBox) return "";
  const int length = GetWindowTextLengthA(EditBox);
  if (length <= 0) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(EditBox, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::string TWhereIsYourSmile::EditorTextPrefix(uint32_t maxChars) const {
  if (!EditBox) return "";
  // A range of the editor's own characters: paragraph ends count once there but read back as
  // CR LF, so ask for a little more and cut.
  std::string text(static_cast<size_t>(maxChars) * 2 + 1, '\0');
  TEXTRANGEA range{};
  range.chrg.cpMin = 0;
  range.chrg.cpMax = static_cast<LONG>(maxChars);
  range.lpstrText = text.data();
  const LRESULT got = SendMessageA(EditBox, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  // The range gives paragraph ends as a lone CR; the record's text has CR LF.
  std::string out;
  out.reserve(text.size() + 64);
  for (size_t i = 0; i < text.size() && out.size() < maxChars; ++i) {
    out += text[i];
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n') && out.size() < maxChars)
      out += '\n';
  }
  return out;
}

void TWhereIsYourSmile::SetEditorText(const std::string &text) {
  if (!EditBox) return;
  SetWindowTextA(EditBox, text.c_str());
  // Undo must never bring another record's text back.
  SendMessageA(EditBox, EM_EMPTYUNDOBUFFER, 0, 0);
  SendMessageA(EditBox, EM_SETSEL, 0, 0);
}

bool TWhereIsYourSmile::EditorModified() const {
  return EditBox && SendMessageA(EditBox, EM_GETMODIFY, 0, 0) != 0;
}

void TWhereIsYourSmile::SetEditorModified(bool modified) {
  if (EditBox) SendMessageA(EditBox, EM_SETMODIFY, modified ? TRUE : FALSE, 0);
}

bool TWhereIsYourSmile::SelectionEmpty() const {
  CHARRANGE sel{};
  SendMessageA(EditBox, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  return sel.cpMin == sel.cpMax;
}

bool TWhereIsYourSmile::ClipboardHasText() const {
  return IsClipboardFormatAvailable(CF_TEXT) != FALSE;
}

LRESULT CALLBACK TWhereIsYourSmile::EditFilterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *self = static_cast<TWhereIsYourSmile *>(GetPropA(hwnd, NotesEditorProp));
  if (!self || !self->SavedEditProc) return DefWindowProcA(hwnd, msg, wParam, lParam);
  try {
    return self->EditFilter(msg, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

LRESULT TWhereIsYourSmile::EditFilter(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PASTE:
      PastePlainText();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (EB_OnKeyDown(wParam)) return 0;
      break;
    case WM_CHAR:
      // A key handled above must not leave its character behind (Ctrl+V gives 0x16).
      if (swallowChar_) {
        swallowChar_ = false;
        return 0;
      }
      break;
    default:
      break;
  }
  return CallWindowProcA(SavedEditProc, EditBox, msg, wParam, lParam);
}

bool TWhereIsYourSmile::EB_OnKeyDown(WPARAM key) {
  swallowChar_ = false;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0,
             alt = GetKeyState(VK_MENU) < 0;
  if (alt) return false;
  const bool onlyCtrl = ctrl && !shift, onlyShift = shift && !ctrl, none = !ctrl && !shift;
  // The menu shortcuts first, with their items' state of this moment; then the editor's keys.
  if (onlyCtrl && key == 'Z') {
    if (SendMessageA(EditBox, EM_CANUNDO, 0, 0)) MIClicked_Undo();
    swallowChar_ = true;
    return true;
  }
  if (onlyCtrl && key == 'C') {
    if (ButtonEnabled(IDC_COPYBTN)) Clicked_Copy();
    swallowChar_ = true;
    return true;
  }
  if (onlyCtrl && key == 'V') {
    if (ButtonEnabled(IDC_PASTEBTN))
      Clicked_Paste();
    else
      PastePlainText();
    swallowChar_ = true;
    return true;
  }
  if (onlyShift && key == VK_INSERT) {
    PastePlainText();
    return true;
  }
  if (onlyCtrl && key == VK_DELETE) {
    Clicked_DelNote();
    return true;
  }
  if (onlyCtrl && key == VK_PRIOR) {
    Clicked_BrowseLeft();
    return true;
  }
  if (onlyCtrl && key == VK_NEXT) {
    Clicked_BrowseRight();
    return true;
  }
  if (none && key == VK_F1) {
    MIClicked_HelpContents();
    return true;
  }
  return false;
}

void TWhereIsYourSmile::EB_OnChange() {
  impl_->EditorChanged();
  RefreshRecordButtons();
  RefreshClipboardButtons();
}

void TWhereIsYourSmile::EB_OnSelectionChange() { RefreshClipboardButtons(); }

void TWhereIsYourSmile::PastePlainText() { PasteClipboardText(0); }

bool TWhereIsYourSmile::PasteClipboardText(uint8_t placement) {
  // A read-only file is never changed: the editor itself would take the text under this system.
  if (ReadOnly() || !EditBox) return false;
  // The writer, or another viewer told of the same change, may still hold the clipboard for a
  // moment: a copy must not be dropped for that.
  bool open = false;
  for (int attempt = 0; attempt < 25 && !(open = OpenClipboard(nullptr) != FALSE); ++attempt) Sleep(10);
  if (!open) return false;
  std::string text;
  bool present = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    // Another program's block need not hold a terminating NUL: read within its size.
    const SIZE_T size = GlobalSize(data);
    if (const char *p = static_cast<const char *>(GlobalLock(data))) {
      const void *nul = size ? memchr(p, 0, size) : nullptr;
      text.assign(p, nul ? static_cast<const char *>(nul) - p : size);
      present = true;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (!present) return false;
  const bool lineBreak = placement == 2 || placement == 3;
  // The editor counts a line break as one character.
  size_t pasted = lineBreak ? 1 : 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r')) ++pasted;
  GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  const LRESULT length = SendMessageA(EditBox, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0);
  CHARRANGE sel{};
  SendMessageA(EditBox, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
  const unsigned long long replaced = placement == 0 ? static_cast<unsigned long long>(sel.cpMax - sel.cpMin) : 0;
  const unsigned long long limit = static_cast<unsigned long long>(SendMessageA(EditBox, EM_GETLIMITTEXT, 0, 0));
  const unsigned long long after =
      static_cast<unsigned long long>(length > 0 ? length : 0) - replaced + pasted;
  if (after > limit) {
    // Cut silently by the editor otherwise.
    MessageBeep(MB_OK);
    return false;
  }
  switch (placement) {
    case 1:  // at the caret
      if (sel.cpMax != sel.cpMin) SendMessageA(EditBox, EM_SETSEL, sel.cpMin, sel.cpMin);
      SendMessageA(EditBox, EM_SCROLLCARET, 0, 0);
      break;
    case 2:  // on top, above an empty line
      SendMessageA(EditBox, EM_SETSEL, 0, 0);
      SendMessageA(EditBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
      SendMessageA(EditBox, EM_SETSEL, 0, 0);
      break;
    case 3: {  // at the bottom, below an empty line
      const LPARAM end = static_cast<LPARAM>(length > 0 ? length : 0);
      SendMessageA(EditBox, EM_SETSEL, end, end);
      // The caret stays behind the inserted line break: the end of the text.
      SendMessageA(EditBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
      break;
    }
    default:
      break;
  }
  SendMessageA(EditBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

bool TWhereIsYourSmile::NewRecordFromClipboard(bool atEnd) {
  if (ReadOnly() || !ClipboardHasText()) return false;
  const bool made = atEnd ? AppendNote("") : impl_->InsertAndShowNote(CurrentNote(), "");
  if (!made) return false;
  // The editor's paste command, which the filter turns into a plain-text paste.
  SendMessageA(EditBox, WM_PASTE, 0, 0);
  return true;
}

void TWhereIsYourSmile::MIClicked_ClipsStackItem2NewRecord(int tag) {
  if (tag < 0 || !ClipperWnd || static_cast<uint32_t>(tag) >= ClipperWnd->Count()) return;
  const DWORD before = GetClipboardSequenceNumber();
  ClipperWnd->Select(static_cast<uint32_t>(tag));
  ClipperWnd->ActivateSelected();
  // A program holding the clipboard kept the clip from it: what is there is not that clip.
  if (GetClipboardOwner() != ClipperWnd->Handle() || GetClipboardSequenceNumber() == before) {
    MessageBeep(MB_OK);
    return;
  }
  NewRecordFromClipboard(false);
}

void TWhereIsYourSmile::Clicked_Cut() { SendMessageA(EditBox, WM_CUT, 0, 0); }

void TWhereIsYourSmile::Clicked_Copy() {
  if (SelectionEmpty()) {
    PutTextOnClipboard(EditorText(), Handle(), true);
    return;
  }
  SendMessageA(EditBox, WM_COPY, 0, 0);
}

void TWhereIsYourSmile::MIClicked_Undo() { SendMessageA(EditBox, EM_UNDO, 0, 0); }

void TWhereIsYourSmile::Clicked_Paste() {
  if (AutoPasteMode != 0) {
    SetAutoPasteMode(0);
    return;
  }
  SendMessageA(EditBox, WM_PASTE, 0, 0);
  SetButtonDown(IDC_PASTEBTN, false);
}

void TWhereIsYourSmile::Clicked_PasteLock() {
  const UINT ids[] = {IDM_UNLOCKPASTE, IDM_LOCK_CARET, IDM_LOCK_TOP, IDM_LOCK_BOTTOM};
  CheckMenuRadioItem(PasteLockMenu, IDM_UNLOCKPASTE, IDM_LOCK_BOTTOM, ids[AutoPasteMode & 3], MF_BYCOMMAND);
  PopupBelowButton(PasteLockMenu, IDC_PASTELOCKBTN);
}

void TWhereIsYourSmile::Clicked_AutoPaste_Off() { SetAutoPasteMode(0); }
void TWhereIsYourSmile::Clicked_AutoPaste_Caret() { SetAutoPasteMode(1); }
void TWhereIsYourSmile::Clicked_AutoPaste_Top() { SetAutoPasteMode(2); }
void TWhereIsYourSmile::Clicked_AutoPaste_Bottom() { SetAutoPasteMode(3); }

void TWhereIsYourSmile::SetAutoPasteMode(uint8_t mode) {
  AutoPasteMode = mode <= 3 ? mode : 0;
  RefreshClipboardButtons();
  RenewCaption();
}

void TWhereIsYourSmile::RefreshClipboardButtons() {
  if (!EditBox) return;
  const bool readOnly = ReadOnly();
  EnableButton(IDC_CUTBTN, !SelectionEmpty() && !readOnly);
  EnableButton(IDC_COPYBTN, !EditorIsBlank());
  EnableButton(IDC_PASTELOCKBTN, !readOnly);
  EnableButton(IDC_PASTEBTN, !readOnly && (AutoPasteMode != 0 || ClipboardHasText()));
  SetButtonDown(IDC_PASTEBTN, AutoPasteMode != 0);
}

void TWhereIsYourSmile::WMChangeCBChain(TMessage &msg) {
  const HWND removed = reinterpret_cast<HWND>(msg.WParam);
  if (removed == NextViewer)
    NextViewer = reinterpret_cast<HWND>(msg.LParam);
  else
    ForwardToNextViewer(NextViewer, msg.Msg, msg.WParam, msg.LParam);
  msg.Result = 0;
}

bool TWhereIsYourSmile::AutoPasteAllowed() const {
  if (ReadOnly() || !EditBox || !Handle()) return false;
  // Copying inside the window itself adds nothing.
  if (GetForegroundWindow() == Handle()) return false;
  // Clips the engine puts back, and every other write of this program (the page paste, a
  // record loaded to the clipboard), are never collected.
  const HWND owner = GetClipboardOwner();
  if (owner && ClipperWnd && owner == ClipperWnd->Handle()) return false;
  if (IsOwnClipboardWrite()) return false;
  if (!IsClipboardFormatAvailable(CF_TEXT)) return false;
  // What another program marks as private (a password) is not kept anywhere.
  if (SkipPrivateClips && ClipboardOpen()) {
    const bool secret = privacy::ClipboardIsPrivate();
    ClipboardClose();
    if (secret) return false;
  }
  return true;
}

void TWhereIsYourSmile::WMDrawClipboard(TMessage &msg) {
  if (AutoPasteMode != 0 && AutoPasteAllowed()) PasteClipboardText(AutoPasteMode);
  RefreshClipboardButtons();
  ForwardToNextViewer(NextViewer, msg.Msg, msg.WParam, msg.LParam);
  msg.Result = 0;
}

bool TWhereIsYourSmile::EditorIsBlank() const {
  if (!EditBox) return true;
  // Read in pieces, the first one short: a record that is not blank nearly always shows it in
  // its first characters, and this runs at every change of the text.
  constexpr LONG FirstPiece = 256, Piece = 4096;
  GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  const LONG length = static_cast<LONG>(
      SendMessageA(EditBox, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
  std::string piece(static_cast<size_t>(Piece) * 2 + 1, '\0');
  for (LONG at = 0, size = FirstPiece; at < length; at += size, size = Piece) {
    TEXTRANGEA range{};
    range.chrg.cpMin = at;
    range.chrg.cpMax = std::min(length, at + size);
    range.lpstrText = piece.data();
    const LRESULT got = SendMessageA(EditBox, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    if (got <= 0) break;
    if (!IsBlankText(std::string(piece.data(), static_cast<size_t>(got)))) return false;
  }
  return true;
}
