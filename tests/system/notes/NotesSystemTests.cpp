// The notes browser in a running Quillory, with records files in its ClipsLib folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "notes/WhereIsYourSmileRes.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/MenuReader.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SpineViewer.h"
#include "tests/system/notes/NotesProgramFixture.h"

using namespace testsupport;

namespace {

// Records files in ClipsLib used by the tests; deleted records end up in the trash file.
constexpr char QuickNotes[] = "Quick notes.QuillClipsLib";
constexpr char TrashFile[] = "Trash.QuillClipsLib";
// Class of the pop-up the selection shows while Shift is held; Popup() looks for it in the
// program's process.
constexpr char PopupClass[] = "TICanFly";
// Message-box texts compared whole with what the watcher saw, so any change in the program's
// wording fails those tests.
constexpr char NotValidText[] =
    "Specified file is not valid text records' file.\nIt will be open for reading only. Use \"Save as...\" "
    "command to save it in correct format.";
constexpr char LimitText[] =
    "Dear user,\nyou reached the per-file-limit of records...\nCreate (open) new file to store new records. "
    "Read help for more info.";
constexpr char TrashWarning[] =
    "This is the file where trashed records are storing.\nPlease, use special commands to restore or "
    "dispose records from trash basket. Do not open it as usual records.\nRead help for more info.";

// Picture names get a "notes-" prefix; settle is passed to RequestScreenshot, 800 unless given.
void Shot(const std::string &name, DWORD settle = 800) { RequestScreenshot("notes-" + name, settle); }

// Adds a Typist, a separate receiver of keys and pastes, whose recorded events show which keys the
// program let through and what was pasted.
class NotesPagesTest : public NotesProgramTest {
 protected:
  // Order matters: settings, clipboard and records file come before Start. The wait for the shared
  // block to name this program's process as master comes before the typist is started and focused.
  void StartWithTypist(const std::vector<std::string> &records, const std::string &args = "") {
    SetPropInt(nullptr, "ClipperActivationDelay", 300);
    // With an empty clipboard the pop-up opens on the empty-clipboard notice the first test
    // expects.
    ASSERT_TRUE(EmptyTheClipboard());
    WriteLib(QuickNotes, RecordsFileBytes(records));
    ASSERT_NO_FATAL_FAILURE(Start(args));
    MonitorBlockView block;
    ASSERT_TRUE(WaitUntil([&] { return block.Read().masterProcessId == program->ProcessId(); }, Patience));
    typist = std::make_unique<Typist>();
    ASSERT_TRUE(typist->Started());
    ASSERT_TRUE(typist->Focus());
  }
  void TearDown() override {
    // Releases the browsing keys before dropping the typist; the base teardown releases them
    // again, with Delete.
    for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_INSERT, VK_RIGHT, VK_LEFT, VK_TAB}) KeyUp(vk);
    typist.reset();
    NotesProgramTest::TearDown();
  }
  HWND Popup() const {
    HWND w = FindProcessWindow(program->ProcessId(), PopupClass);
    // Null unless the pop-up exists and is visible, so a wait for it to close sees null once it is
    // hidden.
    return w && IsWindowVisible(w) ? w : nullptr;
  }
  std::string PopupText() const {
    HWND w = Popup();
    // Stays empty when no pop-up is shown.
    char text[8192] = "";
    if (w) GetWindowTextA(w, text, sizeof text);
    return text;
  }
  ::testing::AssertionResult WaitForPopup(const std::string &text) {
    // Polls until the pop-up text matches exactly; on failure the message shows the text last
    // seen.
    if (WaitUntil([&] { return PopupText() == text; }, Patience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pop-up shows \"" << PopupText() << "\", not \"" << text << "\"";
  }
  // Tap counts key-ups because the program keeps the key-downs of browsing keys from the typist,
  // as the first test checks.
  std::size_t KeyUps() const { return typist->Events(WM_KEYUP).size(); }
  std::size_t KeyDownsOf(WORD vk) const {
    std::size_t n = 0;
    // Adds one for each recorded key-down whose wParam is vk.
    for (const TypistEvent &e : typist->Events(WM_KEYDOWN)) n += e.wParam == vk;
    return n;
  }
  void Tap(WORD vk) {
    const std::size_t ups = KeyUps();
    ASSERT_TRUE(KeyDown(vk));
    ASSERT_TRUE(KeyUp(vk));
    // Waits for a new key-up at the typist, so the next tap cannot overtake this one.
    ASSERT_TRUE(WaitUntil([&] { return KeyUps() > ups; }, Patience)) << vk;
  }
  void HoldShift() {
    ASSERT_TRUE(KeyDown(VK_SHIFT));
    // The test looks for the pop-up only after the typist has seen Shift go down.
    ASSERT_TRUE(WaitUntil([&] { return KeyDownsOf(VK_SHIFT) > 0; }, Patience));
  }
  std::unique_ptr<Typist> typist;
};

}  // namespace

