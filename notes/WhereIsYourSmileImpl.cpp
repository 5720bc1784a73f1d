// Provisional store glue (replaced by the records store once it lands).
#include "notes/WhereIsYourSmileImpl.h"

#include <vector>

#include "notes/TempRoutines.h"

class TNotesPages : public selection::TSelectionPages {
 public:
  explicit TNotesPages(TWhereIsYourSmile &w) : w_(w) {}
  uint32_t PageCount() const override { return w_.NotesCount(); }
  std::string Title() const override { return w_.FileCaption(w_.NotesFilePath(), false); }
  std::string PageText(uint32_t index) const override { return w_.GetNoteText(index); }
  std::string PagePreview(uint32_t index, uint32_t maxChars) const override {
    return w_.impl_->GetNotePrefix(index, maxChars);
  }

 private:
  TWhereIsYourSmile &w_;
};

struct TWhereIsYourSmile::TImpl::TState {
  explicit TState(TWhereIsYourSmile &w) : window(w), pages(w) {}
  TWhereIsYourSmile &window;
  TNotesPages pages;
  std::vector<std::string> notes{std::string()};
  std::vector<std::string> trash;
  uint32_t current = 0;
  int changeLock = 0;
  uint8_t modified = 0;
  bool readOnly = false;
  std::string notesPath = "Quick notes.QuillClipsLib", trashPath = "Trash.QuillClipsLib";
};

TWhereIsYourSmile::TImpl::TImpl(TWhereIsYourSmile &window) : s_(new TState(window)) {}
TWhereIsYourSmile::TImpl::~TImpl() = default;

void TWhereIsYourSmile::TImpl::Create() {}
void TWhereIsYourSmile::TImpl::LoadAtStart() {}
void TWhereIsYourSmile::TImpl::Destroy() {}
void TWhereIsYourSmile::TImpl::SaveModified() {}
void TWhereIsYourSmile::TImpl::SaveNow() {}
void TWhereIsYourSmile::TImpl::EditorChanged() {
  if (s_->changeLock == 0) SetModified(1);
}
const selection::TSelectionPages *TWhereIsYourSmile::TImpl::Pages() const { return &s_->pages; }
uint32_t TWhereIsYourSmile::TImpl::NotesCount() const { return static_cast<uint32_t>(s_->notes.size()); }
uint32_t TWhereIsYourSmile::TImpl::TrashCount() const { return static_cast<uint32_t>(s_->trash.size()); }
uint32_t TWhereIsYourSmile::TImpl::CurrentNote() const { return s_->current; }

std::string TWhereIsYourSmile::TImpl::GetNoteText(uint32_t position) const {
  if (position >= s_->notes.size()) return "";
  if (position == s_->current && s_->window.EditorModified()) return s_->window.EditorText();
  return s_->notes[position];
}

std::string TWhereIsYourSmile::TImpl::GetNotePrefix(uint32_t position, uint32_t maxChars) const {
  if (position >= s_->notes.size()) return "";
  if (position == s_->current && s_->window.EditorModified()) return s_->window.EditorTextPrefix(maxChars);
  return s_->notes[position].substr(0, maxChars);
}

std::string TWhereIsYourSmile::TImpl::TrashText(uint32_t index) const {
  return index < s_->trash.size() ? s_->trash[index] : std::string();
}

void TWhereIsYourSmile::TImpl::SelectNote(uint32_t position, bool keepEdits, bool bringToFront) {
  if (position >= s_->notes.size()) return;
  TWhereIsYourSmile &w = s_->window;
  if (position != s_->current) {
    w.SetAutoPasteMode(0);
    ++s_->changeLock;
    if (keepEdits && w.EditorModified()) s_->notes[s_->current] = w.EditorText();
    w.SetEditorText(s_->notes[position]);
    w.SetEditorModified(false);
    s_->current = position;
    --s_->changeLock;
  }
  w.RefreshControls();
  if (bringToFront) w.ShowInFront();
}

bool TWhereIsYourSmile::TImpl::InsertAndShowNote(uint32_t position, const std::string &text) {
  if (s_->readOnly || position > s_->notes.size()) return false;
  if (s_->notes.size() >= 10000) {
    s_->window.AskOrTell("Dear user,\nyou reached the per-file-limit of records...\nCreate (open) new file to store new records. Read help for more info.", MB_OK | MB_ICONWARNING);
    return false;
  }
  s_->notes.insert(s_->notes.begin() + position, text);
  SetModified(1);
  if (position <= s_->current) ++s_->current;
  s_->window.RefreshControls();
  SelectNote(position, true, true);
  return true;
}

bool TWhereIsYourSmile::TImpl::AppendNote(const std::string &text) {
  if (s_->readOnly) return false;
  return InsertAndShowNote(NotesCount(), text);
}

void TWhereIsYourSmile::TImpl::DeleteNote(uint32_t position, bool toTrash) {
  if (s_->readOnly || position >= s_->notes.size()) return;
  if (toTrash && !IsBlankText(GetNoteText(position))) s_->trash.push_back(GetNoteText(position));
  if (s_->notes.size() == 1) {
    s_->notes[0].clear();
    ++s_->changeLock;
    s_->window.SetEditorText("");
    --s_->changeLock;
    SetModified(1);
    s_->window.RefreshControls();
    return;
  }
  if (position == s_->current)
    SelectNote(position + 1 < s_->notes.size() ? position + 1 : position - 1, false, false);
  s_->notes.erase(s_->notes.begin() + position);
  if (position <= s_->current) --s_->current;
  SetModified(1);
  s_->window.RefreshControls();
}

bool RestoreOne(uint32_t, uint32_t);
void TWhereIsYourSmile::TImpl::RestoreFromTrash(uint32_t index, uint32_t position) {
  if (index >= s_->trash.size() || s_->readOnly || position > s_->notes.size()) return;
  if (s_->notes.size() >= 10000) return;
  s_->notes.insert(s_->notes.begin() + position, s_->trash[index]);
  if (position <= s_->current) ++s_->current;
  s_->trash.erase(s_->trash.begin() + index);
  SetModified(1 | 2);
}
uint32_t TWhereIsYourSmile::TImpl::RestoreAllFromTrash(uint32_t p) {
  uint32_t n = 0;
  for (uint32_t k = TrashCount(); k-- > 0; ++n) RestoreFromTrash(k, p + n);
  return n;
}

void TWhereIsYourSmile::TImpl::ClearTrash(bool refresh) {
  s_->trash.clear();
  if (refresh) s_->window.RefreshControls();
}
void TWhereIsYourSmile::TImpl::SetModified(uint8_t bits) { s_->modified |= bits; }
uint8_t TWhereIsYourSmile::TImpl::ModifiedFlags() const { return s_->modified; }
bool TWhereIsYourSmile::TImpl::ReadOnly() const { return s_->readOnly; }
const std::string &TWhereIsYourSmile::TImpl::NotesFilePath() const { return s_->notesPath; }
const std::string &TWhereIsYourSmile::TImpl::TrashFilePath() const { return s_->trashPath; }
std::string TWhereIsYourSmile::TImpl::MakeNotesPath(const std::string &path) const { return path; }
bool TWhereIsYourSmile::TImpl::SamePath(const std::string &a, const std::string &b) const {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}
bool TWhereIsYourSmile::TImpl::CreateIfMissing(const std::string &) const { return true; }
void TWhereIsYourSmile::TImpl::LoadNotesFile(const std::string &path) { s_->notesPath = path; }
int TWhereIsYourSmile::TImpl::SaveLock() const { return 0; }
