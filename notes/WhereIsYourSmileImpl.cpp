// The notes browser's side of the records store and files: the host the store calls back (the
// editor, the refreshes), and the pages that the keystroke selection browses.
#include "notes/WhereIsYourSmileImpl.h"

#include <windows.h>

#include "settings/ProgramState.h"
#include "notes/RecordsFile.h"
#include "notes/RecordsStore.h"

namespace {
// Positions beyond the store's range stay invalid rather than wrapping to negative ones.
int Pos(uint32_t position) { return position > 0x7FFFFFFFu ? -1 : static_cast<int>(position); }
}  // namespace

// Adapts the window to the selection's page interface. Counts and texts are read live on every
// call and never cached. Previews go through GetNotePrefix, so an edited current record shows the
// editor's text.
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

// The host the records files call back; each method forwards to the window. Members are built in
// declaration order, so window and pages exist before files receives *this as its host.
struct TWhereIsYourSmile::TImpl::TState : public TRecordsFileHost {
  explicit TState(TWhereIsYourSmile &w) : window(w), pages(w), files(*this) {}

  std::string GetEditorText() override { return window.EditorText(); }
  void SetEditorText(std::string_view text) override { window.SetEditorText(std::string(text)); }
  bool GetEditorModified() override { return window.EditorModified(); }
  void SetEditorModified(bool modified) override { window.SetEditorModified(modified); }
  void RefreshControls() override { window.RefreshControls(); }
  void RefreshRecordButtons() override { window.RefreshRecordButtons(); }
  // Auto paste is switched off by setting mode 0.
  void AutoPasteOff() override { window.SetAutoPasteMode(0); }
  void ShowInFront() override { window.ShowInFront(); }
  void NotesFileLoaded(const std::string &path, bool invalid) override {
    window.NotesFileLoaded(path, invalid);
  }

  TWhereIsYourSmile &window;
  TNotesPages pages;
  TRecordsFiles files;
};

// The destructor is defaulted in this file because unique_ptr needs TState complete where it is
// destroyed.
TWhereIsYourSmile::TImpl::TImpl(TWhereIsYourSmile &window) : s_(new TState(window)) {}
TWhereIsYourSmile::TImpl::~TImpl() = default;

void TWhereIsYourSmile::TImpl::Create() {
  // The notes folder is the binary's folder joined to NotesFolderName by a backslash.
  s_->files.SetUpFolders(quill::MainBinDir + "\\" + NotesFolderName);
  s_->files.PrepareStart(quill::ShowNotesAtStart);
}

void TWhereIsYourSmile::TImpl::LoadAtStart() {
  // The notes are loaded before the trash.
  s_->files.LoadNotesFile(s_->files.StartNotesPath());
  s_->files.LoadTrashFile(s_->files.StartTrashPath());
}

void TWhereIsYourSmile::TImpl::Destroy() {}
void TWhereIsYourSmile::TImpl::SaveModified() { s_->files.SaveModified(); }
void TWhereIsYourSmile::TImpl::SaveNow() { s_->files.SaveNow(); }
int TWhereIsYourSmile::TImpl::SaveLock() const { return s_->files.SaveLock(); }

void TWhereIsYourSmile::TImpl::EditorChanged() {
  TRecordsStore &store = s_->files.Store();
  // Only the ModifiedNotes bit is set; other modified bits stay as they are.
  if (store.ChangeLock() == 0) store.SetModified(ModifiedNotes);
}

const selection::TSelectionPages *TWhereIsYourSmile::TImpl::Pages() const { return &s_->pages; }
uint32_t TWhereIsYourSmile::TImpl::NotesCount() const { return static_cast<uint32_t>(s_->files.Store().NotesCount()); }
uint32_t TWhereIsYourSmile::TImpl::TrashCount() const { return static_cast<uint32_t>(s_->files.Store().TrashCount()); }
uint32_t TWhereIsYourSmile::TImpl::CurrentNote() const { return static_cast<uint32_t>(s_->files.Store().CurrentNote()); }

std::string TWhereIsYourSmile::TImpl::GetNoteText(uint32_t position) const {
  return s_->files.Store().GetNoteText(Pos(position));
}

