// Loading and saving records files in the Wine prefix, with the real message boxes answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/files.h"
#include "notes/RecordsFile.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"
#include "tests/unit/records/RecordsParse.h"

using namespace testsupport;

namespace {

// Each constant is only the opening of a message box text; the tests match it with StartsWith so
// the rest of the message, such as a path, may vary.
constexpr char ReadErrorStart[] = "Can not read information from file.";
constexpr char SaveErrorStart[] = "Can not save information in file.";
constexpr char LimitStart[] = "Dear user,\nyou reached the per-file-limit of records...";
constexpr char InvalidStart[] = "Specified file is not valid text records' file.";
constexpr char ReadOnlyStart[] = "Specified records file is \"Read only\".";
constexpr char TrashWarningStart[] = "This is the file where trashed records are storing.";

// rfind with a start position of 0 can only match at the very beginning, so the result is 0
// exactly when text begins with prefix; an empty prefix always matches.
bool StartsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Reads the whole file in binary mode so CR LF pairs reach the comparisons unchanged; a file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Truncates and writes in binary mode, so the bytes on disk are exactly the given string with no
// CR added before LF.
void WriteAll(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Lists the entries of a folder sorted by name, without "." and "..", or an empty list if the
// folder cannot be searched; the tests use it to prove that no extra file is left beside a saved
// one.
std::vector<std::string> FolderNames(const std::string &folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Stands in for the notes window: it holds the editor's text and modified flag, counts control
// refreshes, and records each NotesFileLoaded call so a test can check the path and the invalid
// flag.
class WindowlessHost : public TRecordsFileHost {
 public:
  std::string editorText;
  bool editorModified = false;
  int refreshControls = 0, loaded = 0;
  bool lastInvalid = false;
  std::string lastLoaded;
  // When set, runs inside NotesFileLoaded, which lets a test act while a load is still in
  // progress.
  std::function<void()> duringLoad;

  void Type(const std::string &text) {
    editorText = text;
    editorModified = true;
  }
  std::string GetEditorText() override { return editorText; }
  // Clears the modified flag the way setting an edit control's text does, so only text passed to
  // Type counts as an edit.
  void SetEditorText(std::string_view text) override {
    editorText = text;
    editorModified = false;
  }
  bool GetEditorModified() override { return editorModified; }
  void SetEditorModified(bool modified) override { editorModified = modified; }
  void RefreshControls() override { ++refreshControls; }
  void RefreshRecordButtons() override {}
  void AutoPasteOff() override {}
  void ShowInFront() override {}
  // Keeps the last loaded path and invalid flag for the asserts, then runs duringLoad if a test
  // set one.
  void NotesFileLoaded(const std::string &path, bool invalid) override {
    ++loaded;
    lastLoaded = path;
    lastInvalid = invalid;
    if (duringLoad) duringLoad();
  }
};

// Passes the bytes on until `room` is used up, then refuses, as a full disk would.
class RefusingSinkFactory : public TSaveSinkFactory {
 public:
  // room is the number of bytes the sink lets through on each save; zero refuses the first byte.
  explicit RefusingSinkFactory(size_t room) : room_(room) {}
  // Ignores the file handle and reuses the single sink object, resetting its room each time, so
  // every save gets the full budget again.
  records::TByteSink *Wrap(HANDLE, records::TByteSink &real) override {
    sink_.real = &real;
    sink_.room = room_;
    return &sink_;
  }

 private:
  struct Sink : records::TByteSink {
    records::TByteSink *real = nullptr;
    size_t room = 0;
    // Passes on at most the remaining room and reports success only if the whole block went
    // through; with room 100000 and a 150000-byte block it writes 100000, leaves 0 and returns
    // false, and every later non-empty block writes nothing and returns false.
    bool Write(const char *data, size_t size) override {
      size_t now = std::min(size, room);
      if (now && !real->Write(data, now)) return false;
      room -= now;
      return now == size;
    }
  } sink_;
  size_t room_;
};

// Builds the bytes of a records file holding the given record texts, through the test helper's
// writer.
std::string Records(std::initializer_list<std::string> texts) {
  return recordstest::Write(std::vector<std::string>(texts));
}

// Release event of the holder that is running now; one global handle means at most one holder at a
// time, between HoldFileElsewhere and LetGo.
HANDLE heldRelease = nullptr;

// Starts RecordsFileHolder.exe on the file; returns its process once it holds the file.
HANDLE HoldFileElsewhere(const std::string &path) {
  // The process id in the name keeps test runs from sharing events; both events are manual-reset
  // and start unset.
  const std::string event = "ql-records-held-" + std::to_string(GetCurrentProcessId());
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (event + "-release").c_str());
  // The holder gets the file path and the event name; it opens the two events by name and appends
  // "-release" itself.
  std::string command = "\"" + TestExecutablesDir() + "\\RecordsFileHolder.exe\" \"" + path +
                        "\" " + event;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return INVALID_HANDLE_VALUE;
  CloseHandle(process.hThread);
  HANDLE both[] = {held, process.hProcess};
  // Waits for either the holder's "held" signal or its exit; WAIT_OBJECT_0 means the file is held,
  // while WAIT_OBJECT_0 + 1 means the holder quit early and a timeout means it never answered.
  const DWORD which = WaitForMultipleObjects(2, both, FALSE, 20000);
  CloseHandle(held);
  // The release event stays open in the holder; this handle keeps the name alive until LetGo.
  heldRelease = release;
  if (which != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return INVALID_HANDLE_VALUE;
  }
  return process.hProcess;
}

// Signals the release event and waits up to 20 seconds for the holder to exit, so the file is
// closed before the test reads it back.
void LetGo(HANDLE holder) {
  SetEvent(heldRelease);
  WaitForSingleObject(holder, 20000);
  CloseHandle(holder);
  CloseHandle(heldRelease);
  heldRelease = nullptr;
}

// Every test gets a clean registry and a new temporary folder; the records library lives under it
// and is removed with it in TearDown.
class RecordsFileTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    folder = MakeTempDir("records");
    ASSERT_FALSE(folder.empty());
    files.SetUpFolders(folder + "\\ClipsLib");
    lib = files.NotesFolder();
  }
  void TearDown() override {
    RemoveTree(folder);
    CleanRegistryTest::TearDown();
  }
  std::string Path(const std::string &name) { return lib + "\\" + name; }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < files.Store().NotesCount(); ++i) texts.push_back(files.Store().GetNoteText(i));
    return texts;
  }

  std::string folder, lib;
  WindowlessHost host;
  // Members are initialised in declaration order, so host must stay declared before files, which
  // is built with a reference to it.
  TRecordsFiles files{host};
};

