// The notes browser's files in the test process: opening by name and from the dialogs, refusing
// the trash file and bad names, keeping unsaved records, "Save as...", the recent files and the
// "Open" submenu.
#include <gtest/gtest.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/routines_screen.h"
#include "notes/RecordsFile.h"
#include "notes/WhereIsYourSmileRes.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/ProgramRunner.h"
#include "tests/unit/noteswindow/NotesWindowFixture.h"

using namespace testsupport;

namespace {

// The tests compare only the start of a box's text, so anything after these sentences does not
// affect them.
constexpr char TrashWarningStart[] = "This is the file where trashed records are storing.";
constexpr char SaveErrorStart[] = "Can not save information in file.";

// rfind starting at position 0 can only match at the beginning. So "Can not save information in
// file. X" starts with SaveErrorStart, but the same text with any character before it does not.
bool StartsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Any result other than INVALID_FILE_ATTRIBUTES counts as present, and that includes folders.
bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder holds an entry of this name (a device name answers GetFileAttributes anywhere).
bool Listed(const std::string &path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  // Takes the last path piece after the final backslash. With no backslash, find_last_of gives
  // npos and npos + 1 wraps to 0, so the whole path is the name. The entry found must carry this
  // name, compared without case, to count as listed.
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  return lstrcmpiA(data.cFileName, name.c_str()) == 0;
}

std::string Lower(std::string s) {
  // Only the ASCII capitals change, each by 32 (for example 'Q', 81, becomes 'q', 113). Every
  // other byte stays as it is.
  for (char &c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// The captions and check marks of a menu's items ("-" for a separator, "*" before a checked one).
std::vector<std::string> MenuTexts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // The buffer is reset for each item, so an item whose text is not read gives an empty caption.
    char text[512] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    // cch tells GetMenuItemInfoA how many characters the buffer can take.
    info.cch = sizeof text;
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    // A separator has no caption, so it becomes "-" before its check state is looked at.
    if (info.fType & MFT_SEPARATOR)
      out.push_back("-");
    else
      out.push_back(std::string(info.fState & MFS_CHECKED ? "*" : "") + text);
  }
  return out;
}

class NotesFilesTest : public NotesWindowTest {
 protected:
  // Bare names given to OpenNotesFile are expected here, and so are the hot files.
  std::string Lib(const std::string &name) const { return folder + "\\ClipsLib\\" + name; }
  // Runs the File menu's click handler first, as opening the menu would, then reads the first
  // submenu of the menu bar's first menu. The tests read the Open submenu right after this, so
  // they see whatever that handler left in it.
  HMENU OpenMenu() {
    w->MIClicked_File();
    return GetSubMenu(GetSubMenu(w->MainMenu, 0), 0);
  }
};

}  // namespace