TEST_F(NotesPagesTest, TabBrowsesThePagesAndShiftInsertPastesExactlyThePage) {
  // Three pages; the second is only a line break, shown as empty in the pop-up but still pasted as
  // it is.
  ASSERT_NO_FATAL_FAILURE(StartWithTypist({"abc\r\n", "\r\n", "third page\r\n"}));
  HoldShift();
  // Shift alone opens on the clipboard view; Tab switches it to the notes pages.
  ASSERT_TRUE(WaitForPopup("[Info]Empty clipboard.\nThere is nothing to select from."));
  Tap(VK_TAB);
  ASSERT_TRUE(WaitForPopup("Quick notes - page 1 of 3\n[Text]abc\r\n"));
  Shot("popup-page");
  // Right walks forward and wraps from page 3 to 1; Left wraps back from 1 to 3.
  Tap(VK_RIGHT);
  EXPECT_TRUE(WaitForPopup("Quick notes - page 2 of 3\n[Info]Selected page is empty or consists spaces only."));
  Tap(VK_RIGHT);
  EXPECT_TRUE(WaitForPopup("Quick notes - page 3 of 3\n[Text]third page\r\n"));
  Tap(VK_RIGHT);
  EXPECT_TRUE(WaitForPopup("Quick notes - page 1 of 3\n[Text]abc\r\n"));
  Tap(VK_LEFT);
  EXPECT_TRUE(WaitForPopup("Quick notes - page 3 of 3\n[Text]third page\r\n"));
  // Two Lefts from page 3 pass page 2 and end on page 1.
  Tap(VK_LEFT);
  Tap(VK_LEFT);
  ASSERT_TRUE(WaitForPopup("Quick notes - page 1 of 3\n[Text]abc\r\n"));
  // Insert with Shift held pastes the shown page into the typist.
  Tap(VK_INSERT);
  ASSERT_TRUE(typist->WaitForMessage(kTypistPasted, 1));
  Tap(VK_RIGHT);
  ASSERT_TRUE(WaitForPopup("Quick notes - page 2 of 3\n[Info]Selected page is empty or consists spaces only."));
  Tap(VK_INSERT);
  ASSERT_TRUE(typist->WaitForMessage(kTypistPasted, 2));
  // Pastes are the page texts unchanged, including the page that is only a line break.
  EXPECT_EQ(typist->Pastes(), (std::vector<std::string>{"abc\r\n", "\r\n"}));
  EXPECT_EQ(KeyDownsOf(VK_TAB) + KeyDownsOf(VK_RIGHT) + KeyDownsOf(VK_LEFT), 0u)
      << "the browsing keys reached the application";
  // Both Inserts reach the typist, unlike the browsing keys.
  EXPECT_EQ(KeyDownsOf(VK_INSERT), 2u);
  // Releasing Shift closes the pop-up.
  ASSERT_TRUE(KeyUp(VK_SHIFT));
  EXPECT_TRUE(WaitUntil([&] { return Popup() == nullptr; }, Patience));
}

