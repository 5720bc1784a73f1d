#include "notes/RecordsFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLWindow.h"
#include "common/files.h"
#include "common/routines_text.h"

namespace {

void ShowBox(const std::string &text, UINT icon) {
  MessageBoxA(nullptr, text.c_str(), QLMessageCaption, MB_OK | icon | MB_TASKMODAL | MB_TOPMOST);
}

bool StartsWith(const std::string &text, const char *prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// "\\.\NUL", "\\.\pipe\x", "\\?\GLOBALROOT\...": names that are no disk file.
bool IsDevicePath(const std::string &full) {
  if (StartsWith(full, "\\\\.\\")) return true;
  if (StartsWith(full, "\\\\?\\"))
    return !(full.size() >= 7 && full[5] == ':' && full[6] == '\\') && !StartsWith(full, "\\\\?\\UNC\\");
  return false;
}

// Opens a regular disk file for reading, or gives INVALID_HANDLE_VALUE: folders, devices, pipes
// and files too large to hold are never read (nor waited on).
HANDLE OpenForReading(const std::string &full) {
  if (full.empty() || IsDevicePath(full)) return INVALID_HANDLE_VALUE;
  DWORD attributes = GetFileAttributesA(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  // Without FILE_FLAG_BACKUP_SEMANTICS no folder opens. GetFileInformationByHandle is avoided: under
  // Wine it asks the mount manager for the volume and costs more than reading a large file.
  LARGE_INTEGER size = {};
  bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
                 static_cast<uint64_t>(size.QuadPart) <= TRecordsFiles::MaxFileSize;
  if (!regular) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// The shortest record a file can hold: "#begin" and "#end", each ended by a CR.
constexpr size_t MinRecordBytes = 12;

// The whole file (its size was checked on opening); what was read before a failure, with failed set.
std::string ReadWhole(HANDLE file, bool &failed) {
  LARGE_INTEGER size = {};
  failed = !GetFileSizeEx(file, &size);
  std::string bytes(failed ? 0 : static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
      failed = true;
      break;
    }
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

class TFileSink final : public records::TByteSink {
 public:
  explicit TFileSink(HANDLE file) : file_(file) {}
  bool Write(const char *data, size_t size) override {
    while (size > 0) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 24));
      DWORD done = 0;
      if (!WriteFile(file_, data, chunk, &done, nullptr) || done == 0) return false;
      data += done;
      size -= done;
    }
    return true;
  }

 private:
  HANDLE file_;
};

// A new, empty file beside the target that no one else uses.
HANDLE CreateFileBeside(const std::string &full, std::string &name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = full + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) +
           ".tmp";
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Copies the file to "name (original n).ext" under a name that does not exist yet.
bool KeepOriginal(const std::string &full) {
  size_t slash = full.find_last_of("\\:");
  size_t dot = full.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = full.size();
  const std::string stem = full.substr(0, dot), extension = full.substr(dot);
  for (int n = 1; n < 10000; ++n) {
    std::string kept = stem + " (original " + std::to_string(n) + ")" + extension;
    if (CopyFileA(full.c_str(), kept.c_str(), TRUE)) return true;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool Exists(const std::string &full) {
  return GetFileAttributesA(full.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void ShowReadError(const std::string &path) {
  ShowBox("Can not read information from file.\nIt may be was deleted or moved to another "
          "location...\n\nFile path:\n" + path,
          MB_ICONWARNING);
}

void ShowSaveError(const std::string &path) {
  ShowBox("Can not save information in file.\nBe sure that there is enough free disk space and "
          "disk (file) is not \"read only\".\n\nFile path:\n" + path,
          MB_ICONWARNING);
}

void ShowLimitMessage() {
  ShowBox("Dear user,\nyou reached the per-file-limit of records...\nCreate (open) new file to "
          "store new records. Read help for more info.",
          MB_ICONWARNING);
}

void ShowInvalidFileMessage() {
  ShowBox("Specified file is not valid text records' file.\nIt will be open for reading only. Use "
          "\"Save as...\" command to save it in correct format.",
          MB_ICONINFORMATION);
}

void ShowReadOnlyFileMessage() {
  ShowBox("Specified records file is \"Read only\".\nChange file's attributes and reopen it to "
          "enable edit functions.\nOr use \"Save as...\" to create editable copy.",
          MB_ICONINFORMATION);
}

void ShowTrashFileWarning() {
  ShowBox("This is the file where trashed records are storing.\nPlease, use special commands to "
          "restore or dispose records from trash basket. Do not open it as usual records.\nRead "
          "help for more info.",
          MB_ICONWARNING);
}

std::string DefaultNotesFolder() {
  std::string module(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (n == 0) return NotesFolderName;
    if (n < module.size()) {
      module.resize(n);
      break;
    }
    module.resize(module.size() * 2);
  }
  size_t slash = module.rfind('\\');
  std::string folder = slash == std::string::npos ? std::string() : module.substr(0, slash);
  return folder + "\\" + NotesFolderName;
}

std::string MakeNotesPath(const std::string &folder, const std::string &name) {
  if (name.find_first_of("\\:") != std::string::npos) return name;
  return folder + "\\" + name;
}

std::string FullPath(const std::string &path) {
  if (path.empty()) return path;
  std::string full(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n + 1);
  }
  return path;
}

bool SameFileName(const std::string &a, const std::string &b) {
  if (a.size() > 0x7FFFFFF0u || b.size() > 0x7FFFFFF0u) return false;
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

namespace {

// The volume and index of an existing file, read without opening it for data (a file that
// another program holds without sharing still answers).
bool FileIdentity(const std::string &full, BY_HANDLE_FILE_INFORMATION &info) {
  if (full.empty() || IsDevicePath(full)) return false;
  HANDLE file = CreateFileA(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  return ok && (info.nFileIndexHigh != 0 || info.nFileIndexLow != 0);
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$: with any extension and in any folder the
// system takes them for devices.
bool IsReservedDeviceName(const std::string &name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == ':')) base.pop_back();
  for (char &c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$")
    return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

bool SameFilePath(const std::string &a, const std::string &b) {
  const std::string fa = FullPath(a), fb = FullPath(b);
  if (SameFileName(fa, fb)) return true;
  if (IsDevicePath(fa) || IsDevicePath(fb)) return false;
  // One file has one size and one set of times: files that differ there are two, and the costly
  // identity (the volume's serial number) is left unasked.
  WIN32_FILE_ATTRIBUTE_DATA da = {}, db = {};
  if (GetFileAttributesExA(fa.c_str(), GetFileExInfoStandard, &da) &&
      GetFileAttributesExA(fb.c_str(), GetFileExInfoStandard, &db) &&
      (da.nFileSizeLow != db.nFileSizeLow || da.nFileSizeHigh != db.nFileSizeHigh ||
       CompareFileTime(&da.ftLastWriteTime, &db.ftLastWriteTime) != 0 ||
       CompareFileTime(&da.ftCreationTime, &db.ftCreationTime) != 0))
    return false;
  BY_HANDLE_FILE_INFORMATION ia = {}, ib = {};
  return FileIdentity(fa, ia) && FileIdentity(fb, ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

bool UsableRecordsPath(const std::string &full) {
  if (full.empty() || full.size() >= MAX_PATH || IsDevicePath(full)) return false;
  if (full.find_first_of("*?\"<>|") != std::string::npos) return false;
  const size_t slash = full.find_last_of("\\/:");
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  if (name.empty() || IsReservedDeviceName(name)) return false;
  const DWORD attributes = GetFileAttributesA(full.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool RegularFileExists(const std::string &full) {
  if (full.empty() || IsDevicePath(full) || full.find_first_of("*?") != std::string::npos) return false;
  const DWORD attributes = GetFileAttributesA(full.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

TRecordsFiles::TRecordsFiles(TRecordsFileHost &host) : host_(host), store_(*this) {
  // Nothing is written until a file is loaded.
  store_.SetReadOnly(true);
}

TRecordsFiles::~TRecordsFiles() { ThreadTimers::Stop(saveTimer_); }

void TRecordsFiles::ShowLimitMessage() { ::ShowLimitMessage(); }

void TRecordsFiles::SetUpFolders(const std::string &notesFolder) {
  notesFolder_ = notesFolder.empty() ? DefaultNotesFolder() : notesFolder;
  while (notesFolder_.size() > 1 && notesFolder_.back() == '\\') notesFolder_.pop_back();
  notesFolderSlash_ = notesFolder_ + "\\";
  if (!DirectoryExists(notesFolder_.c_str())) CreateDirectoryA(notesFolder_.c_str(), nullptr);
  hotFiles_ = {MakeNotesPath(DefaultNotesFileName), MakeNotesPath("Common phrases.QuillClipsLib"),
               MakeNotesPath("Templates.QuillClipsLib")};
}

std::string TRecordsFiles::MakeNotesPath(const std::string &name) const {
  return ::MakeNotesPath(notesFolder_, name);
}

namespace {

// Opens for reading and writing with OPEN_ALWAYS (a missing file is created empty). A file
// marked read-only counts as not openable even where the user may write it anyway.
bool CanOpenForWriting(const std::string &path) {
  if (path.empty() || IsDevicePath(path)) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return false;
  return CanOpenFile(path.c_str(), false);
}

// The default file is created as well, so that the first start shows no read error.
std::string DefaultFile(const std::string &path) {
  CanOpenForWriting(path);
  return path;
}

}  // namespace

std::string TRecordsFiles::ChooseTrashPath(const std::string &setting) const {
  const std::string fallback = FullPath(MakeNotesPath(DefaultTrashFileName));
  const std::string path = FullPath(MakeNotesPath(setting));
  // Notes and trash in one file would destroy each other at every save.
  if (SameFilePath(path, MakeNotesPath(DefaultNotesFileName))) return DefaultFile(fallback);
  if (!UsableRecordsPath(path) || !CanOpenForWriting(path)) return DefaultFile(fallback);
  return path;
}

std::string TRecordsFiles::ChooseNotesPath(const std::string &setting, bool showNotesAtStart,
                                           const std::string &trashPath) const {
  const std::string fallback = FullPath(MakeNotesPath(DefaultNotesFileName));
  const std::string path = FullPath(MakeNotesPath(setting));
  if (!trashPath.empty() && SameFilePath(path, trashPath)) {
    ShowTrashFileWarning();
    return DefaultFile(fallback);
  }
  // A bad name (device, folder, too long) never creates or replaces anything.
  if (!UsableRecordsPath(path)) return DefaultFile(fallback);
  if ((showNotesAtStart || RegularFileExists(path)) && CanOpenForWriting(path)) return path;
  return DefaultFile(fallback);
}

void TRecordsFiles::PrepareStart(bool showNotesAtStart) {
  store_.SetReadOnly(true);
  startTrashPath_ =
      ChooseTrashPath(GetPropString(QLNotesSubkey, "TrashFilePath", DefaultTrashFileName));
  startNotesPath_ = ChooseNotesPath(
      GetPropString(QLNotesSubkey, "NotesFilePath", DefaultNotesFileName), showNotesAtStart,
      startTrashPath_);
  store_.ClearNotes(false);
  store_.ClearTrash(false);
  host_.RefreshControls();
}

void TRecordsFiles::LoadNotesFile(const std::string &path) {
  ++saveLock_;
  const std::string full = FullPath(path);
  store_.SetReadOnly(false);
  bool readOnly = false, invalid = false;
  keepNotesOriginal_ = false;
  HANDLE file = OpenForReading(full);
  if (file == INVALID_HANDLE_VALUE) {
    ShowReadError(full);
    // The records still shown must never be written over this file.
    readOnly = true;
  } else {
    enum class TStop { None, IoError, Invalid, Limit } stop = TStop::None;
    // The file's bytes become the block of its texts.
    std::string block;
    std::vector<size_t> ends;
    bool skipped = false;
    try {
      bool readFailed = false;
      block = ReadWhole(file, readFailed);
      records::TRecordReader reader(block, readFailed);
      ends.reserve(std::min<size_t>(block.size() / MinRecordBytes + 1, MaxNotesCount));
      size_t textsEnd = 0;
      bool ioError = false;
      while (!reader.AtEnd()) {
        const size_t start = textsEnd;
        if (!records::CompactNextRecord(reader, block.data(), textsEnd, ioError)) {
          stop = ioError ? TStop::IoError : TStop::Invalid;
          break;
        }
        if (ends.size() >= static_cast<size_t>(MaxNotesCount)) {
          textsEnd = start;
          stop = TStop::Limit;
          break;
        }
        ends.push_back(textsEnd);
      }
      skipped = reader.SkippedText() || reader.StoppedAtCtrlZ();
      block.resize(textsEnd);
    } catch (const std::bad_alloc &) {
      block = std::string();
      ends.clear();
      stop = TStop::IoError;
    }
    CloseHandle(file);
    const DWORD attributes = GetFileAttributesA(full.c_str());
    const bool markedReadOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    // Controls behind a message are refreshed first; otherwise the one refresh at the end does.
    store_.LoadNotes(std::move(block), ends, stop != TStop::None || markedReadOnly);
    switch (stop) {
      case TStop::IoError:
        ShowReadError(full);
        readOnly = invalid = true;
        break;
      case TStop::Invalid:
        ShowInvalidFileMessage();
        readOnly = invalid = true;
        break;
      case TStop::Limit:
        ::ShowLimitMessage();
        readOnly = true;
        break;
      case TStop::None:
        break;
    }
    keepNotesOriginal_ = skipped;
    if (markedReadOnly) {
      ShowReadOnlyFileMessage();
      readOnly = true;
    }
  }
  store_.SetReadOnly(readOnly);
  notesFilePath_ = full;
  if (!invalid) SetPropString(QLNotesSubkey, "NotesFilePath", full.c_str());
  host_.RefreshControls();
  host_.NotesFileLoaded(full, invalid);
  --saveLock_;
}

void TRecordsFiles::LoadTrashFile(const std::string &path) {
  ++saveLock_;
  const std::string full = FullPath(path);
  HANDLE file = OpenForReading(full);
  if (file == INVALID_HANDLE_VALUE) {
    ShowReadError(full);
    // An existing file that would not open still holds entries that a write would replace.
    keepTrashOriginal_ = Exists(full);
  } else {
    std::string block;
    std::vector<size_t> ends;
    bool early = false;
    try {
      bool readFailed = false;
      block = ReadWhole(file, readFailed);
      records::TRecordReader reader(block, readFailed);
      size_t textsEnd = 0;
      bool ioError = false;
      while (!reader.AtEnd()) {
        const size_t start = textsEnd;
        if (!records::CompactNextRecord(reader, block.data(), textsEnd, ioError)) {
          if (ioError) {
            ShowReadError(full);
            early = true;
          }
          break;
        }
        if (ends.size() >= static_cast<size_t>(MaxTrashCount)) {
          textsEnd = start;
          early = true;
          break;
        }
        // Blank entries are not kept.
        if (IsBlankText(std::string_view(block.data() + start, textsEnd - start)))
          textsEnd = start;
        else
          ends.push_back(textsEnd);
      }
      early = early || reader.SkippedText() || reader.StoppedAtCtrlZ() ||
              reader.UnfinishedRecord();
      block.resize(textsEnd);
    } catch (const std::bad_alloc &) {
      block = std::string();
      ends.clear();
      early = true;
    }
    CloseHandle(file);
    store_.LoadTrash(std::move(block), ends);
    keepTrashOriginal_ = early;
  }
  trashFilePath_ = full;
  --saveLock_;
}

int TRecordsFiles::WriteRecordsFile(const std::string &path, bool trash, bool &keepOriginal) {
  const std::string full = FullPath(path);
  const int count = trash ? store_.TrashCount() : store_.NotesCount();
  auto refused = [&](int done) {
    ShowSaveError(full);
    return count > 0 ? std::min(done, count - 1) : -1;
  };
  if (full.empty() || IsDevicePath(full) || !UsableRecordsPath(full)) return refused(0);
  // Replacing a read-only file fails on Windows; it must fail wherever the user may rename it.
  const DWORD attributes = GetFileAttributesA(full.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return refused(0);
  std::string fresh;
  HANDLE file = CreateFileBeside(full, fresh);
  if (file == INVALID_HANDLE_VALUE) return refused(0);

  int done = 0;
  bool ok = true;
  {
    TFileSink real(file);
    records::TByteSink *sink = sinkFactory_ ? sinkFactory_->Wrap(file, real) : &real;
    records::TRecordWriter writer(*sink, 1 << 20);
    std::vector<uint64_t> ends;
    ends.reserve(count);
    const int current = trash ? -1 : store_.CurrentNote();
    for (int i = 0; i < count && ok; ++i) {
      // Only the current record may live in the editor; the others are written from the store.
      if (trash)
        ok = records::WriteRecord(writer, store_.TrashText(i), i);
      else if (i == current)
        ok = records::WriteRecord(writer, store_.GetNoteText(i), i);
      else
        ok = records::WriteRecord(writer, store_.StoredNoteText(i), i);
      ends.push_back(writer.BytesQueued());
    }
    ok = ok && writer.Flush();
    while (done < static_cast<int>(ends.size()) && ends[done] <= writer.BytesWritten()) ++done;
  }
  ok = ok && FlushFileBuffers(file);
  CloseHandle(file);
  if (ok && keepOriginal && Exists(full)) {
    ok = KeepOriginal(full);
    if (ok) keepOriginal = false;
  }
  if (ok) ok = MoveFileExA(fresh.c_str(), full.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!ok) {
    DeleteFileA(fresh.c_str());
    return refused(done);
  }
  return count;
}

int TRecordsFiles::WriteNotesFile(const std::string &path) {
  // The trash file is never written with records: each save would destroy the other.
  if (!trashFilePath_.empty() && SameFilePath(path, trashFilePath_)) {
    ShowSaveError(FullPath(path));
    return store_.NotesCount() - 1;
  }
  bool other = false;
  bool &keep = SameFilePath(path, notesFilePath_) ? keepNotesOriginal_ : other;
  return WriteRecordsFile(path, false, keep);
}

int TRecordsFiles::WriteTrashFile(const std::string &path) {
  bool other = false;
  bool &keep = SameFilePath(path, trashFilePath_) ? keepTrashOriginal_ : other;
  return WriteRecordsFile(path, true, keep);
}

void TRecordsFiles::TakeSavedAs(const std::string &full) {
  notesFilePath_ = full;
  // Written whole from memory: nothing of this file is left unread.
  keepNotesOriginal_ = false;
  store_.SetReadOnly(false);
  store_.ClearModified(ModifiedNotes);
  SetPropString(QLNotesSubkey, "NotesFilePath", full.c_str());
}

void TRecordsFiles::SaveModified() {
  ++saveLock_;
  if (store_.ModifiedFlags() & ModifiedNotes) {
    if (store_.ReadOnly())
      store_.ClearModified(ModifiedNotes);
    else if (WriteNotesFile(notesFilePath_) == store_.NotesCount())
      store_.ClearModified(ModifiedNotes);
  }
  if (store_.ModifiedFlags() & ModifiedTrash) {
    if (WriteTrashFile(trashFilePath_) == store_.TrashCount()) store_.ClearModified(ModifiedTrash);
  }
  ArmSaveTimer();
  --saveLock_;
}

void TRecordsFiles::SaveNow() {
  if (saveLock_ >= 1) return;
  ThreadTimers::Stop(saveTimer_);
  SaveModified();
}

void TRecordsFiles::ArmSaveTimer() {
  ThreadTimers::Stop(saveTimer_);
  if (store_.ModifiedFlags() != 0)
    ThreadTimers::Start(saveTimer_, SaveDelayMs, &TRecordsFiles::SaveTimerFired, this);
}

void TRecordsFiles::SaveTimerFired(void *context) {
  static_cast<TRecordsFiles *>(context)->SaveNow();
}