TEST_F(NotesFilesTest, OpeningByNameCreatesMissingFilesAndRefusesTheTrashAndBadNames) {
  Create();
  // The trash file exists once it has been written.
  const std::string trash = w->TrashFilePath();
  // Gives the trash file one record, so it exists on disk for every case and its bytes can be
  // compared at the end.
  WriteFileBytes(trash, RecordsOf({"trashed"}));
  const std::string trashBytes = ReadFileBytes(trash);
  char shortName[MAX_PATH] = "";
  // The short name is another spelling of the trash path. The buffer starts empty, so if no short
  // name is written the case's path stays empty and the case is skipped below.
  GetShortPathNameA(trash.c_str(), shortName, MAX_PATH);
  CreateDirectoryA((folder + "\\ClipsLib\\sub").c_str(), nullptr);
  // With ClipsLib\sub as the current folder, "..\sub\..\Trash.QuillClipsLib" resolves to
  // ClipsLib\Trash.QuillClipsLib: ".." leaves sub, "sub" enters it again and ".." leaves it once
  // more. The "Bare" and "Plain" cases still expect ClipsLib rather than this folder, so bare
  // names must not follow the current folder.
  SetCurrentDirectoryA((folder + "\\ClipsLib\\sub").c_str());

  // One attempt per row. The path and whether to add the extension go to OpenNotesFile; opened is
  // the expected result, and warning says whether a trash warning box must appear.
  struct Case {
    const char *name;
    std::string path;
    bool addExtension;
    bool opened;
    std::string expectedFile;  // the file opened (and created when it was missing)
    bool warning;
  };
  // The folder, a backslash and 260 'x' characters make a path longer than MAX_PATH, however short
  // the folder is.
  const std::string longName = folder + "\\" + std::string(MAX_PATH, 'x');
  const Case cases[] = {
      {"bare name gets the extension", "Bare", true, true, Lib("Bare.QuillClipsLib"), false},
      {"bare name kept as given", "Plain", false, true, Lib("Plain"), false},
      {"name with an extension", "Other.txt", true, true, Lib("Other.txt"), false},
      {"trash typed without extension", "Trash", true, false, "", true},
      {"trash in other case", Lower(trash), false, false, "", true},
      {"trash through a relative name", "..\\sub\\..\\Trash.QuillClipsLib", false, false, "", true},
      {"trash by its short name", shortName, false, false, "", true},
      {"a folder", folder + "\\ClipsLib", true, false, "", false},
      {"the null device", "NUL", true, false, "", false},
      {"a device in a folder", folder + "\\COM1.QuillClipsLib", false, false, "", false},
      {"a device path", "\\\\.\\NUL", false, false, "", false},
      {"too long", longName, false, false, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Skips a row whose path came out empty, which only the short-name row can do.
    if (c.path.empty()) continue;
    // Kept so the test can check that a refused attempt leaves the open file unchanged.
    const std::string before = w->NotesFilePath();
    // A new watcher for each case answers every box of this process with IDOK, so a warning cannot
    // hold the call and the box count is per case.
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    EXPECT_EQ(w->OpenNotesFile(c.path, c.addExtension, false), c.opened);
    if (c.opened) {
      // Compared in lower case, because the stored path may differ from the expected one only in
      // letter case.
      EXPECT_EQ(Lower(w->NotesFilePath()), Lower(c.expectedFile));
      EXPECT_TRUE(Exists(c.expectedFile));
      EXPECT_FALSE(w->ReadOnly());
      // These files were missing before the attempt, so each opens newly created with a single
      // record.
      EXPECT_EQ(w->NotesCount(), 1u);
    } else {
      EXPECT_EQ(w->NotesFilePath(), before);
    }
    if (c.warning) {
      // Waits up to 5000 ms for the box. The ASSERT ends the case if the box never shows, since
      // Seen()[0] would otherwise read from an empty list.
      ASSERT_TRUE(boxes.WaitForCount(1, 5000));
      EXPECT_TRUE(StartsWith(boxes.Seen()[0].text, TrashWarningStart)) << boxes.Seen()[0].text;
      EXPECT_TRUE(boxes.Seen()[0].warning);
    } else {
      EXPECT_EQ(boxes.Count(), 0u);
    }
  }
  SetCurrentDirectoryA(folder.c_str());
  // Back in the test folder, none of the refused names has left an entry: not the device name in
  // the folder, not "Trash" without its extension, not "NUL" or the folder name with the extension
  // added.
  EXPECT_FALSE(Listed(folder + "\\COM1.QuillClipsLib"));
  EXPECT_FALSE(Listed(Lib("Trash")));
  EXPECT_FALSE(Listed(Lib("NUL.QuillClipsLib")));
  EXPECT_FALSE(Listed(folder + "\\ClipsLib.QuillClipsLib"));
  // The trash file itself stayed as it was through every attempt.
  EXPECT_EQ(ReadFileBytes(trash), trashBytes);
}

TEST_F(NotesFilesTest, AMissingHotFileOpensAsOneEmptyEditableRecordAndAnExistingOneAsItStands) {
  Create();
  // Hot file 1 is expected to be this file. It must be missing before the click so that its
  // creation can be seen.
  const std::string phrases = Lib("Common phrases.QuillClipsLib");
  ASSERT_FALSE(Exists(phrases));
  w->MIClicked_OpenHotFile(1);
  EXPECT_EQ(Lower(w->NotesFilePath()), Lower(phrases));
  EXPECT_TRUE(Exists(phrases));
  // A created hot file opens as one empty record that can be edited. Its caption is the file name
  // without folder or extension.
  EXPECT_EQ(w->NotesCount(), 1u);
  EXPECT_EQ(w->GetNoteText(0), "");
  EXPECT_FALSE(w->ReadOnly());
  EXPECT_EQ(w->Caption(), "Common phrases");
  // Two records are written first, so hot file 2 opens with exactly those two rather than a new
  // blank one.
  WriteFileBytes(Lib("Templates.QuillClipsLib"), RecordsOf({"t1", "t2"}));
  w->MIClicked_OpenHotFile(2);
  EXPECT_EQ(w->NotesCount(), 2u);
  // Hot files are stored as the last opened file but never listed among the recent ones.
  EXPECT_EQ(Lower(GetPropString(QLNotesSubkey, "NotesFilePath", "")), Lower(Lib("Templates.QuillClipsLib")));
  EXPECT_TRUE(w->RecentFiles().empty());
  // The "?" default differs from any real value, so an empty result shows the entry was written
  // empty, not left absent.
  EXPECT_EQ(GetPropString(QLNotesSubkey, "RecentNotesFiles", "?"), "");
}

TEST_F(NotesFilesTest, OpeningAnotherFileIsRefusedWhileTheRecordsCannotBeSaved) {
  Create();
  Fill({"first"});
  const std::string held = w->NotesFilePath();
  const std::string heldBytes = ReadFileBytes(held);
  Type("unsaved ");
  // Another program holds the open file without sharing: the save before the load fails.
  HANDLE lock = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const std::string other = folder + "\\Other.QuillClipsLib";
  WriteFileBytes(other, RecordsOf({"other"}));
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    // The save comes before the load, so its failure refuses the whole open: the call returns
    // false, one save error box shows and the open file stays the same.
    EXPECT_FALSE(w->OpenNotesFile(other, false, false));
    ASSERT_TRUE(boxes.WaitForCount(1, 5000));
    EXPECT_TRUE(StartsWith(boxes.Seen()[0].text, SaveErrorStart)) << boxes.Seen()[0].text;
  }
  EXPECT_EQ(w->NotesFilePath(), held);
  // The typed text stays in the record even though it could not be written.
  EXPECT_EQ(w->GetNoteText(0), "firstunsaved ");
  CloseHandle(lock);
  // Nothing reached the file while it was held.
  EXPECT_EQ(ReadFileBytes(held), heldBytes);
  // Once the file is free the records are saved and the other file opens.
  EXPECT_TRUE(w->OpenNotesFile(other, false, false));
  EXPECT_EQ(ReadFileBytes(held), RecordsOf({"firstunsaved "}));
  // RecordsOf writes each line indented by two spaces and ended by CRLF. Read back, the record's
  // text is "other\r\n": the indent is gone but the line end stays.
  EXPECT_EQ(w->GetNoteText(0), "other\r\n");
}