TEST_F(NotesPagesTest, APageOrClipTheSelectionPastesIsNeverCollectedBackIntoTheRecords) {
  ASSERT_NO_FATAL_FAILURE(StartWithTypist({"first page\r\n", "second page\r\n"}));
  // Turns on the command that makes copies land at the bottom of the current record, which the
  // copy checks below rely on.
  Command(IDM_AUTOPASTE_BOTTOM);
  ASSERT_TRUE(typist->Focus());
  HoldShift();
  ASSERT_TRUE(WaitUntil([&] { return Popup() != nullptr; }, Patience));
  Tap(VK_TAB);
  ASSERT_TRUE(WaitForPopup("Quick notes - page 1 of 2\n[Text]first page\r\n"));
  Tap(VK_RIGHT);
  ASSERT_TRUE(WaitForPopup("Quick notes - page 2 of 2\n[Text]second page\r\n"));
  Tap(VK_INSERT);
  ASSERT_TRUE(typist->WaitForMessage(kTypistPasted, 1));
  EXPECT_EQ(typist->Pastes(), std::vector<std::string>{"second page\r\n"});
  ASSERT_TRUE(KeyUp(VK_SHIFT));
  ASSERT_TRUE(WaitUntil([&] { return Popup() == nullptr; }, Patience));
  // Another program's copy after it lands alone at the bottom of the record.
  ASSERT_TRUE(SetClipboardText("copied"));
  ASSERT_TRUE(WaitUntil([&] { return EditorText().find("copied") != std::string::npos; }, Patience)) << EditorText();
  // Page 1 is still current: it gains a blank line and the copy, and the pasted "second page" was
  // not added.
  EXPECT_EQ(EditorText(), "first page\r\n\r\ncopied");
  // A clip the selection inserts is put back by the engine: not collected either.
  ASSERT_TRUE(typist->Focus());
  HoldShift();
  ASSERT_TRUE(WaitUntil([&] { return Popup() != nullptr; }, Patience));
  // The pop-up may open on either view; Tab is tapped only when it is not already showing clips.
  if (PopupText().rfind("Clip ", 0) != 0) Tap(VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return PopupText().rfind("Clip 1 of", 0) == 0; }, Patience)) << PopupText();
  Tap(VK_INSERT);
  ASSERT_TRUE(typist->WaitForMessage(kTypistPasted, 2));
  EXPECT_EQ(typist->Pastes().back(), "copied");
  ASSERT_TRUE(KeyUp(VK_SHIFT));
  ASSERT_TRUE(WaitUntil([&] { return Popup() == nullptr; }, Patience));
  ASSERT_TRUE(SetClipboardText("again"));
  ASSERT_TRUE(WaitUntil([&] { return EditorText().find("again") != std::string::npos; }, Patience)) << EditorText();
  // Only "again" was added, after a line break; pasting the "copied" clip added no second copy.
  EXPECT_EQ(EditorText(), "first page\r\n\r\ncopied\r\nagain");
}

TEST_F(NotesPagesTest, UnsavedEditsOfTheCurrentRecordAreWhatIsPasted) {
  ASSERT_NO_FATAL_FAILURE(StartWithTypist({"old text\r\n", "second\r\n"}));
  // Another program edits the record in the window's editor, as typing does; nothing is saved yet.
  HWND editor = Editor();
  // Selects everything so the three typed characters replace the record.
  SendMessageA(editor, EM_SETSEL, 0, -1);
  SendMessageA(editor, WM_CHAR, 'n', 1);
  SendMessageA(editor, WM_CHAR, 'e', 1);
  SendMessageA(editor, WM_CHAR, 'w', 1);
  ASSERT_EQ(EditorText(), "new");
  ASSERT_TRUE(typist->Focus());
  HoldShift();
  ASSERT_TRUE(WaitUntil([&] { return Popup() != nullptr; }, Patience));
  Tap(VK_TAB);
  // The pop-up shows the editor's unsaved text, not what the file holds.
  ASSERT_TRUE(WaitForPopup("Quick notes - page 1 of 2\n[Text]new"));
  Tap(VK_INSERT);
  ASSERT_TRUE(typist->WaitForMessage(kTypistPasted, 1));
  EXPECT_EQ(typist->Pastes(), std::vector<std::string>{"new"});
  // Pasting saved nothing: the file still has the old records.
  EXPECT_EQ(ReadLib(QuickNotes), RecordsFileBytes({"old text\r\n", "second\r\n"}));
}

TEST_F(NotesProgramTest, AnLfOnlyFileOpensReadOnlyAsOneBlankPageAndStaysUntouched) {
  // LF-only line ends, unlike the CRLF that RecordsFileBytes writes.
  const std::string bytes = "#0 begin\n  abc\n#0 end\n";
  WriteLib(QuickNotes, bytes);
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  // Exactly one box comes, the not-valid notice.
  ASSERT_TRUE(boxes->WaitForCount(1));
  EXPECT_EQ(boxes->Texts(), std::vector<std::string>{NotValidText});
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible(); }, Patience));
  EXPECT_EQ(Caption(), "Quick notes [Read only]");
  EXPECT_EQ(PageText(), "Page 1 of 1");
  // The file holds a line "abc", yet its one page is blank.
  EXPECT_EQ(EditorText(), "");
  Shot("read-only");
  // Typing does nothing in a read-only file, and pasting neither.
  ASSERT_TRUE(SetClipboardText("pasted"));
  PostMessageA(Editor(), WM_PASTE, 0, 0);
  SendMessageA(Editor(), WM_CHAR, 'x', 1);
  EXPECT_EQ(EditorText(), "");
  Stop();
  // The bytes are unchanged after Stop.
  EXPECT_EQ(ReadLib(QuickNotes), bytes);
}

