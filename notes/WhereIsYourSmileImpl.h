// The notes browser's side of the records store and the records files: what the store asks of
// the window (the editor, the refreshes), the pages the keystroke selection browses, and the
// window's use of loading and saving.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ClipperSelection.h"
#include "notes/RecordsStore.h"
#include "notes/WhereIsYourSmile.h"


struct TWhereIsYourSmile::TImpl {
  explicit TImpl(TWhereIsYourSmile &window);
  ~TImpl();
  TImpl(const TImpl &) = delete;
  TImpl &operator=(const TImpl &) = delete;

  // Creation steps: folders, paths and the empty store; then the loads.
  void Create();
  void LoadAtStart();
  void Destroy();
  void SaveModified();
  void SaveNow();
  // The editor's change notification: marks the records changed unless the store set the text.
  void EditorChanged();
  const selection::TSelectionPages *Pages() const;

  uint32_t NotesCount() const;
  uint32_t TrashCount() const;
  uint32_t CurrentNote() const;
  std::string GetNoteText(uint32_t position) const;
  // At most maxChars of a record (the pop-up's preview).
  std::string GetNotePrefix(uint32_t position, uint32_t maxChars) const;
  std::string TrashText(uint32_t index) const;
  void SelectNote(uint32_t position, bool keepEdits, bool bringToFront);
  bool InsertAndShowNote(uint32_t position, const std::string &text);
  bool AppendNote(const std::string &text);
  void DeleteNote(uint32_t position, bool toTrash);
  void RestoreFromTrash(uint32_t index, uint32_t position);
  // Newest first from position on; stops at the first refusal. The count restored.
  uint32_t RestoreAllFromTrash(uint32_t position);
  void ClearTrash(bool refresh);
  void SetModified(uint8_t bits);
  uint8_t ModifiedFlags() const;
  int SaveLock() const;
  bool ReadOnly() const;
  const std::string &NotesFilePath() const;
  const std::string &TrashFilePath() const;

  std::string MakeNotesPath(const std::string &path) const;
  bool SamePath(const std::string &a, const std::string &b) const;
  // Opens a missing file for reading and writing (creating it empty); false when that fails.
  bool CreateIfMissing(const std::string &path) const;
  void LoadNotesFile(const std::string &path);
  int WriteNotesFile(const std::string &path);
  void TakeSavedAs(const std::string &full);
  const std::string &NotesFolder() const;
  const std::string &NotesFolderSlash() const;
  const std::vector<std::string> &HotFiles() const;

 private:
  struct TState;
  std::unique_ptr<TState> s_;
};