TEST_F(NotesFilesTest, OpenDialogOpensOrCreatesTheTypedNameAndRefusesTheTrash) {
  Create();
  {
    // A name typed without extension: created after the dialog's question, with the extension.
    FileDialogDriver dialog(GetCurrentProcessId(), "Quillory - select records file to open or create", "Typed");
    w->MIClicked_OpenFile();
    EXPECT_TRUE(dialog.WaitDone());
    // One extra prompt appeared, the question about creating the missing file, and the driver
    // answered it.
    ASSERT_EQ(dialog.Prompts().size(), 1u) << "the create prompt";
    EXPECT_EQ(Lower(w->NotesFilePath()), Lower(Lib("Typed.QuillClipsLib")));
    EXPECT_TRUE(Exists(Lib("Typed.QuillClipsLib")));
  }
  {
    WriteFileBytes(w->TrashFilePath(), RecordsOf({"trashed"}));
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    FileDialogDriver dialog(GetCurrentProcessId(), "Quillory - select records file to open or create", "Trash");
    // An empty path makes OpenNotesFile show the same dialog. The trash name typed there is
    // refused with the warning, and the call returns false.
    EXPECT_FALSE(w->OpenNotesFile("", true, false));
    EXPECT_TRUE(dialog.WaitDone());
    ASSERT_TRUE(boxes.WaitForCount(1, 5000));
    EXPECT_TRUE(StartsWith(boxes.Seen()[0].text, TrashWarningStart));
    // The refused choice leaves "Typed" open.
    EXPECT_EQ(Lower(w->NotesFilePath()), Lower(Lib("Typed.QuillClipsLib")));
  }
  {
    FileDialogDriver dialog(GetCurrentProcessId(), "Quillory - select records file to open or create", "");
    // The driver types an empty name this time, and the call still returns false.
    EXPECT_FALSE(w->OpenNotesFile("", true, false));
    EXPECT_TRUE(dialog.WaitDone());
  }
}