// MakeNotesPath joins a bare name to the notes folder but leaves both a full path and a
// drive-relative "C:x" as given.
TEST_F(RecordsFileTest, FoldersAndHotFiles) {
  EXPECT_TRUE(DirectoryExists(lib.c_str()));
  EXPECT_EQ(files.NotesFolderSlash(), lib + "\\");
  ASSERT_EQ(files.HotFiles().size(), 3u);
  EXPECT_EQ(files.HotFiles()[0], lib + "\\Quick notes.QuillClipsLib");
  EXPECT_EQ(files.HotFiles()[1], lib + "\\Common phrases.QuillClipsLib");
  EXPECT_EQ(files.HotFiles()[2], lib + "\\Templates.QuillClipsLib");
  EXPECT_EQ(files.MakeNotesPath("x.QuillClipsLib"), lib + "\\x.QuillClipsLib");
  EXPECT_EQ(files.MakeNotesPath("C:\\a\\x"), "C:\\a\\x");
  EXPECT_EQ(files.MakeNotesPath("C:x"), "C:x");
  // Beside the running program.
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string programFolder = module;
  // Cuts the module path at its last backslash to get the folder the running program sits in.
  programFolder.resize(programFolder.rfind('\\'));
  EXPECT_EQ(DefaultNotesFolder(), programFolder + "\\ClipsLib");
}