TEST_F(NotesProgramTest, AFileEndingInsideItsThirdRecordShowsTwoPagesAndStaysUntouched) {
  // Two complete records, then a third with a begin line but no end line.
  const std::string bytes = RecordsFileBytes({"one", "two"}) + "#2 begin\r\n  three\r\n";
  WriteLib(QuickNotes, bytes);
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  ASSERT_TRUE(boxes->WaitForCount(1));
  EXPECT_EQ(boxes->Texts(), std::vector<std::string>{NotValidText});
  ASSERT_TRUE(WaitUntil([&] { return PageText() == "Page 1 of 2"; }, Patience)) << PageText();
  // The first page shows "one" with a line break added.
  EXPECT_EQ(EditorText(), "one\r\n");
  Stop();
  EXPECT_EQ(ReadLib(QuickNotes), bytes);
}

TEST_F(NotesProgramTest, TenThousandAndOneRecordsShowOneLimitMessageAndTenThousandNone) {
  std::vector<std::string> texts;
  // 10001 records, one more than the 10000 pages the program loads.
  for (int i = 0; i < 10001; ++i) texts.push_back("record " + std::to_string(i) + "\r\n");
  const std::string over = RecordsFileBytes(texts);
  WriteLib(QuickNotes, over);
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  ASSERT_TRUE(boxes->WaitForCount(1));
  // Only 10000 pages load, read only, after the single limit box.
  ASSERT_TRUE(WaitUntil([&] { return PageText() == "Page 1 of 10000"; }, Patience)) << PageText();
  EXPECT_EQ(boxes->Texts(), std::vector<std::string>{LimitText});
  EXPECT_EQ(Caption(), "Quick notes [Read only]");
  Stop();
  EXPECT_EQ(ReadLib(QuickNotes), over);
  // No second limit box came during Stop.
  EXPECT_EQ(boxes->Count(), 1u);

  // With the last record dropped, exactly 10000 remain; from a fresh Prepare the file opens
  // writable and no box comes.
  texts.pop_back();
  Prepare();
  WriteLib(QuickNotes, RecordsFileBytes(texts));
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  ASSERT_TRUE(WaitUntil([&] { return PageText() == "Page 1 of 10000"; }, Patience)) << PageText();
  EXPECT_EQ(Caption(), "Quick notes");
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(NotesProgramTest, TypingIsSavedOnceAboutTwelveSecondsAfterTheLastChange) {
  const std::string before = RecordsFileBytes({"abc"});
  WriteLib(QuickNotes, before);
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  HWND editor = Editor();
  // Caret at the start, so each typed x goes before abc.
  SendMessageA(editor, EM_SETSEL, 0, 0);
  // A change every 3 s for 15 s: never 12 s without one, so nothing is written meanwhile.
  const DWORD start = GetTickCount();
  // Six changes, the file checked after each one.
  for (int i = 0; i < 6; ++i) {
    SendMessageA(editor, WM_CHAR, 'x', 1);
    EXPECT_EQ(ReadLib(QuickNotes), before) << "written while typing went on, after " << GetTickCount() - start << " ms";
    Sleep(3000);
  }
  // The loop slept 3000 ms after the last key, so that is subtracted.
  const DWORD lastKey = GetTickCount() - 3000;
  // Six x's in front of abc.
  const std::string after = RecordsFileBytes({"xxxxxxabc"});
  ASSERT_TRUE(WaitUntil([&] { return ReadLib(QuickNotes) == after; }, 20000));
  const DWORD waited = GetTickCount() - lastKey;
  // The write must come between 11.5 s and 16 s after the last key.
  EXPECT_GE(waited, 11500u);
  EXPECT_LE(waited, 16000u);
}

TEST_F(NotesProgramTest, EditsAreSavedAtExitAndAtLogoff) {
  // Runs twice from a fresh Prepare: once stopping normally, once through the logoff messages.
  for (const bool logoff : {false, true}) {
    SCOPED_TRACE(logoff ? "logoff" : "exit");
    Prepare();
    WriteLib(QuickNotes, RecordsFileBytes({"abc"}));
    ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
    // Caret after abc, so d is appended.
    SendMessageA(Editor(), EM_SETSEL, 3, 3);
    SendMessageA(Editor(), WM_CHAR, 'd', 1);
    if (logoff) {
      // Both end-session messages are sent, so the file is read only after both were handled; the
      // record must be saved by then, before the process ends.
      SendMessageA(program->MainWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      SendMessageA(program->MainWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
      EXPECT_EQ(ReadLib(QuickNotes), RecordsFileBytes({"abcd"}));
      // Then waits for the process to end on its own.
      WaitForSingleObject(program->Process(), Patience);
    } else {
      Stop();
    }
    EXPECT_EQ(ReadLib(QuickNotes), RecordsFileBytes({"abcd"}));
  }
}

TEST_F(NotesProgramTest, HandedOverOpenBringsTheWindowForwardOpensOrCreatesFilesAndRefusesTheTrash) {
  WriteLib(QuickNotes, RecordsFileBytes({"first"}));
  ASSERT_NO_FATAL_FAILURE(Start());
  // Started without -OPEN, the notes window stays hidden.
  EXPECT_FALSE(NotesVisible());
  // A second instance hands -OPEN to the running one and ends.
  Second("-OPEN");
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible() && GetForegroundWindow() == Notes(); }, Patience));
  // From minimized too, back to its state.
  ShowWindow(Notes(), SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(Notes()) != FALSE; }, Patience));
  Second("-OPEN");
  ASSERT_TRUE(WaitUntil([&] { return !IsIconic(Notes()) && NotesVisible(); }, Patience));
  // A new name is created in ClipsLib and opened.
  Second("-OPEN Fresh list");
  // The new name is opened and shown in the caption.
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Fresh list"; }, Patience)) << Caption();
  // The new file exists and is empty.
  EXPECT_EQ(ReadLib("Fresh list"), "");
  // The trash file is refused with the warning and changes nothing.
  Second("-OPEN " + std::string(TrashFile));
  // Trash refused: one warning box, and the caption and stored path still name Fresh list.
  ASSERT_TRUE(boxes->WaitForCount(1));
  EXPECT_EQ(boxes->Texts(), std::vector<std::string>{TrashWarning});
  EXPECT_EQ(Caption(), "Fresh list");
  EXPECT_EQ(GetPropString(QLNotesSubkey, "NotesFilePath", ""), LibPath("Fresh list"));
}