TEST_F(NotesFilesTest, SaveAsMakesTheCopyTheOpenEditableFileAndRefusesTheTrashAndLockedTargets) {
  const std::string lfOnly = folder + "\\LfOnly.QuillClipsLib";
  // The lines end with LF alone. The window opens this file read-only after a box, which the
  // watcher below confirms.
  WriteFileBytes(lfOnly, "#0 begin\n  a\n#0 end\n");
  Create();
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    ASSERT_TRUE(w->OpenNotesFile(lfOnly, false, false));
  }
  ASSERT_TRUE(w->ReadOnly());
  // Turns automatic pasting on, so the checks after "Save as..." can show that it was turned off.
  w->SetAutoPasteMode(3);
  const std::string copy = folder + "\\Copy.QuillClipsLib";
  {
    FileDialogDriver dialog(GetCurrentProcessId(), "Quillory - save records as...", copy);
    w->MIClicked_SaveAs();
    EXPECT_TRUE(dialog.WaitDone());
  }
  // After "Save as..." the copy is the open file and can be edited. Its caption is its bare name,
  // the paste button is up and New is enabled.
  EXPECT_FALSE(w->ReadOnly());
  EXPECT_EQ(Lower(w->NotesFilePath()), Lower(copy));
  EXPECT_EQ(w->Caption(), "Copy");
  EXPECT_EQ(w->AutoPasteMode, 0) << "switched off by \"Save as...\"";
  EXPECT_FALSE(w->ButtonDown(IDC_PASTEBTN));
  EXPECT_TRUE(w->ButtonEnabled(IDC_NEWNOTEBTN));
  EXPECT_EQ(Lower(GetPropString(QLNotesSubkey, "NotesFilePath", "")), Lower(copy));
  // Only the copy is listed, so the LF-only file opened before is not among the recent files.
  ASSERT_EQ(w->RecentFiles().size(), 1u);
  EXPECT_EQ(Lower(w->RecentFiles()[0]), Lower(copy));
  EXPECT_TRUE(Exists(copy));
  // The source file keeps its bytes, because the copy was written elsewhere.
  EXPECT_EQ(ReadFileBytes(lfOnly), "#0 begin\n  a\n#0 end\n");

  // A target another program holds: the save error, and the file open before stays open.
  const std::string locked = folder + "\\Locked.QuillClipsLib";
  WriteFileBytes(locked, "held");
  // Held without sharing, so writing to this target fails.
  HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    FileDialogDriver dialog(GetCurrentProcessId(), "Quillory - save records as...", locked);
    w->MIClicked_SaveAs();
    EXPECT_TRUE(dialog.WaitDone());
    // The target exists, so the dialog asks about overwriting before the save is tried.
    EXPECT_EQ(dialog.Prompts().size(), 1u) << "the overwrite question";
    ASSERT_TRUE(boxes.WaitForCount(1, 5000));
    EXPECT_TRUE(StartsWith(boxes.Seen()[0].text, SaveErrorStart)) << boxes.Seen()[0].text;
  }
  CloseHandle(lock);
  EXPECT_EQ(ReadFileBytes(locked), "held");
  // The failed save leaves the copy open, and the held file keeps its bytes.
  EXPECT_EQ(Lower(w->NotesFilePath()), Lower(copy));

  // Onto the trash file: the warning, nothing written.
  WriteFileBytes(w->TrashFilePath(), RecordsOf({"trashed"}));
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    // The trash path typed in lower case is still recognised as the trash file.
    FileDialogDriver dialog(GetCurrentProcessId(), "Quillory - save records as...", Lower(w->TrashFilePath()));
    w->MIClicked_SaveAs();
    EXPECT_TRUE(dialog.WaitDone());
    ASSERT_TRUE(boxes.WaitForCount(1, 5000));
    EXPECT_TRUE(StartsWith(boxes.Seen()[0].text, TrashWarningStart)) << boxes.Seen()[0].text;
  }
  EXPECT_EQ(ReadFileBytes(w->TrashFilePath()), RecordsOf({"trashed"}));
  EXPECT_EQ(Lower(w->NotesFilePath()), Lower(copy));
}

