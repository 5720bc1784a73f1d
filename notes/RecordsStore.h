// The records of the open notes file and the trash basket, in memory. The current record is
// edited in the notes window's editor; the store reaches the window only through TRecordsHost,
// so it needs no windows.h and is tested on its own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int MaxNotesCount = 10000;  // records per file
inline constexpr int MaxTrashCount = 1024;   // trashed records

inline constexpr uint8_t ModifiedNotes = 0x01;  // records changed since their last write
inline constexpr uint8_t ModifiedTrash = 0x02;  // trash changed since its last write

// What the store needs from the notes window.
class TRecordsHost {
 public:
  virtual ~TRecordsHost() = default;
  // The editor that shows the current record: its live text and its modified flag.
  virtual std::string GetEditorText() = 0;
  virtual void SetEditorText(std::string_view text) = 0;
  virtual bool GetEditorModified() = 0;
  virtual void SetEditorModified(bool modified) = 0;
  // All buttons, the editor's read-only state and the page text.
  virtual void RefreshControls() = 0;
  // Navigation, record and trash buttons only.
  virtual void RefreshRecordButtons() = 0;
  virtual void AutoPasteOff() = 0;
  // Shows the window in front, back from minimized to its last other state.
  virtual void ShowInFront() = 0;
  virtual void ShowLimitMessage() = 0;
  // ModifiedFlags changed (or was set again): the save timer is rearmed.
  virtual void ArmSaveTimer() = 0;
};

// A record's text: a span of the block its file was read into until the record changes, then a
// string of its own. A file of many records costs one allocation instead of one per record.
class TRecordText {
 public:
  TRecordText() = default;
  explicit TRecordText(std::string_view text) : own_(text) {}
  static TRecordText InBlock(const char *data, size_t size) {
    TRecordText text;
    text.shared_ = data;
    text.size_ = size;
    return text;
  }
  std::string_view View() const { return shared_ ? std::string_view(shared_, size_) : std::string_view(own_); }
  void Assign(std::string_view text) {
    own_.assign(text.data(), text.size());
    shared_ = nullptr;
    size_ = 0;
  }

 private:
  const char *shared_ = nullptr;  // into the store's block; nullptr: own_ holds the text
  size_t size_ = 0;
  std::string own_;
};

class TRecordsStore {
 public:
  explicit TRecordsStore(TRecordsHost &host);
  // Records may point into the store's blocks.
  TRecordsStore(const TRecordsStore &) = delete;
  TRecordsStore &operator=(const TRecordsStore &) = delete;

  int NotesCount() const { return static_cast<int>(notes_.size()); }
  int CurrentNote() const { return currentNote_; }
  int TrashCount() const { return static_cast<int>(trash_.size()); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  uint8_t ModifiedFlags() const { return modifiedFlags_; }
  // Above 0 while the store itself changes the editor's text: the editor's change
  // notification must then not count as an edit.
  int ChangeLock() const { return changeLock_; }

  // Empty for an invalid position. For the current record the editor's live text while the
  // editor's modified flag is set, else the stored text (so an untouched record is written back
  // byte for byte).
  std::string GetNoteText(int position);
  // The stored text, without asking the editor (empty for an invalid position). Valid until
  // the store changes.
  std::string_view StoredNoteText(int position) const;
  std::string GetTrashText(int index) const;
  std::string_view TrashText(int index) const;  // without a copy (empty for an invalid index)

  void SetNoteText(int position, std::string_view text);
  bool InsertNote(int position, std::string_view text);
  void DeleteNote(int position, bool toTrash);
  void SelectNote(int position, bool keepEdits, bool bringToFront);
  void ClearNotes(bool refresh);
  bool InsertAndShowNote(int position, std::string_view text);
  bool AppendNote(std::string_view text);

  void AddToTrash(std::string_view text);
  void RemoveFromTrash(int index);
  bool RestoreFromTrash(int index, int position);
  // Restores the entries newest first from `position` on; stops at the first refusal (one limit
  // message at most). Returns how many were restored. The caller selects what it wants shown.
  int RestoreAllFromTrash(int position);
  void ClearTrash(bool refresh);

  void SetModified(uint8_t bits);
  void ClearModified(uint8_t bits);

  // Loading: all records at once, as ClearNotes, SetNoteText of record 0 and InsertNote of every
  // further record would leave them (record 0 current, its text in the editor), with one refresh
  // and bit ModifiedNotes cleared at the end. The texts lie one after another in `block`, text i
  // ending at ends[i] (none: one empty record; beyond MaxNotesCount: cut). Without `refresh` the
  // caller refreshes the controls itself.
  void LoadNotes(std::string block, const std::vector<size_t> &ends, bool refresh = true);
  void LoadNotes(const std::vector<std::string> &texts);
  // Likewise ClearTrash and AddToTrash of each text (blank ones skipped, at most MaxTrashCount),
  // then bit ModifiedTrash cleared.
  void LoadTrash(std::string block, const std::vector<size_t> &ends);
  void LoadTrash(const std::vector<std::string> &texts);

 private:
  bool ValidPosition(int position) const { return position >= 0 && position < NotesCount(); }

  TRecordsHost &host_;
  // The texts of the loaded files; records that were not changed since point into them.
  std::string notesBlock_, trashBlock_;
  std::vector<TRecordText> notes_;  // in record order
  std::vector<TRecordText> trash_;  // oldest first
  int currentNote_ = 0;
  bool readOnly_ = false;
  uint8_t modifiedFlags_ = 0;
  int changeLock_ = 0;
};