TEST_F(NotesProgramTest, OpenAtFirstStartShowsRecordOneWhenTheStoredPageIsBeyondTheFile) {
  WriteLib(QuickNotes, RecordsFileBytes({"one", "two"}));
  // Stored page 7 lies beyond the two records.
  SetPropInt(QLNotesSubkey, "CurrentNote", 7);
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible(); }, Patience));
  EXPECT_EQ(PageText(), "Page 1 of 2");
  Stop();
  // Without "-OPEN" a stored visible window with a page beyond the file stays hidden.
  SetPropBool(QLNotesSubkey, "Visible", true);
  SetPropInt(QLNotesSubkey, "CurrentNote", 7);
  ASSERT_NO_FATAL_FAILURE(Start());
  // Gives the program a second in which it could have shown the window.
  Sleep(1000);
  EXPECT_FALSE(NotesVisible());
}

TEST_F(NotesProgramTest, OpenNamingTheTrashFileAtFirstStartFallsBackToTheDefaultNotesFile) {
  const std::string notes = RecordsFileBytes({"notes"}), trash = RecordsFileBytes({"trashed"});
  WriteLib(QuickNotes, notes);
  WriteLib(TrashFile, trash);
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN " + std::string(TrashFile)));
  ASSERT_TRUE(boxes->WaitForCount(1));
  EXPECT_EQ(boxes->Texts(), std::vector<std::string>{TrashWarning});
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible(); }, Patience));
  EXPECT_EQ(Caption(), "Quick notes");
  EXPECT_EQ(EditorText(), "notes\r\n");
  // Deleting the shown record appends it to the trash after the existing entry and leaves Quick
  // notes with one empty record.
  Command(IDC_DELNOTEBTN);
  Stop();
  EXPECT_EQ(ReadLib(QuickNotes), RecordsFileBytes({""}));
  EXPECT_EQ(ReadLib(TrashFile), RecordsFileBytes({"trashed\r\n", "notes\r\n"}));
}