TEST_F(NotesFilesTest, TheStoredRecentListKeepsExistingFullPathsOnlyUpToTwentyFive) {
  std::vector<std::string> files;
  for (int i = 0; i < 30; ++i) {
    files.push_back(folder + "\\r" + std::to_string(i) + ".QuillClipsLib");
    WriteFileBytes(files.back(), "");
  }
  CreateDirectoryA((folder + "\\ClipsLib").c_str(), nullptr);
  WriteFileBytes(folder + "\\ClipsLib\\Quick notes.QuillClipsLib", "");
  // The default hot file exists beforehand, so creation opens it instead of making it.
  const std::string hot = folder + "\\ClipsLib\\Quick notes.QuillClipsLib";
  struct Case {
    const char *name;
    std::string stored;
    std::vector<std::string> listed;
  };
  std::string thirty;
  // The thirty paths are each followed by ';', including the last.
  for (const std::string &f : files) thirty += f + ";";
  // The list keeps at most 25 entries: the first 25 stored pieces, in stored order.
  std::vector<std::string> first25(files.begin(), files.begin() + 25);
  // Each row pairs a stored string with the list expected after creation. Empty pieces are
  // skipped, a second spelling that differs only in case is dropped, and the hot file, relative
  // names, folders and missing files are left out.
  const Case cases[] = {
      {"empty", "", {}},
      {"two files in order", files[1] + ";" + files[0], {files[1], files[0]}},
      {"empty pieces", ";;" + files[0] + ";;", {files[0]}},
      {"case twins", files[0] + ";" + Lower(files[0]), {files[0]}},
      {"hot file", hot + ";" + files[2], {files[2]}},
      {"relative and folder pieces", "r3.QuillClipsLib;" + folder + ";" + files[3], {files[3]}},
      {"missing file", folder + "\\gone.QuillClipsLib;" + files[4], {files[4]}},
      {"thirty", thirty, first25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Written before Create, so creation reads this value.
    SetPropString(QLNotesSubkey, "RecentNotesFiles", c.stored.c_str());
    Create();
    // The default notes file opened at creation is hot: the list is as stored.
    EXPECT_EQ(w->RecentFiles(), c.listed);
    // Destroyed each round, so the next Create reads the stored list again.
    Destroy();
  }
}

TEST_F(NotesFilesTest, RecentFilesMoveToTheFrontAndTheTwentySixthPushesTheOldestOut) {
  Create();
  std::vector<std::string> files;
  for (int i = 0; i < 26; ++i) {
    files.push_back(folder + "\\f" + std::to_string(i) + ".QuillClipsLib");
    WriteFileBytes(files.back(), "");
    // Each open puts its file at the front of the recent list.
    ASSERT_TRUE(w->OpenNotesFile(files.back(), false, false));
  }
  // 26 opens leave 25 entries. The oldest, f0, fell off the end, and f25 leads.
  ASSERT_EQ(w->RecentFiles().size(), 25u);
  EXPECT_EQ(w->RecentFiles().front(), files[25]);
  EXPECT_EQ(w->RecentFiles().back(), files[1]) << "f0 went out";
  // The same file in other case: one entry, moved to the front.
  ASSERT_TRUE(w->OpenNotesFile(Lower(files[10]) , false, false));
  EXPECT_EQ(w->RecentFiles().size(), 25u);
  EXPECT_EQ(Lower(w->RecentFiles().front()), Lower(files[10]));
  int count = 0;
  for (const std::string &r : w->RecentFiles()) count += Lower(r) == Lower(files[10]);
  EXPECT_EQ(count, 1);
  const std::string stored = GetPropString(QLNotesSubkey, "RecentNotesFiles", "");
  // The stored list is separated by ';' with the newest first. If it held no ';', find gives npos
  // and substr takes the whole string.
  EXPECT_EQ(Lower(stored.substr(0, stored.find(';'))), Lower(files[10]));
}

TEST_F(NotesFilesTest, TheOpenSubmenuListsHotRecentAndOtherAndPrunesGoneFilesButTheFirst) {
  Create();
  // In a menu caption '&' marks a shortcut key, so this name must show with the ampersand doubled.
  const std::string inside = Lib("Inside & out.QuillClipsLib");
  // Long enough that ShortenPath cuts the folder part down with "...".
  const std::string deepFolder = folder + "\\a rather long folder name that a menu cannot show\\and another one";
  CreateDirectoryA((folder + "\\a rather long folder name that a menu cannot show").c_str(), nullptr);
  CreateDirectoryA(deepFolder.c_str(), nullptr);
  const std::string outside = deepFolder + "\\Outside.QuillClipsLib";
  const std::string gone = folder + "\\Gone.QuillClipsLib";
  // Opening in this order leaves the recent list as outside, inside, gone. Reopening gone below
  // makes it gone, outside, inside.
  for (const std::string &f : {gone, inside, outside}) {
    WriteFileBytes(f, "");
    ASSERT_TRUE(w->OpenNotesFile(f, false, false));
  }
  ASSERT_TRUE(w->OpenNotesFile(gone, false, false));  // gone is entry 0 now
  DeleteFileA(gone.c_str());
  // Entry 0 is never tested: it stays although its file is gone.
  std::vector<std::string> texts = MenuTexts(OpenMenu());
  // Nine items: the three hot files, a separator, the three recent files, a separator and "Other".
  ASSERT_EQ(texts.size(), 9u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "Quick notes");
  EXPECT_EQ(texts[1], "Common phrases");
  EXPECT_EQ(texts[2], "Templates");
  EXPECT_EQ(texts[3], "-");
  // Recent captions drop the extension, and the open file has the check mark. A file outside
  // ClipsLib shows its shortened path, while one inside ClipsLib shows only its name.
  EXPECT_EQ(texts[4], "*" + ShortenPath(folder + "\\Gone"));
  EXPECT_EQ(texts[5], ShortenPath(deepFolder + "\\Outside"));
  EXPECT_NE(texts[5].find("..."), std::string::npos) << "a long folder is shortened: " << texts[5];
  EXPECT_NE(texts[5].find("Outside"), std::string::npos);
  EXPECT_EQ(texts[6], "Inside && out");
  EXPECT_EQ(texts[7], "-");
  EXPECT_EQ(texts[8], "Other (new, custom)");
  // MF_ENABLED is 0, so equality means no disabled, grayed or checked flag is set.
  EXPECT_TRUE(GetMenuState(w->MainMenu, IDM_FILE_SAVEAS, MF_BYCOMMAND) == MF_ENABLED);

  // A recent file deleted on disk is gone the next time, unless it is the first entry.
  ASSERT_TRUE(w->OpenNotesFile(inside, false, false));
  DeleteFileA(outside.c_str());
  texts = MenuTexts(OpenMenu());
  EXPECT_EQ(texts, (std::vector<std::string>{"Quick notes", "Common phrases", "Templates", "-", "*Inside && out",
                                              "-", "Other (new, custom)"}));
  // The hot file that is open carries the check mark; an item opens its file.
  w->MIClicked_OpenHotFile(0);
  texts = MenuTexts(OpenMenu());
  EXPECT_EQ(texts[0], "*Quick notes");
  w->MIClicked_OpenRecentFile(0);
  EXPECT_EQ(Lower(w->NotesFilePath()), Lower(inside));
}
