// The notes browser's records: the operations other parts call, navigation, new and deleted
// records, the trash basket's buttons, and the record buttons' states.
#include <algorithm>

#include "common/QLCoreDefs.h"
#include "common/routines.h"
#include "notes/WhereIsYourSmile.h"
#include "notes/RecordsFile.h"
#include "notes/WhereIsYourSmileImpl.h"
#include "notes/WhereIsYourSmileRes.h"

// Each query forwards to impl_; note positions are zero-based, which is why RefreshControls adds
// one for display.
uint32_t TWhereIsYourSmile::NotesCount() const { return impl_->NotesCount(); }
uint32_t TWhereIsYourSmile::TrashCount() const { return impl_->TrashCount(); }
uint32_t TWhereIsYourSmile::CurrentNote() const { return impl_->CurrentNote(); }
std::string TWhereIsYourSmile::GetNoteText(uint32_t position) const { return impl_->GetNoteText(position); }
const std::string &TWhereIsYourSmile::NotesFilePath() const { return impl_->NotesFilePath(); }
const std::string &TWhereIsYourSmile::TrashFilePath() const { return impl_->TrashFilePath(); }
bool TWhereIsYourSmile::ReadOnly() const { return impl_->ReadOnly(); }

void TWhereIsYourSmile::SelectNote(uint32_t position, bool keepEdits, bool bringToFront) {
  impl_->SelectNote(position, keepEdits, bringToFront);
}

bool TWhereIsYourSmile::AppendNote(const std::string &text) { return impl_->AppendNote(text); }

void TWhereIsYourSmile::SaveNow() {
  // busy lives until SaveNow returns, so it spans the whole save.
  TBusy busy(*this);
  impl_->SaveNow();
}

std::string TWhereIsYourSmile::FileCaption(const std::string &path, bool withFlags) const {
  const size_t slash = path.find_last_of("\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  if (withFlags) {
    if (ReadOnly()) name += " [Read only]";
    if (AutoPasteMode != 0) name += " [Auto paste]";
  }
  return name;
}

void TWhereIsYourSmile::RefreshControls() {
  if (!EditBox) return;
  SendMessageA(EditBox, EM_SETREADONLY, ReadOnly() ? TRUE : FALSE, 0);
  RefreshRecordButtons();
  RefreshClipboardButtons();
  // Shows the position one-based: CurrentNote 0 of 3 gives "Page 1 of 3". The leading tab centres
  // the text in the status bar part.
  const std::string page = "\tPage " + std::to_string(CurrentNote() + 1) + " of " + std::to_string(NotesCount());
  SendMessageA(StatusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(page.c_str()));
}

void TWhereIsYourSmile::RefreshRecordButtons() {
  if (!EditBox) return;
  const bool blank = EditorIsBlank();
  const bool readOnly = ReadOnly();
  const uint32_t current = CurrentNote(), count = NotesCount();
  EnableButton(IDC_BROWSELEFTBTN, current >= 1);
  // Clicking right on the last page appends a blank page, so the button is off there only when the
  // page is blank or the notes are read-only. With current 2, count 3 and a blank editor, it is
  // disabled.
  EnableButton(IDC_BROWSERIGHTBTN, !(current + 1 >= count && (blank || readOnly)));
  EnableButton(IDC_NEWNOTEBTN, !readOnly);
  // Delete stays possible on a lone page only while that page has text.
  EnableButton(IDC_DELNOTEBTN, (count > 1 || !blank) && !readOnly);
  EnableButton(IDC_UNDELETEBTN, TrashCount() >= 1 && !readOnly);
}

void TWhereIsYourSmile::Clicked_BrowseLeft() {
  const uint32_t current = CurrentNote();
  if (current == 0) return;
  // Leaving a blank last page removes it through DeleteNote instead of keeping an empty page
  // behind.
  if (current + 1 == NotesCount() && EditorIsBlank())
    impl_->DeleteNote(current, false);
  else
    SelectNote(current - 1, true, true);
}

void TWhereIsYourSmile::Clicked_BrowseRight() {
  const uint32_t current = CurrentNote();
  // On the last page a new empty page is added only after a page with text, so blank pages never
  // pile up at the end.
  if (current + 1 >= NotesCount()) {
    if (!EditorIsBlank()) impl_->InsertAndShowNote(NotesCount(), "");
    return;
  }
  SelectNote(current + 1, true, true);
}

void TWhereIsYourSmile::Clicked_SelectNote() {
  ClearDynamicItems(NotesMenu);
  BuildNotesMenu(NotesMenu, MenuImageNote, true, [this](int tag) { Clicked_TheNote(tag); });
  PopupBelowButton(NotesMenu, IDC_SELECTBTN);
}

void TWhereIsYourSmile::Clicked_TheNote(int tag) {
  // A negative tag selects nothing.
  if (tag >= 0) SelectNote(static_cast<uint32_t>(tag), true, true);
}

// The new page goes in at the current position.
void TWhereIsYourSmile::Clicked_NewNote() { impl_->InsertAndShowNote(CurrentNote(), ""); }

void TWhereIsYourSmile::Clicked_DelNote() { impl_->DeleteNote(CurrentNote(), true); }

void TWhereIsYourSmile::MIClicked_Dispose() {
  if (ReadOnly()) return;
  const uint32_t current = CurrentNote();
  if (!EditorIsBlank()) {
    const std::string file = NotesFilePath();
    const uint32_t count = NotesCount();
    // The file, position and count are snapshotted first so the check after the question can tell
    // whether anything changed.
    if (AskOrTell("Delete current page permanently (without recovery)?",
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    // The question let other requests run: delete only the page the user was asked about.
    if (file != NotesFilePath() || current != CurrentNote() || count != NotesCount()) return;
  }
  impl_->DeleteNote(current, false);
}

void TWhereIsYourSmile::Clicked_Undelete() {
  if (TrashCount() == 0) return;
  BuildTrashMenu(NotesMenu, true);
  PopupBelowButton(NotesMenu, IDC_UNDELETEBTN);
}

void TWhereIsYourSmile::Clicked_TrashedNote(int tag) {
  if (tag < 0) return;
  // The entry is restored at the current position, and that position is then reselected without
  // bringing the window to the front.
  const uint32_t p = CurrentNote();
  impl_->RestoreFromTrash(static_cast<uint32_t>(tag), p);
  SelectNote(p, true, false);
}

void TWhereIsYourSmile::Clicked_RestoreAll() {
  const uint32_t p = CurrentNote();
  // The first refusal (the limit) ends it: one message, not one per entry.
  impl_->RestoreAllFromTrash(p);
  SelectNote(p, true, false);
}

void TWhereIsYourSmile::Clicked_ClearTrashBasket() {
  if (AskOrTell("It will permanently delete all records from trash basket.\nDo you want to proceed?",
                MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  impl_->ClearTrash(true);
  // Clearing the basket is recorded as a change to the trash, so it is kept like other edits.
  impl_->SetModified(ModifiedTrash);
}
