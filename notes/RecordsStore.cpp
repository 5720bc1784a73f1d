/*
 * Keeps the open notes file's records and the trash in memory, and keeps the host's editor in step
 * with the current record. Loaded texts lie in one block per list (notesBlock_, trashBlock_), and
 * each TRecordText points into its block until Assign gives it its own copy, so a block must not
 * change while records point into it. Changes that touch the editor raise changeLock_, so that the
 * editor's change notification is not taken as an edit. Every change sets a modified bit through
 * SetModified, which rearms the host's save timer; the loads clear the bit through ClearModified
 * instead.
 */
#include "notes/RecordsStore.h"

#include <algorithm>
#include <utility>

#include "common/routines_text.h"

namespace {

// The texts one after another, and where each ends.
std::string JoinTexts(const std::vector<std::string> &texts, std::vector<size_t> &ends) {
  // The sizes are summed first so the block is allocated once. ends[i] is the offset just past
  // text i; for example, texts "ab", "" and "cde" give block "abcde" with ends 2, 2, 5.
  size_t total = 0;
  for (const std::string &text : texts) total += text.size();
  std::string block;
  block.reserve(total);
  ends.clear();
  ends.reserve(texts.size());
  for (const std::string &text : texts) {
    block += text;
    ends.push_back(block.size());
  }
  return block;
}

}  // namespace

// The store starts with one empty record as current record 0. DeleteNote empties the last record
// instead of erasing it, and LoadNotes adds an empty one when there are no texts, so notes_ always
// holds at least one record.
TRecordsStore::TRecordsStore(TRecordsHost &host) : host_(host), notes_(1) {}

std::string TRecordsStore::GetNoteText(int position) {
  if (!ValidPosition(position)) return {};
  // The editor is read only while its modified flag is set: an untouched record keeps its bytes.
  if (position == currentNote_ && host_.GetEditorModified()) return host_.GetEditorText();
  // The stored text is copied, so the result does not depend on the block living on.
  return std::string(notes_[position].View());
}

std::string_view TRecordsStore::StoredNoteText(int position) const {
  return ValidPosition(position) ? notes_[position].View() : std::string_view();
}

std::string TRecordsStore::GetTrashText(int index) const { return std::string(TrashText(index)); }

std::string_view TRecordsStore::TrashText(int index) const {
  return index >= 0 && index < TrashCount() ? trash_[index].View() : std::string_view();
}

void TRecordsStore::SetNoteText(int position, std::string_view text) {
  if (readOnly_ || !ValidPosition(position)) return;
  // Assign gives the record its own copy, so from here on it no longer points into notesBlock_.
  notes_[position].Assign(text);
  SetModified(ModifiedNotes);
  if (position == currentNote_) {
    // changeLock_ is raised around the editor update so the notification it causes is not counted
    // as an edit. The modified flag is cleared because the shown text and the stored text now
    // match.
    ++changeLock_;
    host_.SetEditorText(text);
    host_.SetEditorModified(false);
    host_.RefreshControls();
    --changeLock_;
  }
}

bool TRecordsStore::InsertNote(int position, std::string_view text) {
  // position may equal NotesCount(), which appends after the last record.
  if (readOnly_ || position < 0 || position > NotesCount()) return false;
  if (NotesCount() >= MaxNotesCount) {
    host_.ShowLimitMessage();
    return false;
  }
  notes_.insert(notes_.begin() + position, TRecordText(text));
  SetModified(ModifiedNotes);
  // The editor keeps showing the same record, now one place further on.
  if (position <= currentNote_) ++currentNote_;
  host_.RefreshControls();
  return true;
}

void TRecordsStore::DeleteNote(int position, bool toTrash) {
  if (readOnly_ || !ValidPosition(position)) return;
  // The text is trashed before anything changes, and it comes through GetNoteText, so unsaved
  // editor edits of the current record are what go to the trash.
  if (toTrash) AddToTrash(GetNoteText(position));
  // The only record is emptied rather than erased, so the store never has zero records.
  if (NotesCount() == 1) {
    SetNoteText(position, {});
    return;
  }
  // The editor moves to a neighbour first: the next record, or the previous one for the last
  // record. Edits are not kept because the record is going away.
  if (position == currentNote_)
    SelectNote(position < NotesCount() - 1 ? position + 1 : position - 1, false, false);
  notes_.erase(notes_.begin() + position);
  // Later records shift down by one. For example, deleting current record 2 of 5 selects 3, and
  // this decrement then makes it 2 again. If record 4 of 5 is deleted, 3 is selected and stays 3.
  if (position <= currentNote_) --currentNote_;
  SetModified(ModifiedNotes);
  host_.RefreshControls();
}

void TRecordsStore::SelectNote(int position, bool keepEdits, bool bringToFront) {
  if (!ValidPosition(position)) return;
  if (position != currentNote_) {
    host_.AutoPasteOff();
    ++changeLock_;
    // The old record takes the editor's text only with keepEdits and a modified editor; otherwise
    // its stored text, and any pointer into the block, stay as they were.
    if (keepEdits && host_.GetEditorModified()) notes_[currentNote_].Assign(host_.GetEditorText());
    host_.SetEditorText(notes_[position].View());
    host_.SetEditorModified(false);
    currentNote_ = position;
    --changeLock_;
  }
  host_.RefreshControls();
  if (bringToFront) host_.ShowInFront();
}

