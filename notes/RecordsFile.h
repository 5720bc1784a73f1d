// Records files on disk: loading the notes file and the trash file into the store, writing them
// back (a new file beside the old one, flushed, then put in its place), the timed saving, the
// default files in "ClipsLib" beside the program and the messages of loading and saving.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notes/RecordsFormat.h"
#include "notes/RecordsStore.h"

inline constexpr char NotesFileExtension[] = ".QuillClipsLib";
inline constexpr char DefaultNotesFileName[] = "Quick notes.QuillClipsLib";
inline constexpr char DefaultTrashFileName[] = "Trash.QuillClipsLib";
inline constexpr char NotesFolderName[] = "ClipsLib";
inline constexpr UINT SaveDelayMs = 12000;

// Messages: task-modal, topmost, no owner window, captioned "Quillory Vorn".
void ShowReadError(const std::string &path);
void ShowSaveError(const std::string &path);
void ShowLimitMessage();
void ShowInvalidFileMessage();
void ShowReadOnlyFileMessage();
void ShowTrashFileWarning();  // a notes file that is the trash file

// "ClipsLib" in the folder of the running program, without a trailing backslash.
std::string DefaultNotesFolder();
// A name without "\" and ":" goes into the folder; anything else is returned as it stands.
std::string MakeNotesPath(const std::string &folder, const std::string &name);
// The full path (relative names against the current folder); the name itself when that fails.
std::string FullPath(const std::string &path);
// Whether two names mean the same file: full paths compared without regard to case as Windows
// compares file names (the ANSI code page), and, when both exist, the file's identity on its
// volume (short names, links, other spellings).
bool SameFilePath(const std::string &a, const std::string &b);
// Two names equal without regard to case, as file names compare in the ANSI code page.
bool SameFileName(const std::string &a, const std::string &b);
// A full path that may name a records file: shorter than MAX_PATH, no wildcard, no device
// (NUL, CON, COM1, "\\.\..."), not a folder.
bool UsableRecordsPath(const std::string &full);
// A regular disk file of exactly this name exists (no folder, device or wildcard match).
bool RegularFileExists(const std::string &full);

// What the records files and the store need from the notes window.
class TRecordsFileHost {
 public:
  virtual ~TRecordsFileHost() = default;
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
  // After every LoadNotesFile: NotesFilePath() is set and the caption is to be renewed. An
  // invalid file is to be removed from the recent files; otherwise it was recorded as opened
  // (the NotesFilePath setting is already written).
  virtual void NotesFileLoaded(const std::string &path, bool invalid) = 0;
};

// Where a write goes: the real file routine, or a test's sink that refuses after some bytes.
class TSaveSinkFactory {
 public:
  virtual ~TSaveSinkFactory() = default;
  // Wraps the handle of the new file; the result lives until the file is closed.
  virtual records::TByteSink *Wrap(HANDLE file, records::TByteSink &real) = 0;
};

// The store with its files. The notes window owns one and implements the host.
class TRecordsFiles final : private TRecordsHost {
 public:
  explicit TRecordsFiles(TRecordsFileHost &host);
  ~TRecordsFiles() override;
  TRecordsFiles(const TRecordsFiles &) = delete;
  TRecordsFiles &operator=(const TRecordsFiles &) = delete;

  TRecordsStore &Store() { return store_; }
  const TRecordsStore &Store() const { return store_; }

  // Window creation, step 1: NotesFolder (created when it is no directory) and HotFiles.
  // The folder defaults to DefaultNotesFolder(); tests give their own.
  void SetUpFolders(const std::string &notesFolder = std::string());
  const std::string &NotesFolder() const { return notesFolder_; }
  const std::string &NotesFolderSlash() const { return notesFolderSlash_; }
  const std::vector<std::string> &HotFiles() const { return hotFiles_; }
  std::string MakeNotesPath(const std::string &name) const;

  // Window creation, steps 2-5: ReadOnly until a file is loaded, the start paths from the
  // settings with their fall-backs (a notes path that is the trash file falls back to the
  // default notes file with ShowTrashFileWarning; a trash path naming the default notes file
  // falls back to the default trash file), the empty store, one refresh. Then the caller runs
  // LoadNotesFile(StartNotesPath()) and LoadTrashFile(StartTrashPath()).
  void PrepareStart(bool showNotesAtStart);
  const std::string &StartNotesPath() const { return startNotesPath_; }
  const std::string &StartTrashPath() const { return startTrashPath_; }
  // The two path choices on their own.
  std::string ChooseNotesPath(const std::string &setting, bool showNotesAtStart,
                              const std::string &trashPath) const;
  std::string ChooseTrashPath(const std::string &setting) const;

  void LoadNotesFile(const std::string &path);
  void LoadTrashFile(const std::string &path);
  // The number of records written completely; below the count (-1 for an empty trash) whenever
  // the file was not replaced, the old file then staying as it was. A failure shows the save
  // error. The first write over a file whose reading skipped text or stopped early keeps the
  // original beside it as "name (original n).ext".
  int WriteNotesFile(const std::string &path);
  int WriteTrashFile(const std::string &path);

  // "Save as..." wrote every record to `full`: it becomes the open, editable notes file.
  void TakeSavedAs(const std::string &full);

  void SaveModified();
  void SaveNow();
  void ArmSaveTimer() override;
  int SaveLock() const { return saveLock_; }
  bool SaveTimerArmed() const { return saveTimer_ != 0; }

  const std::string &NotesFilePath() const { return notesFilePath_; }
  const std::string &TrashFilePath() const { return trashFilePath_; }

  // Tests: every new file is written through this factory (nullptr: straight to the file).
  void SetSaveSinkFactory(TSaveSinkFactory *factory) { sinkFactory_ = factory; }

  // Files larger than this are not loaded (read error, nothing changed).
  static constexpr uint64_t MaxFileSize = 256u * 1024 * 1024;

 private:
  // TRecordsHost: the window's parts forwarded, the limit message and the timer kept here.
  std::string GetEditorText() override { return host_.GetEditorText(); }
  void SetEditorText(std::string_view text) override { host_.SetEditorText(text); }
  bool GetEditorModified() override { return host_.GetEditorModified(); }
  void SetEditorModified(bool modified) override { host_.SetEditorModified(modified); }
  void RefreshControls() override { host_.RefreshControls(); }
  void RefreshRecordButtons() override { host_.RefreshRecordButtons(); }
  void AutoPasteOff() override { host_.AutoPasteOff(); }
  void ShowInFront() override { host_.ShowInFront(); }
  void ShowLimitMessage() override;

  static void SaveTimerFired(void *context);
  int WriteRecordsFile(const std::string &path, bool trash, bool &keepOriginal);

  TRecordsFileHost &host_;
  TRecordsStore store_;
  std::string notesFolder_, notesFolderSlash_;
  std::vector<std::string> hotFiles_;
  std::string startNotesPath_, startTrashPath_;
  std::string notesFilePath_, trashFilePath_;
  // The file's reading skipped text or stopped early: keep the original aside before the
  // first write replaces it.
  bool keepNotesOriginal_ = false, keepTrashOriginal_ = false;
  int saveLock_ = 0;
  UINT_PTR saveTimer_ = 0;
  TSaveSinkFactory *sinkFactory_ = nullptr;
};
