#include "notes/RecordsStore.h"

#include <utility>

#include "common/routines_text.h"

namespace {
const std::string EmptyText;
}

TRecordsStore::TRecordsStore(TRecordsHost &host) : host_(host), notes_(1) {}

std::string TRecordsStore::GetNoteText(int position) {
  if (!ValidPosition(position)) return {};
  // The editor is read only while its modified flag is set: an untouched record keeps its bytes.
  if (position == currentNote_ && host_.GetEditorModified()) return host_.GetEditorText();
  return notes_[position];
}

const std::string &TRecordsStore::StoredNoteText(int position) const {
  return ValidPosition(position) ? notes_[position] : EmptyText;
}

std::string TRecordsStore::GetTrashText(int index) const { return TrashText(index); }

const std::string &TRecordsStore::TrashText(int index) const {
  return index >= 0 && index < TrashCount() ? trash_[index] : EmptyText;
}

void TRecordsStore::SetNoteText(int position, std::string_view text) {
  if (readOnly_ || !ValidPosition(position)) return;
  notes_[position] = text;
  SetModified(ModifiedNotes);
  if (position == currentNote_) {
    ++changeLock_;
    host_.SetEditorText(text);
    host_.SetEditorModified(false);
    host_.RefreshControls();
    --changeLock_;
  }
}

bool TRecordsStore::InsertNote(int position, std::string_view text) {
  if (readOnly_ || position < 0 || position > NotesCount()) return false;
  if (NotesCount() >= MaxNotesCount) {
    host_.ShowLimitMessage();
    return false;
  }
  notes_.insert(notes_.begin() + position, std::string(text));
  SetModified(ModifiedNotes);
  // The editor keeps showing the same record, now one place further on.
  if (position <= currentNote_) ++currentNote_;
  host_.RefreshControls();
  return true;
}

void TRecordsStore::DeleteNote(int position, bool toTrash) {
  if (readOnly_ || !ValidPosition(position)) return;
  if (toTrash) AddToTrash(GetNoteText(position));
  if (NotesCount() == 1) {
    SetNoteText(position, {});
    return;
  }
  if (position == currentNote_)
    SelectNote(position < NotesCount() - 1 ? position + 1 : position - 1, false, false);
  notes_.erase(notes_.begin() + position);
  if (position <= currentNote_) --currentNote_;
  SetModified(ModifiedNotes);
  host_.RefreshControls();
}

void TRecordsStore::SelectNote(int position, bool keepEdits, bool bringToFront) {
  if (!ValidPosition(position)) return;
  if (position != currentNote_) {
    host_.AutoPasteOff();
    ++changeLock_;
    if (keepEdits && host_.GetEditorModified()) notes_[currentNote_] = host_.GetEditorText();
    host_.SetEditorText(notes_[position]);
    host_.SetEditorModified(false);
    currentNote_ = position;
    --changeLock_;
  }
  host_.RefreshControls();
  if (bringToFront) host_.ShowInFront();
}

void TRecordsStore::ClearNotes(bool refresh) {
  ++changeLock_;
  notes_.assign(1, std::string());
  currentNote_ = 0;
  host_.SetEditorText({});
  if (refresh) host_.RefreshControls();
  --changeLock_;
}

bool TRecordsStore::InsertAndShowNote(int position, std::string_view text) {
  if (readOnly_) return false;
  if (!InsertNote(position, text)) return false;
  SelectNote(position, true, true);
  return true;
}

bool TRecordsStore::AppendNote(std::string_view text) {
  if (readOnly_) return false;
  int last = NotesCount() - 1;
  if (IsBlankText(GetNoteText(last))) {
    SetNoteText(last, text);
    SelectNote(last, true, true);
    return true;
  }
  return InsertAndShowNote(NotesCount(), text);
}

void TRecordsStore::AddToTrash(std::string_view text) {
  if (IsBlankText(text)) return;
  if (TrashCount() >= MaxTrashCount) RemoveFromTrash(0);
  trash_.emplace_back(text);
  SetModified(ModifiedTrash);
  host_.RefreshRecordButtons();
}

void TRecordsStore::RemoveFromTrash(int index) {
  if (index < 0 || index >= TrashCount()) return;
  trash_.erase(trash_.begin() + index);
  SetModified(ModifiedTrash);
  host_.RefreshRecordButtons();
}

bool TRecordsStore::RestoreFromTrash(int index, int position) {
  if (index < 0 || index >= TrashCount()) return false;
  if (!InsertNote(position, trash_[index])) return false;
  RemoveFromTrash(index);
  return true;
}

int TRecordsStore::RestoreAllFromTrash(int position) {
  int restored = 0;
  for (int k = TrashCount() - 1; k >= 0; --k) {
    // One refusal (the limit, read-only) refuses the rest as well: one message, not one each.
    if (!RestoreFromTrash(k, position + restored)) break;
    ++restored;
  }
  return restored;
}

void TRecordsStore::ClearTrash(bool refresh) {
  trash_.clear();
  if (refresh) host_.RefreshControls();
}

void TRecordsStore::SetModified(uint8_t bits) {
  modifiedFlags_ |= bits;
  host_.ArmSaveTimer();
}

void TRecordsStore::ClearModified(uint8_t bits) {
  modifiedFlags_ &= static_cast<uint8_t>(~bits);
  host_.ArmSaveTimer();
}

void TRecordsStore::LoadNotes(std::vector<std::string> texts) {
  if (texts.empty()) texts.emplace_back();
  if (texts.size() > static_cast<size_t>(MaxNotesCount)) texts.resize(MaxNotesCount);
  ++changeLock_;
  notes_ = std::move(texts);
  currentNote_ = 0;
  host_.SetEditorText(notes_[0]);
  host_.SetEditorModified(false);
  host_.RefreshControls();
  --changeLock_;
  ClearModified(ModifiedNotes);
}

void TRecordsStore::LoadTrash(std::vector<std::string> texts) {
  trash_.clear();
  for (std::string &text : texts) {
    if (TrashCount() >= MaxTrashCount) break;
    if (!IsBlankText(text)) trash_.push_back(std::move(text));
  }
  host_.RefreshControls();
  ClearModified(ModifiedTrash);
}