// Three records, one empty; the editor shows the first, nothing is marked modified, the save lock
// is back at 0, the path is stored in the settings, and no message box appears.
TEST_F(RecordsFileTest, AValidFileLoadsEditableWithoutAMessage) {
  const std::string path = Path("n.QuillClipsLib");
  WriteAll(path, Records({"abc\r\n", "", "\r\n"}));
  MessageBoxWatcher boxes(GetCurrentProcessId());
  files.LoadNotesFile(path);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"abc\r\n", "", "\r\n"}));
  EXPECT_FALSE(files.Store().ReadOnly());
  EXPECT_EQ(files.NotesFilePath(), path);
  EXPECT_EQ(host.lastLoaded, path);
  EXPECT_FALSE(host.lastInvalid);
  EXPECT_EQ(GetPropString(QLNotesSubkey, "NotesFilePath", ""), path);
  EXPECT_EQ(host.editorText, "abc\r\n");
  EXPECT_EQ(files.Store().ModifiedFlags(), 0);
  EXPECT_EQ(files.SaveLock(), 0);
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RecordsFileTest, AnEmptyFileIsOneEmptyEditableRecord) {
  const std::string path = Path("empty.QuillClipsLib");
  WriteAll(path, "");
  files.LoadNotesFile(path);
  EXPECT_EQ(Texts(), std::vector<std::string>{""});
  EXPECT_FALSE(files.Store().ReadOnly());
}

struct BadFileCase {
  const char *name;
  std::string bytes;
  std::vector<std::string> records;
  const char *message;
};

// Each case loads a damaged file; the test expects one information box, the records read before
// the damage, a read-only store, and the invalid flag passed to the host.
TEST_F(RecordsFileTest, BadFilesOpenReadOnlyWithTheirMessageAndStayUntouched) {
  const std::string full = Records({"a\r\n", "b\r\n", "c\r\n"});
  // The truncated case drops the last 8 bytes of a three-record file, and the test expects only
  // the first two records to survive.
  const BadFileCase cases[] = {
      {"LF-only", "#0 begin\n  abc\n#0 end\n", {""}, InvalidStart},
      {"ends inside the third record", full.substr(0, full.size() - 8), {"a\r\n", "b\r\n"},
       InvalidStart},
      {"empty line after the last", full + "\r\n", {"a\r\n", "b\r\n", "c\r\n"}, InvalidStart},
      {"Ctrl+Z in a record", Records({"a\r\n", "x\x1Ay\r\n"}), {"a\r\n"}, InvalidStart},
  };
  for (const BadFileCase &c : cases) {
    const std::string path = Path(std::string(c.name) + ".QuillClipsLib");
    WriteAll(path, c.bytes);
    MessageBoxWatcher boxes(GetCurrentProcessId());
    files.LoadNotesFile(path);
    ASSERT_TRUE(boxes.WaitForCount(1, 5000)) << c.name;
    const SeenMessageBox box = boxes.Seen().back();
    EXPECT_TRUE(StartsWith(box.text, c.message)) << c.name << ": " << box.text;
    EXPECT_TRUE(box.information) << c.name;
    EXPECT_EQ(boxes.Count(), 1u) << c.name;
    EXPECT_EQ(Texts(), c.records) << c.name;
    EXPECT_TRUE(files.Store().ReadOnly()) << c.name;
    EXPECT_TRUE(host.lastInvalid) << c.name;
    // Edits are refused, and a save writes nothing.
    files.Store().SetNoteText(0, "changed");
    files.Store().SetModified(ModifiedNotes);
    files.SaveNow();
    EXPECT_EQ(files.Store().ModifiedFlags() & ModifiedNotes, 0) << c.name;
    EXPECT_EQ(ReadAll(path), c.bytes) << c.name;
  }
}