TEST_F(NotesProgramTest, TrashSurvivesARestartAndIsRestoredOrClearedFromTheWindow) {
  WriteLib(QuickNotes, RecordsFileBytes({"keep", "gone"}));
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  // Shows page 2, "gone", which Ctrl+Del then deletes.
  Command(IDC_BROWSERIGHTBTN);
  ASSERT_EQ(PageText(), "Page 2 of 2");
  // Ctrl+Del typed into the editor.
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  ASSERT_TRUE(Chord({VK_CONTROL, VK_DELETE}));
  ASSERT_TRUE(WaitUntil([&] { return PageText() == "Page 1 of 1"; }, Patience)) << PageText();
  Stop();
  // After Stop, the trash holds "gone" and Quick notes only "keep".
  EXPECT_EQ(ReadLib(TrashFile), RecordsFileBytes({"gone\r\n"}));
  EXPECT_EQ(ReadLib(QuickNotes), RecordsFileBytes({"keep\r\n"}));

  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  // Restore from the Restore button's menu: its first entry after Clear, Restore all and the
  // separator is the newest trash entry.
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  MenuReader reader;
  ASSERT_TRUE(reader.Attach(Notes()));
  // Posted, so this thread stays free to read the menu while it is open.
  PostMessageA(Notes(), WM_COMMAND, IDC_UNDELETEBTN, 0);
  ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience));
  Shot("trash-menu");
  // Its items: "Clear trash basket", "Restore all", a separator, then the entries newest first;
  // the entry's command is the one its item carries.
  std::vector<MenuLine> lines;
  ASSERT_TRUE(WaitUntil([&] { return !(lines = reader.Read(Notes())).empty(); }, Patience));
  std::vector<std::string> items;
  // Separators become "-" so the list compares as plain strings.
  for (const MenuLine &line : lines) items.push_back(line.Has('S') ? "-" : line.text);
  EXPECT_EQ(items, (std::vector<std::string>{"Clear trash basket", "Restore all", "-", "gone"})) << reader.LastText();
  const MenuLine *entry = FindMenuLine(lines, "gone");
  ASSERT_NE(entry, nullptr) << reader.LastText();
  // The entry's command id is kept to send after the menu is closed without a choice.
  const UINT entryId = entry->id;
  // WM_CANCELMODE closes the menu without choosing an item.
  SendMessageA(Notes(), WM_CANCELMODE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !MenuIsOpen(); }, Patience));
  Command(static_cast<int>(entryId));
  ASSERT_TRUE(WaitUntil([&] { return PageText() == "Page 1 of 2"; }, Patience)) << PageText();
  EXPECT_EQ(EditorText(), "gone\r\n");
  Stop();
  // The restored record comes first, and the trash file is left empty.
  EXPECT_EQ(ReadLib(QuickNotes), RecordsFileBytes({"gone\r\n", "keep\r\n"}));
  EXPECT_EQ(ReadLib(TrashFile), "");

  // Clear trash: No keeps it, Yes empties it.
  WriteLib(TrashFile, RecordsFileBytes({"old"}));
  // A trash with one record for the Clear trash check.
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  // No first, so the box appears and the trash stays; then Yes, which empties it.
  boxes->SetAnswer(IDNO);
  Command(IDM_RECORDS_CLEARTRASH);
  ASSERT_TRUE(boxes->WaitForCount(1));
  boxes->SetAnswer(IDYES);
  Command(IDM_RECORDS_CLEARTRASH);
  ASSERT_TRUE(boxes->WaitForCount(2));
  Stop();
  EXPECT_EQ(ReadLib(TrashFile), "");
}