// Returns an empty string for a position past the end. For the current record with unsaved edits,
// the editor's text is used, because the stored slot lacks those edits.
std::string TWhereIsYourSmile::TImpl::GetNotePrefix(uint32_t position, uint32_t maxChars) const {
  if (position >= NotesCount()) return "";
  if (position == CurrentNote() && s_->window.EditorModified()) return s_->window.EditorTextPrefix(maxChars);
  // The slot as it stands: a long page is not copied whole for its first characters.
  const std::string_view text = s_->files.Store().StoredNoteText(Pos(position));
  // substr copies at most maxChars. For example, a maxChars of 40 on a 1000-character page copies
  // 40 characters, while a shorter page is returned whole.
  return std::string(text.substr(0, maxChars));
}

std::string TWhereIsYourSmile::TImpl::TrashText(uint32_t index) const {
  return s_->files.Store().GetTrashText(Pos(index));
}

void TWhereIsYourSmile::TImpl::SelectNote(uint32_t position, bool keepEdits, bool bringToFront) {
  // Through Pos, positions above 0x7FFFFFFF reach the store as -1.
  s_->files.Store().SelectNote(Pos(position), keepEdits, bringToFront);
}

bool TWhereIsYourSmile::TImpl::InsertAndShowNote(uint32_t position, const std::string &text) {
  return s_->files.Store().InsertAndShowNote(Pos(position), text);
}

bool TWhereIsYourSmile::TImpl::AppendNote(const std::string &text) {
  return s_->files.Store().AppendNote(text);
}

void TWhereIsYourSmile::TImpl::DeleteNote(uint32_t position, bool toTrash) {
  s_->files.Store().DeleteNote(Pos(position), toTrash);
}

uint32_t TWhereIsYourSmile::TImpl::RestoreAllFromTrash(uint32_t position) {
  // Returns the number of records restored, as the store reports it.
  return static_cast<uint32_t>(s_->files.Store().RestoreAllFromTrash(Pos(position)));
}

void TWhereIsYourSmile::TImpl::RestoreFromTrash(uint32_t index, uint32_t position) {
  s_->files.Store().RestoreFromTrash(Pos(index), Pos(position));
}

void TWhereIsYourSmile::TImpl::ClearTrash(bool refresh) { s_->files.Store().ClearTrash(refresh); }
void TWhereIsYourSmile::TImpl::SetModified(uint8_t bits) { s_->files.Store().SetModified(bits); }
uint8_t TWhereIsYourSmile::TImpl::ModifiedFlags() const { return s_->files.Store().ModifiedFlags(); }
bool TWhereIsYourSmile::TImpl::ReadOnly() const { return s_->files.Store().ReadOnly(); }
const std::string &TWhereIsYourSmile::TImpl::NotesFilePath() const { return s_->files.NotesFilePath(); }
const std::string &TWhereIsYourSmile::TImpl::TrashFilePath() const { return s_->files.TrashFilePath(); }
std::string TWhereIsYourSmile::TImpl::MakeNotesPath(const std::string &path) const {
  return s_->files.MakeNotesPath(path);
}
bool TWhereIsYourSmile::TImpl::SamePath(const std::string &a, const std::string &b) const {
  return SameFilePath(a, b);
}
void TWhereIsYourSmile::TImpl::LoadNotesFile(const std::string &path) { s_->files.LoadNotesFile(path); }
int TWhereIsYourSmile::TImpl::WriteNotesFile(const std::string &path) { return s_->files.WriteNotesFile(path); }
void TWhereIsYourSmile::TImpl::TakeSavedAs(const std::string &full) { s_->files.TakeSavedAs(full); }
const std::string &TWhereIsYourSmile::TImpl::NotesFolder() const { return s_->files.NotesFolder(); }
const std::string &TWhereIsYourSmile::TImpl::NotesFolderSlash() const { return s_->files.NotesFolderSlash(); }
const std::vector<std::string> &TWhereIsYourSmile::TImpl::HotFiles() const { return s_->files.HotFiles(); }

// OPEN_ALWAYS opens an existing file or creates an empty one. The handle is closed at once because
// only the file's presence matters. Returns false when the file can neither be opened nor created.
bool TWhereIsYourSmile::TImpl::CreateIfMissing(const std::string &path) const {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  CloseHandle(f);
  return true;
}