void TRecordsStore::ClearNotes(bool refresh) {
  ++changeLock_;
  // notes_ is reset before the block is replaced, so no record points into the old block when it
  // goes.
  notes_.assign(1, TRecordText());
  notesBlock_ = std::string();
  currentNote_ = 0;
  host_.SetEditorText({});
  if (refresh) host_.RefreshControls();
  --changeLock_;
}

bool TRecordsStore::InsertAndShowNote(int position, std::string_view text) {
  if (readOnly_) return false;
  if (!InsertNote(position, text)) return false;
  // InsertNote has already moved currentNote_ past the inserted record, so keepEdits stores the
  // editor's text into the record it was shown for.
  SelectNote(position, true, true);
  return true;
}

bool TRecordsStore::AppendNote(std::string_view text) {
  if (readOnly_) return false;
  int last = NotesCount() - 1;
  // A blank last record is reused instead of adding another after it. For the current record, the
  // editor's live text decides whether it is blank.
  if (IsBlankText(GetNoteText(last))) {
    SetNoteText(last, text);
    SelectNote(last, true, true);
    return true;
  }
  return InsertAndShowNote(NotesCount(), text);
}

void TRecordsStore::AddToTrash(std::string_view text) {
  // trash_ is oldest first, so a full trash drops entry 0 and the count stays at MaxTrashCount.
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
  // The entry leaves the trash only after the insert succeeded, so a refused insert (read-only
  // store, record limit, bad position) keeps it.
  if (!InsertNote(position, trash_[index].View())) return false;
  RemoveFromTrash(index);
  return true;
}

int TRecordsStore::RestoreAllFromTrash(int position) {
  int restored = 0;
  // The loop runs from the back, so removing entry k leaves the lower indices valid. Each entry
  // goes after the ones already restored: trash [A, B, C] restored at 0 gives C, B, A at 0, 1, 2.
  for (int k = TrashCount() - 1; k >= 0; --k) {
    // One refusal (the limit, read-only) refuses the rest as well: one message, not one each.
    if (!RestoreFromTrash(k, position + restored)) break;
    ++restored;
  }
  return restored;
}

void TRecordsStore::ClearTrash(bool refresh) {
  trash_.clear();
  trashBlock_ = std::string();
  if (refresh) host_.RefreshControls();
}

void TRecordsStore::SetModified(uint8_t bits) {
  modifiedFlags_ |= bits;
  host_.ArmSaveTimer();
}

void TRecordsStore::ClearModified(uint8_t bits) {
  // The cast is needed because ~ promotes the uint8_t to int.
  modifiedFlags_ &= static_cast<uint8_t>(~bits);
  host_.ArmSaveTimer();
}

void TRecordsStore::LoadNotes(std::string block, const std::vector<size_t> &ends, bool refresh) {
  ++changeLock_;
  // The old records are dropped before the old block is replaced, so none of them points into
  // freed text.
  notes_.clear();
  // The block is in place before the records point into it.
  notesBlock_ = std::move(block);
  // Texts beyond MaxNotesCount are dropped. At least one slot is reserved for the empty fallback
  // record.
  const size_t count = std::min(ends.size(), static_cast<size_t>(MaxNotesCount));
  notes_.reserve(count ? count : 1);
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    // Each end is clamped between the previous end and the block size, so ends that are out of
    // order or too large give empty or shortened texts instead of spans outside the block. For
    // example, a block of 5 bytes with ends 3, 1, 9 gives [0,3), [3,3) and [3,5).
    const size_t end = std::min(std::max(ends[i], start), notesBlock_.size());
    notes_.push_back(TRecordText::InBlock(notesBlock_.data() + start, end - start));
    start = end;
  }
  if (notes_.empty()) notes_.emplace_back();
  currentNote_ = 0;
  host_.SetEditorText(notes_[0].View());
  host_.SetEditorModified(false);
  if (refresh) host_.RefreshControls();
  --changeLock_;
  // Called after the lock is released. It clears only the notes bit and rearms the save timer.
  ClearModified(ModifiedNotes);
}

void TRecordsStore::LoadNotes(const std::vector<std::string> &texts) {
  std::vector<size_t> ends;
  // The texts are joined into one block so that the records can point into it rather than each
  // holding a copy.
  std::string block = JoinTexts(texts, ends);
  LoadNotes(std::move(block), ends);
}

// The editor is untouched here, so no changeLock_ is needed. Blank texts are skipped but still
// advance start. The MaxTrashCount limit counts the kept entries, not the ends.
void TRecordsStore::LoadTrash(std::string block, const std::vector<size_t> &ends) {
  trash_.clear();
  trashBlock_ = std::move(block);
  size_t start = 0;
  for (size_t end : ends) {
    if (TrashCount() >= MaxTrashCount) break;
    end = std::min(std::max(end, start), trashBlock_.size());
    const std::string_view text(trashBlock_.data() + start, end - start);
    if (!IsBlankText(text)) trash_.push_back(TRecordText::InBlock(text.data(), text.size()));
    start = end;
  }
  host_.RefreshControls();
  ClearModified(ModifiedTrash);
}

void TRecordsStore::LoadTrash(const std::vector<std::string> &texts) {
  std::vector<size_t> ends;
  std::string block = JoinTexts(texts, ends);
  LoadTrash(std::move(block), ends);
}