TEST_F(NotesProgramTest, CloseButtonAndCloseCommandAndThePlacementAfterARestart) {
  WriteLib(QuickNotes, RecordsFileBytes({"a"}));
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  // A known position and size to compare after the restart.
  MoveWindow(Notes(), 120, 140, 520, 330, TRUE);
  // The menu Close hides the window.
  Command(IDM_FILE_CLOSE);
  EXPECT_FALSE(NotesVisible());
  Stop();
  // "Close" only hid it: it comes back, where it was.
  ASSERT_NO_FATAL_FAILURE(Start());
  // It shows again without -OPEN, at 120,140 with 520 by 330.
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible(); }, Patience));
  RECT r;
  GetWindowRect(Notes(), &r);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 140);
  EXPECT_EQ(r.right - r.left, 520);
  EXPECT_EQ(r.bottom - r.top, 330);
  // Maximized before the close button's WM_CLOSE, so the later -OPEN shows whether that state was
  // stored.
  ShowWindow(Notes(), SW_MAXIMIZE);
  SendMessageA(Notes(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(NotesVisible());
  Stop();
  // The close button stored it hidden.
  ASSERT_NO_FATAL_FAILURE(Start());
  // Gives the program time in which it could have shown the window.
  Sleep(1000);
  EXPECT_FALSE(NotesVisible());
  Second("-OPEN");
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible(); }, Patience));
  // Shown again by the hand-over, still maximized.
  EXPECT_TRUE(IsZoomed(Notes()));
}

TEST_F(NotesProgramTest, MenusAndMessageBoxesOnTheScreen) {
  std::vector<std::string> texts;
  // Eight two-line records; the page must still be 1 of 8 at the end.
  for (int i = 0; i < 8; ++i) texts.push_back("Record number " + std::to_string(i + 1) + "\r\nwith a second line");
  WriteLib(QuickNotes, RecordsFileBytes(texts));
  WriteLib(TrashFile, RecordsFileBytes({"trashed one", "trashed two"}));
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN"));
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  Shot("browser");
  // Posted so the page menu stays open for the picture.
  PostMessageA(Notes(), WM_COMMAND, IDC_SELECTBTN, 0);
  ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience));
  Shot("page-menu");
  SendMessageA(Notes(), WM_CANCELMODE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !MenuIsOpen(); }, Patience));
  // The questions, left open for the picture.
  boxes->SetAnswer(0);
  // With answer 0 set, the question stays open for the picture; IDNO then answers it, and the wait
  // for no open box confirms that.
  PostMessageA(Notes(), WM_COMMAND, IDM_RECORDS_DISPOSE, 0);
  ASSERT_TRUE(boxes->WaitForCount(1));
  Shot("dispose-question");
  boxes->SetAnswer(IDNO);
  ASSERT_TRUE(WaitUntil([&] { return boxes->OpenBox() == nullptr; }, Patience));
  boxes->SetAnswer(0);
  PostMessageA(Notes(), WM_COMMAND, IDM_RECORDS_CLEARTRASH, 0);
  ASSERT_TRUE(boxes->WaitForCount(2));
  Shot("clear-trash-question");
  boxes->SetAnswer(IDNO);
  ASSERT_TRUE(WaitUntil([&] { return boxes->OpenBox() == nullptr; }, Patience));
  // Each top-level menu, opened with Alt, Right along the bar and Down (Right inside a dropped menu
  // would open the File menu's Open submenu instead of going on to Edit).
  const struct {
    // Label used in picture names and failure messages.
    const char *name;
    UINT item;  // a command of that menu, so the picture is known to show it
  } menus[] = {{"menu-file", IDM_FILE_SAVE},
               {"menu-edit", IDM_EDIT_UNDO},
               {"menu-records", IDM_RECORDS_NEW},
               {"menu-clipboard", IDM_CLIPBOARD_REMOVELATEST},
               {"menu-help", IDM_HELP_ABOUT}};
  MenuReader reader;
  ASSERT_TRUE(reader.Attach(Notes()));
  for (int i = 0; i < 5; ++i) {
    const char *name = menus[i].name;
    ASSERT_NO_FATAL_FAILURE(FocusNotes());
    TapKey(VK_MENU);
    for (int k = 0; k < i; ++k) TapKey(VK_RIGHT);
    TapKey(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience)) << name;
    std::vector<MenuLine> lines;
    ASSERT_TRUE(WaitUntil([&] { return !(lines = reader.Read(Notes())).empty(); }, Patience)) << name;
    // The menu is recognised by one of its own commands at depth 0, so a submenu or the wrong menu
    // fails the check.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const MenuLine &line) { return line.depth == 0 && line.id == menus[i].item; }))
        << name << "\n" << reader.LastText();
    Shot(name);
    SendMessageA(Notes(), WM_CANCELMODE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !MenuIsOpen(); }, Patience)) << name;
  }
  // None of the menus, questions or pictures changed the shown page.
  EXPECT_EQ(PageText(), "Page 1 of 8");
}