// One file has exactly MaxNotesCount records, the other one more; the first loads editable with no
// message, the second shows one warning, keeps the first MaxNotesCount records and opens read-only
// without being called invalid.
TEST_F(RecordsFileTest, TenThousandRecordsLoadAndOneMoreIsTheLimit) {
  std::vector<std::string> texts(MaxNotesCount + 1);
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = "r" + std::to_string(i) + "\r\n";
  const std::string over = recordstest::Write(texts);
  texts.pop_back();
  const std::string exact = recordstest::Write(texts);
  const std::string overPath = Path("over.QuillClipsLib"), exactPath = Path("exact.QuillClipsLib");
  WriteAll(overPath, over);
  WriteAll(exactPath, exact);

  MessageBoxWatcher boxes(GetCurrentProcessId());
  files.LoadNotesFile(exactPath);
  EXPECT_EQ(files.Store().NotesCount(), MaxNotesCount);
  EXPECT_FALSE(files.Store().ReadOnly());
  EXPECT_EQ(boxes.Count(), 0u);

  files.LoadNotesFile(overPath);
  ASSERT_TRUE(boxes.WaitForCount(1, 5000));
  EXPECT_TRUE(StartsWith(boxes.Seen().back().text, LimitStart)) << boxes.Seen().back().text;
  EXPECT_TRUE(boxes.Seen().back().warning);
  EXPECT_EQ(files.Store().NotesCount(), MaxNotesCount);
  EXPECT_EQ(files.Store().GetNoteText(MaxNotesCount - 1), texts.back());
  EXPECT_TRUE(files.Store().ReadOnly());
  EXPECT_FALSE(host.lastInvalid);
  // Saving the read-only store must leave the oversized file as it was; the pause gives any second
  // message box time to appear before the count is checked.
  files.SaveModified();
  EXPECT_EQ(ReadAll(overPath), over);
  Sleep(300);
  EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(RecordsFileTest, AReadOnlyFileSaysSoAndIsReadOnly) {
  const std::string path = Path("ro.QuillClipsLib");
  WriteAll(path, Records({"a\r\n"}));
  // The read-only attribute alone has to make the store read-only, with one information box; the
  // attribute is cleared at the end so the folder can be removed.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  MessageBoxWatcher boxes(GetCurrentProcessId());
  files.LoadNotesFile(path);
  ASSERT_TRUE(boxes.WaitForCount(1, 5000));
  EXPECT_TRUE(StartsWith(boxes.Seen().back().text, ReadOnlyStart)) << boxes.Seen().back().text;
  EXPECT_TRUE(boxes.Seen().back().information);
  EXPECT_TRUE(files.Store().ReadOnly());
  EXPECT_FALSE(host.lastInvalid);
  EXPECT_EQ(Texts(), std::vector<std::string>{"a\r\n"});
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Names that are no regular file, or a file too large to hold: a read error, the records on
// view stay (read-only), and nothing is read or waited on.
TEST_F(RecordsFileTest, NoRegularFileIsAReadErrorAndChangesNothing) {
  const std::string good = Path("good.QuillClipsLib");
  WriteAll(good, Records({"kept\r\n"}));
  files.LoadNotesFile(good);

  const std::string big = Path("big.QuillClipsLib");
  {
    // Moving the file pointer past MaxFileSize and setting the end gives a file one byte too large
    // without writing its contents.
    HANDLE file = CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = TRecordsFiles::MaxFileSize + 1;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
  }
  const std::string pipeName = "\\\\.\\pipe\\ql-records-" + std::to_string(GetCurrentProcessId());
  // A nonblocking pipe server nobody connects to; if the loader opened it as a file, the later
  // ConnectNamedPipe check would see a client.
  HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 64, 64, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

  // The folder itself, a missing file, the oversized file, the pipe, the NUL device and a CON name
  // inside the folder; each must give a read warning within 5 seconds while the records already on
  // view stay, read-only.
  const std::string names[] = {lib, Path("missing.QuillClipsLib"), big, pipeName, "NUL",
                               lib + "\\CON"};
  for (const std::string &name : names) {
    MessageBoxWatcher boxes(GetCurrentProcessId());
    const DWORD start = GetTickCount();
    files.LoadNotesFile(name);
    ASSERT_TRUE(boxes.WaitForCount(1, 5000)) << name;
    EXPECT_LT(GetTickCount() - start, 5000u) << name;
    EXPECT_TRUE(StartsWith(boxes.Seen().back().text, ReadErrorStart)) << name;
    EXPECT_TRUE(boxes.Seen().back().warning) << name;
    EXPECT_EQ(Texts(), std::vector<std::string>{"kept\r\n"}) << name;
    EXPECT_TRUE(files.Store().ReadOnly()) << name;
    EXPECT_EQ(boxes.Count(), 1u) << name;
  }
  // Nobody connected to the pipe.
  EXPECT_FALSE(ConnectNamedPipe(pipe, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING));
  CloseHandle(pipe);
  EXPECT_EQ(ReadAll(good), Records({"kept\r\n"}));
}

TEST_F(RecordsFileTest, AnUntouchedFileIsWrittenBackByteForByte) {
  // Every byte value from 1 to 255 except CR, LF and Ctrl+Z, 252 bytes in all, put in one record
  // to check that loading and saving keep them unchanged.
  std::string all;
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n' && c != 0x1A) all += static_cast<char>(c);
  const std::string bytes = Records({all + "\r\n", "second\r\n", "\r\n", ""});
  const std::string path = Path("bytes.QuillClipsLib");
  WriteAll(path, bytes);
  files.LoadNotesFile(path);
  // Record 0 is selected and the editor is not marked modified, so switching records must not copy
  // this text into record 0.
  host.editorText = "what an editor may make of the bytes";  // not modified: not read
  files.Store().SelectNote(1, true, false);
  host.Type("second, edited\r\n");
  files.Store().SetModified(ModifiedNotes);
  files.Store().SelectNote(0, true, false);
  // The return value is the number of records written: all 4, with only record 1 changed and no
  // temporary file left in the folder.
  EXPECT_EQ(files.WriteNotesFile(path), 4);
  EXPECT_EQ(ReadAll(path), Records({all + "\r\n", "second, edited\r\n", "\r\n", ""}));
  EXPECT_EQ(FolderNames(lib), std::vector<std::string>{"bytes.QuillClipsLib"});
}

// A write that fails part-way, and one whose target another process holds open: the old file stays
// byte for byte, no file is left beside it, the error names the path, and the retry writes it.
TEST_F(RecordsFileTest, AFailedSaveKeepsTheOldFileAndTheRetryWritesIt) {
  const std::string path = Path("safe.QuillClipsLib");
  std::vector<std::string> texts;
  // The new first record inserted below marks the notes modified, so each blocked save has
  // something to write.
  for (int i = 0; i < 3000; ++i) texts.push_back("record " + std::to_string(i) + "\r\n");
  const std::string old = recordstest::Write(texts);
  WriteAll(path, old);
  files.LoadNotesFile(path);
  files.Store().InsertNote(0, "new first\r\n");
  texts.insert(texts.begin(), "new first\r\n");
  ASSERT_EQ(files.Store().ModifiedFlags(), ModifiedNotes);

  struct Blocker {
    const char *name;
    std::function<HANDLE()> start;
  } const blockers[] = {
      {"refusing writer", [&] {
         // static keeps the factory alive after the lambda returns, since the store keeps using it
         // until the pointer is reset after the loop.
         static RefusingSinkFactory factory(100000);
         files.SetSaveSinkFactory(&factory);
         return INVALID_HANDLE_VALUE;
       }},
      {"target held open by another process", [&] {
         files.SetSaveSinkFactory(nullptr);
         return HoldFileElsewhere(path);
       }},
  };
  for (const Blocker &b : blockers) {
    HANDLE held = b.start();
    // Only the holder case must have started a process; the refusing writer returns
    // INVALID_HANDLE_VALUE on purpose.
    if (std::string(b.name) != "refusing writer") {
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    MessageBoxWatcher boxes(GetCurrentProcessId());
    files.SaveNow();
    ASSERT_TRUE(boxes.WaitForCount(1, 5000)) << b.name;
    // The whole warning text is compared: the save error, the advice about disk space and
    // read-only files, then the target path.
    EXPECT_EQ(boxes.Seen().back().text, std::string(SaveErrorStart) +
                                     "\nBe sure that there is enough free disk space and disk "
                                     "(file) is not \"read only\".\n\nFile path:\n" + path)
        << b.name;
    EXPECT_TRUE(boxes.Seen().back().warning) << b.name;
    if (held != INVALID_HANDLE_VALUE) LetGo(held);
    EXPECT_EQ(ReadAll(path), old) << b.name;
    EXPECT_EQ(FolderNames(lib), std::vector<std::string>{"safe.QuillClipsLib"}) << b.name;
    // After a failed save the notes stay marked modified and the save timer stays armed, which is
    // what lets the final SaveNow below succeed.
    EXPECT_EQ(files.Store().ModifiedFlags(), ModifiedNotes) << b.name;
    EXPECT_TRUE(files.SaveTimerArmed()) << b.name;
  }
  files.SetSaveSinkFactory(nullptr);
  MessageBoxWatcher boxes(GetCurrentProcessId());
  files.SaveNow();
  EXPECT_EQ(ReadAll(path), recordstest::Write(texts));
  EXPECT_EQ(files.Store().ModifiedFlags(), 0);
  EXPECT_FALSE(files.SaveTimerArmed());
  EXPECT_EQ(FolderNames(lib), std::vector<std::string>{"safe.QuillClipsLib"});
  Sleep(200);
  EXPECT_EQ(boxes.Count(), 0u);
}

// The empty file loads as one empty record, so with five inserted there are six to write.
TEST_F(RecordsFileTest, WriteCountsOnlyWhatReachedTheFile) {
  const std::string path = Path("count.QuillClipsLib");
  WriteAll(path, "");
  files.LoadNotesFile(path);
  for (int i = 0; i < 5; ++i) files.Store().InsertNote(0, "x\r\n");
  RefusingSinkFactory factory(0);
  files.SetSaveSinkFactory(&factory);
  MessageBoxWatcher boxes(GetCurrentProcessId());
  // A sink with no room writes no record, and the original empty file must keep its content.
  EXPECT_EQ(files.WriteNotesFile(path), 0);
  RefusingSinkFactory later(20);
  files.SetSaveSinkFactory(&later);
  // With 20 bytes of room fewer than all six records get written, and the new file must not exist
  // afterwards; each of the two failures shows its own box.
  EXPECT_LT(files.WriteNotesFile(Path("other.QuillClipsLib")), 6);
  EXPECT_TRUE(boxes.WaitForCount(2, 5000));
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_EQ(GetFileAttributesA(Path("other.QuillClipsLib").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A trash file that was not read to its end, or whose reading skipped text, is kept aside
// under a new name before the first write replaces it; loading stays silent.
TEST_F(RecordsFileTest, AnUnreadTrashTailIsKeptAsideBeforeTheFirstWrite) {
  std::vector<std::string> many;
  // MaxTrashCount + 3 entries, more than a trash file is read up to, so the load stops before the
  // end.
  for (int i = 0; i < MaxTrashCount + 3; ++i) many.push_back("t" + std::to_string(i) + "\r\n");
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"bad entry", Records({"a\r\n"}) + "#1 begin\r\n  b\r\n"},
      {"over 1024 entries", recordstest::Write(many)},
      {"text between entries", Records({"a\r\n"}) + "stray text\r\n" + Records({"b\r\n"})},
      {"Ctrl+Z before more entries", Records({"a\r\n"}) + "\x1A" + Records({"b\r\n"})},
  };
  for (const auto &c : cases) {
    const std::string path = Path("Trash.QuillClipsLib");
    DeleteFileA(path.c_str());
    // The "(original 1)" name is taken by an unrelated file before each load, so the kept copy has
    // to go to "(original 2)" and leave that file alone.
    DeleteFileA(Path("Trash (original 1).QuillClipsLib").c_str());
    DeleteFileA(Path("Trash (original 2).QuillClipsLib").c_str());
    WriteAll(Path("Trash (original 1).QuillClipsLib"), "someone else's");
    WriteAll(path, c.bytes);
    MessageBoxWatcher boxes(GetCurrentProcessId());
    files.LoadTrashFile(path);
    EXPECT_GE(files.Store().TrashCount(), 1) << c.name;
    files.Store().AddToTrash("new\r\n");
    files.SaveNow();
    EXPECT_EQ(ReadAll(Path("Trash (original 2).QuillClipsLib")), c.bytes) << c.name;
    EXPECT_EQ(ReadAll(Path("Trash (original 1).QuillClipsLib")), "someone else's") << c.name;
    EXPECT_EQ(files.Store().ModifiedFlags(), 0) << c.name;
    const std::string written = ReadAll(path);
    EXPECT_NE(written.find("new\r\n"), std::string::npos) << c.name;
    // Only the first write keeps it.
    files.Store().AddToTrash("newer\r\n");
    files.SaveNow();
    // The trash file and the two "(original …)" files; a second save must not keep another copy.
    EXPECT_EQ(FolderNames(lib).size(), 3u) << c.name;
    Sleep(200);
    EXPECT_EQ(boxes.Count(), 0u) << c.name;
  }
}

// The entry of two spaces is not counted as a trash record and is dropped when the file is
// written; the file was read to its end, so no copy is kept.
TEST_F(RecordsFileTest, ATrashFileReadToItsEndIsNotKept) {
  const std::string path = Path("Trash.QuillClipsLib");
  WriteAll(path, Records({"a\r\n", "  \r\n", "b\r\n"}));
  files.LoadTrashFile(path);
  EXPECT_EQ(files.Store().TrashCount(), 2);
  files.Store().AddToTrash("c\r\n");
  files.SaveNow();
  EXPECT_EQ(ReadAll(path), Records({"a\r\n", "b\r\n", "c\r\n"}));
  EXPECT_EQ(FolderNames(lib), std::vector<std::string>{"Trash.QuillClipsLib"});
}

TEST_F(RecordsFileTest, SkippedTextInANotesFileIsKeptAsideBeforeTheFirstWrite) {
  const std::string path = Path("bom.QuillClipsLib");
  // A UTF-8 byte order mark before the first record; the test expects that record to be lost on
  // loading, the file to stay editable, and the original bytes to be kept aside on the first save.
  const std::string bytes = "\xEF\xBB\xBF" + Records({"zero\r\n", "one\r\n"});
  WriteAll(path, bytes);
  MessageBoxWatcher boxes(GetCurrentProcessId());
  files.LoadNotesFile(path);
  EXPECT_EQ(Texts(), std::vector<std::string>{"one\r\n"});
  EXPECT_FALSE(files.Store().ReadOnly());
  host.Type("one, edited\r\n");
  files.Store().SetModified(ModifiedNotes);
  files.SaveNow();
  EXPECT_EQ(ReadAll(Path("bom (original 1).QuillClipsLib")), bytes);
  EXPECT_EQ(ReadAll(path), Records({"one, edited\r\n"}));
  Sleep(200);
  EXPECT_EQ(boxes.Count(), 0u);
}

// The boolean tells whether the window is shown at start; the last argument is the trash path that
// notes must never share.
TEST_F(RecordsFileTest, StartPathsFallBack) {
  MessageBoxWatcher boxes(GetCurrentProcessId());
  const std::string defNotes = Path("Quick notes.QuillClipsLib");
  const std::string defTrash = Path("Trash.QuillClipsLib");
  const std::string other = Path("Other.QuillClipsLib");

  // A missing file is used only when the window shows at start (and is then created); the
  // default file that takes its place is created too.
  EXPECT_EQ(files.ChooseNotesPath("Other.QuillClipsLib", false, defTrash), defNotes);
  EXPECT_EQ(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA(defNotes.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(files.ChooseNotesPath("Other.QuillClipsLib", true, defTrash), other);
  EXPECT_NE(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(files.ChooseNotesPath(other, false, defTrash), other);
  // A read-only file falls back to the default.
  SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(files.ChooseNotesPath(other, true, defTrash), defNotes);
  SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(boxes.Count(), 0u);

  // Notes and trash in one file: the default notes file, with the trash warning.
  EXPECT_EQ(files.ChooseNotesPath("TRASH.QuillClipsLib", true, defTrash), defNotes);
  ASSERT_TRUE(boxes.WaitForCount(1, 5000));
  EXPECT_TRUE(StartsWith(boxes.Seen().back().text, TrashWarningStart)) << boxes.Seen().back().text;
  EXPECT_TRUE(boxes.Seen().back().warning);

  EXPECT_EQ(files.ChooseTrashPath("Trash.QuillClipsLib"), defTrash);
  // A hot notes file name, in any letter case, is not accepted as the trash file.
  EXPECT_EQ(files.ChooseTrashPath("quick NOTES.QuillClipsLib"), defTrash);
  EXPECT_EQ(files.ChooseTrashPath(other), other);
  EXPECT_EQ(files.ChooseTrashPath(lib), defTrash);  // a folder cannot be opened
  EXPECT_EQ(boxes.Count(), 1u);
}

// Both settings name the same file; PrepareStart keeps the store read-only until the files are
// loaded, gives the file to the trash and sends notes to the default file with one warning.
TEST_F(RecordsFileTest, PrepareStartReadsTheSettings) {
  MessageBoxWatcher boxes(GetCurrentProcessId());
  SetPropString(QLNotesSubkey, "NotesFilePath", "Mine.QuillClipsLib");
  SetPropString(QLNotesSubkey, "TrashFilePath", "Mine.QuillClipsLib");
  files.PrepareStart(true);
  EXPECT_TRUE(files.Store().ReadOnly());
  EXPECT_EQ(files.StartTrashPath(), Path("Mine.QuillClipsLib"));
  EXPECT_EQ(files.StartNotesPath(), Path("Quick notes.QuillClipsLib"));
  EXPECT_TRUE(boxes.WaitForCount(1, 5000));
  files.LoadNotesFile(files.StartNotesPath());
  files.LoadTrashFile(files.StartTrashPath());
  EXPECT_FALSE(files.Store().ReadOnly());
  EXPECT_EQ(files.TrashFilePath(), Path("Mine.QuillClipsLib"));
  // Records are never written over the trash file.
  EXPECT_LT(files.WriteNotesFile(files.TrashFilePath()), files.Store().NotesCount());
}

// duringLoad runs SaveNow inside the load, where the save lock is 1; the pending edit must not be
// written over the first file.
TEST_F(RecordsFileTest, SaveNowWaitsWhileALoadHoldsTheLock) {
  const std::string path = Path("n.QuillClipsLib");
  WriteAll(path, Records({"a\r\n"}));
  files.LoadNotesFile(path);
  host.Type("edited\r\n");
  files.Store().SetModified(ModifiedNotes);
  int lockSeen = 0;
  host.duringLoad = [&] {
    lockSeen = files.SaveLock();
    files.SaveNow();
  };
  const std::string other = Path("m.QuillClipsLib");
  WriteAll(other, Records({"b\r\n"}));
  // The caller saves first in real use; here the pending write must not run inside the load.
  files.LoadNotesFile(other);
  EXPECT_EQ(lockSeen, 1);
  EXPECT_EQ(ReadAll(path), Records({"a\r\n"}));
}

// A second change 6 seconds in postpones the save; 9 seconds after it nothing is written yet, then
// within 6 more seconds the latest text is, at least SaveDelayMs - 100 ms after the postponing
// change, and the timer is disarmed.
TEST_F(RecordsFileTest, TheTimerSavesOnce12SecondsAfterTheLastChange) {
  const std::string path = Path("timed.QuillClipsLib");
  WriteAll(path, Records({"a\r\n"}));
  files.LoadNotesFile(path);
  const DWORD start = GetTickCount();
  host.Type("b\r\n");
  files.Store().SetModified(ModifiedNotes);
  // The condition never holds, so this waits out the whole timeout.
  WaitUntil([] { return false; }, 6000);
  host.Type("c\r\n");
  files.Store().SetModified(ModifiedNotes);  // postpones
  const DWORD postponed = GetTickCount();
  WaitUntil([] { return false; }, 9000);
  EXPECT_EQ(ReadAll(path), Records({"a\r\n"})) << "written " << GetTickCount() - start << " ms in";
  ASSERT_TRUE(WaitUntil([&] { return ReadAll(path) != Records({"a\r\n"}); }, 6000));
  const DWORD after = GetTickCount() - postponed;
  EXPECT_GE(after, SaveDelayMs - 100);
  EXPECT_EQ(ReadAll(path), Records({"c\r\n"}));
  EXPECT_FALSE(files.SaveTimerArmed());
}

}  // namespace
