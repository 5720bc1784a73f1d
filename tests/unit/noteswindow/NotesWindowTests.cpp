// The notes browser in the test process: buttons, navigation, records and trash, menus, the
// editor's keys and paste, the viewer chain, the pages source and the settings it keeps.
#include <gtest/gtest.h>
#include <richedit.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "engine/ClipperSelection.h"
#include "notes/WhereIsYourSmileRes.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/unit/noteswindow/NotesWindowFixture.h"

using namespace testsupport;

namespace {

// One row of the button test: the records to fill, the record to show, and whether Previous, Next,
// New and Delete should be enabled.
struct ButtonCase {
  const char *name;
  std::vector<std::string> records;
  uint32_t current;
  bool left, right, newNote, del;
};

}  // namespace

TEST_F(NotesWindowTest, RecordButtonsFollowThePositionAndTheEditorText) {
  Create();
  // From the rows: Previous needs a record before the current one, and Next needs text in the
  // current record (" \r\n\t" counts as blank). New is always enabled, and Delete is disabled only
  // for a single blank record.
  const ButtonCase cases[] = {
      {"single blank record", {""}, 0, false, false, true, false},
      {"single record with text", {"abc"}, 0, false, true, true, true},
      {"first of two", {"a", "b"}, 0, false, true, true, true},
      {"blank last of two", {"a", " \r\n\t"}, 1, true, false, true, true},
      {"last with text", {"a", "b"}, 1, true, true, true, true},
      {"middle", {"a", "b", "c"}, 1, true, true, true, true},
  };
  for (const ButtonCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row refills the window with a new file, so no row sees records left by the one before.
    Fill(c.records);
    w->SelectNote(c.current, true, false);
    EXPECT_EQ(w->ButtonEnabled(IDC_BROWSELEFTBTN), c.left);
    EXPECT_EQ(w->ButtonEnabled(IDC_BROWSERIGHTBTN), c.right);
    EXPECT_EQ(w->ButtonEnabled(IDC_NEWNOTEBTN), c.newNote);
    EXPECT_EQ(w->ButtonEnabled(IDC_DELNOTEBTN), c.del);
    // No row deletes anything, so Restore stays disabled throughout.
    EXPECT_FALSE(w->ButtonEnabled(IDC_UNDELETEBTN)) << "empty trash";
    // Pages count from 1: record 1 of three shows "Page 2 of 3".
    EXPECT_EQ(w->PageText(), "Page " + std::to_string(c.current + 1) + " of " + std::to_string(c.records.size()));
  }
  // Typing into a blank last record enables Next at once.
  Fill({"a", ""});
  w->SelectNote(1, true, false);
  EXPECT_FALSE(w->ButtonEnabled(IDC_BROWSERIGHTBTN));
  Type("x");
  // Next follows the editor text at once, without the record being selected again.
  EXPECT_TRUE(w->ButtonEnabled(IDC_BROWSERIGHTBTN));
}

TEST_F(NotesWindowTest, NextOnTheLastRecordAddsOneOnlyAfterTextAndPreviousDropsABlankLast) {
  Create();
  Fill({"one", "two"});
  w->SelectNote(1, true, false);
  // Next on a last record that holds text appends a blank record and shows it: 2 records become 3,
  // on page 3 of 3.
  w->Clicked_BrowseRight();
  EXPECT_EQ(w->NotesCount(), 3u);
  EXPECT_EQ(w->CurrentNote(), 2u);
  EXPECT_EQ(w->PageText(), "Page 3 of 3");
  w->Clicked_BrowseRight();  // blank last record: nothing
  EXPECT_EQ(w->NotesCount(), 3u);
  EXPECT_EQ(w->CurrentNote(), 2u);
  // Previous from a blank last record removes that record.
  w->Clicked_BrowseLeft();  // the blank last record goes
  EXPECT_EQ(w->NotesCount(), 2u);
  EXPECT_EQ(w->CurrentNote(), 1u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two"}));
  w->Clicked_BrowseLeft();
  EXPECT_EQ(w->CurrentNote(), 0u);
  w->Clicked_BrowseLeft();  // at the first record: nothing
  EXPECT_EQ(w->CurrentNote(), 0u);
  EXPECT_EQ(w->NotesCount(), 2u);
}

TEST_F(NotesWindowTest, NewGoesBeforeTheCurrentRecordAndKeepsThePageNumber) {
  Create();
  Fill({"one", "two", "three"});
  w->SelectNote(1, true, false);
  EXPECT_EQ(w->PageText(), "Page 2 of 3");
  // The new blank record takes index 1 and pushes "two" to index 2, so the page number stays 2
  // while the count becomes 4.
  w->Clicked_NewNote();
  EXPECT_EQ(w->PageText(), "Page 2 of 4");
  EXPECT_EQ(w->CurrentNote(), 1u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "", "two", "three"}));
}

TEST_F(NotesWindowTest, EditsAreKeptWhenBrowsingAndUndoNeverBringsAnotherRecordBack) {
  Create();
  Fill({"first", "second"});
  Type("typed ");
  // Typed text can be undone in the record where it was typed.
  EXPECT_TRUE(SendMessageA(w->EditBox, EM_CANUNDO, 0, 0));
  w->Clicked_BrowseRight();
  // Showing another record empties the editor's undo buffer, so Undo cannot carry the first
  // record's text into the second.
  EXPECT_FALSE(SendMessageA(w->EditBox, EM_CANUNDO, 0, 0));
  w->MIClicked_Undo();
  EXPECT_EQ(w->GetNoteText(1), "second");
  EXPECT_EQ(w->GetNoteText(0), "typed first");
}

TEST_F(NotesWindowTest, DeletedRecordsGoToTheTrashAndRestoreAllPutsThemNewestFirst) {
  Create();
  Fill({"A", "B", "C", "X"});
  // Deleting at index 0 three times trashes A, then B, then C, and leaves X.
  for (int i = 0; i < 3; ++i) {
    w->SelectNote(0, true, false);
    w->Clicked_DelNote();
  }
  ASSERT_EQ(Texts(), std::vector<std::string>{"X"});
  EXPECT_EQ(w->TrashCount(), 3u);
  EXPECT_TRUE(w->ButtonEnabled(IDC_UNDELETEBTN));
  w->Clicked_RestoreAll();
  // Restore all inserts the newest entry first: C, B, A before X, and shows C.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "B", "A", "X"}));
  EXPECT_EQ(w->CurrentNote(), 0u);
  EXPECT_EQ(w->GetNoteText(w->CurrentNote()), "C");
  EXPECT_EQ(w->TrashCount(), 0u);
  EXPECT_FALSE(w->ButtonEnabled(IDC_UNDELETEBTN));
}

TEST_F(NotesWindowTest, DeletingABlankRecordTrashesNothingAndTheLastRecordIsEmptiedNotRemoved) {
  Create();
  Fill({"  \r\n", "only"});
  // The blank first record is removed without a trash entry.
  w->Clicked_DelNote();
  EXPECT_EQ(w->TrashCount(), 0u);
  EXPECT_EQ(Texts(), std::vector<std::string>{"only"});
  // The single remaining record is emptied, not removed. Its text goes to the trash, and Delete is
  // disabled for the record that is now a lone blank.
  w->Clicked_DelNote();
  EXPECT_EQ(w->NotesCount(), 1u);
  EXPECT_EQ(w->GetNoteText(0), "");
  EXPECT_EQ(w->TrashCount(), 1u);
  EXPECT_FALSE(w->ButtonEnabled(IDC_DELNOTEBTN));
}

TEST_F(NotesWindowTest, SelectPageMenuListsEveryRecordWithHintsAndMarksTheCurrentOne) {
  Create(true);
  Fill({"first line\r\nsecond", "\r\n\r\n  indented\r\nmore", "   ", "a & b"});
  w->SelectNote(1, true, false);
  HMENU menu = CreatePopupMenu();
  std::vector<int> clicked;
  // The lambda records each tag the menu hands back.
  w->BuildNotesMenu(menu, MenuImageNote, true, [&](int tag) { clicked.push_back(tag); });
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  // A caption is the record's first non-blank line without its leading spaces, with '&' doubled.
  // The hint is "[Text]" followed by the text from that line on, indent kept. A blank record has
  // an empty hint.
  const char *captions[] = {"first line", "indented", "          ", "a && b"};
  const char *hints[] = {"[Text]first line\r\nsecond", "[Text]  indented\r\nmore", "", "[Text]a & b"};
  for (int i = 0; i < 4; ++i) {
    char text[256] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text), captions[i]) << i;
    const UINT id = GetMenuItemID(menu, i);
    EXPECT_EQ(w->MenuItemHint(id), hints[i]) << i;
    // Only the current record, index 1, is checked.
    EXPECT_EQ((GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0, i == 1) << i;
  }
  // Choosing an item runs its handler with its tag.
  SendMessageA(w->Handle(), WM_COMMAND, GetMenuItemID(menu, 2), 0);
  EXPECT_EQ(clicked, std::vector<int>{2});
  DestroyMenu(menu);
}

TEST_F(NotesWindowTest, TrashMenuOffersClearAndRestoreAllThenTheEntriesNewestFirst) {
  Create();
  Fill({"oldest", "middle", "newest", "keep"});
  // Deleting at index 0 three times trashes oldest, middle and newest, in that order.
  for (int i = 0; i < 3; ++i) {
    w->SelectNote(0, true, false);
    w->Clicked_DelNote();
  }
  HMENU menu = CreatePopupMenu();
  w->BuildTrashMenu(menu, true);
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[256] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    items.push_back(text);
  }
  // The empty string is the separator, and the entries follow newest first.
  EXPECT_EQ(items, (std::vector<std::string>{"Clear trash basket", "Restore all", "", "newest", "middle", "oldest"}));
  // Restoring one entry puts it before the current record and shows it.
  SendMessageA(w->Handle(), WM_COMMAND, GetMenuItemID(menu, 4), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"middle", "keep"}));
  EXPECT_EQ(w->CurrentNote(), 0u);
  w->BuildTrashMenu(menu, false);
  // Building again into the same menu without the "Clear" item replaces the old items and leaves
  // two entries.
  EXPECT_EQ(GetMenuItemCount(menu), 4) << "Restore all, separator, two entries";
  DestroyMenu(menu);
}

TEST_F(NotesWindowTest, ClearTrashAsksFirstAndNoKeepsTheTrash) {
  Create();
  Fill({"gone", "keep"});
  w->Clicked_DelNote();
  ASSERT_EQ(w->TrashCount(), 1u);
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDNO);
    // Answered No, so the trash must keep its entry.
    w->Clicked_ClearTrashBasket();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text,
              "It will permanently delete all records from trash basket.\nDo you want to proceed?");
    EXPECT_TRUE(boxes.Seen()[0].question);
  }
  EXPECT_EQ(w->TrashCount(), 1u);
  MessageBoxWatcher boxes(GetCurrentProcessId(), IDYES);
  w->Clicked_ClearTrashBasket();
  EXPECT_EQ(w->TrashCount(), 0u);
}

TEST_F(NotesWindowTest, DisposeAsksOnlyForTextAndDeletesWithoutTrash) {
  Create();
  Fill({"precious", "", "other"});
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDNO);
    // Answered No: the question names a permanent delete, and nothing is removed.
    w->MIClicked_Dispose();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Delete current page permanently (without recovery)?"});
  }
  EXPECT_EQ(w->NotesCount(), 3u);
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDYES);
    // Yes deletes "precious", and the blank record after it becomes current.
    w->MIClicked_Dispose();
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "other"}));
  MessageBoxWatcher boxes(GetCurrentProcessId(), IDYES);
  w->MIClicked_Dispose();  // blank: no question
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(Texts(), std::vector<std::string>{"other"});
  // Dispose never puts anything in the trash.
  EXPECT_EQ(w->TrashCount(), 0u);
}

TEST_F(NotesWindowTest, ARequestFromTheCommandLineWaitsForTheDisposeQuestion) {
  Create();
  Fill({"precious", "other"});
  // While the question waits, another process asks to bring the window to the front: that runs
  // after the answer, and the confirmed question still deletes the page it was about.
  MessageBoxWatcher boxes(GetCurrentProcessId(), 0);
  bool ranInside = false;
  UINT_PTR timer = 0;
  struct Ctx {
    TWhereIsYourSmile *w;
    MessageBoxWatcher *boxes;
    bool *ranInside;
    UINT_PTR *timer;
  } ctx{w.get(), &boxes, &ranInside, &timer};
  // The timer fires every 200 ms on the test thread. The question's message loop dispatches it, so
  // the request below is made while the box is open.
  ThreadTimers::Start(timer, 200, [](void *p) {
    auto *c = static_cast<Ctx *>(p);
    // Ticks that come before the box shows do nothing.
    if (!c->boxes->OpenBox()) return;
    ThreadTimers::Stop(*c->timer);
    // ranInside is true only if the request took effect before returning here, that is, inside the
    // question.
    c->w->OpenFromCommandLine("");
    *c->ranInside = IsWindowVisible(c->w->Handle()) != FALSE;
    // Answering Yes from the callback closes the question, so MIClicked_Dispose returns.
    c->boxes->SetAnswer(IDYES);
  }, &ctx);
  w->MIClicked_Dispose();
  // Stopped here as well in case the box never opened and the callback never stopped the timer.
  ThreadTimers::Stop(timer);
  EXPECT_FALSE(ranInside) << "the request ran inside the question";
  EXPECT_EQ(Texts(), std::vector<std::string>{"other"});
  // The request runs once the question is gone, and the window gets up to 5000 ms to show.
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w->Handle()) != FALSE; }, 5000));
}

TEST_F(NotesWindowTest, CopyWithoutSelectionCopiesTheWholeRecord) {
  Create();
  Fill({"whole\r\nrecord"});
  // Caret at position 2 with nothing selected.
  SendMessageA(w->EditBox, EM_SETSEL, 2, 2);
  w->Clicked_Copy();
  EXPECT_EQ(GetClipboardText().value_or(""), "whole\r\nrecord");
  // With characters 0 to 5 selected, only that part is copied.
  SendMessageA(w->EditBox, EM_SETSEL, 0, 5);
  w->Clicked_Copy();
  EXPECT_EQ(GetClipboardText().value_or(""), "whole");
}

TEST_F(NotesWindowTest, PastingIsPlainTextAndReadsAnUnterminatedBlockOnlyWithinItsSize) {
  Create();
  Fill({""});
  // Another program's block without a terminating NUL.
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, Bytes{'a', 'b', 'c'}}}));
  SendMessageA(w->EditBox, WM_PASTE, 0, 0);
  // Wine terminates a text block within its size itself; nothing past the block is read either way.
  const std::string text = w->GetNoteText(0);
  EXPECT_TRUE(text == "abc" || text == "ab") << text;
  // The paste marks the editor as modified, as typing does.
  EXPECT_TRUE(SendMessageA(w->EditBox, EM_GETMODIFY, 0, 0));
}

TEST_F(NotesWindowTest, AnOversizedPasteIsRefusedWholeNotCut) {
  Create();
  Fill({"12345"});
  // Limit of 10 characters with "12345" already in: "abcdefghij" would make 15 and is refused
  // whole, while "abcde" makes exactly 10 and goes in.
  SendMessageA(w->EditBox, EM_EXLIMITTEXT, 0, 10);
  SendMessageA(w->EditBox, EM_SETSEL, 5, 5);
  ASSERT_TRUE(SetClipboardText("abcdefghij"));
  SendMessageA(w->EditBox, WM_PASTE, 0, 0);
  EXPECT_EQ(w->GetNoteText(0), "12345");
  ASSERT_TRUE(SetClipboardText("abcde"));
  SendMessageA(w->EditBox, WM_PASTE, 0, 0);
  EXPECT_EQ(w->GetNoteText(0), "12345abcde");
}

TEST_F(NotesWindowTest, TheViewerChainForwardsARemovalEvenWhenTheLastViewerLeaves) {
  Create();
  // A viewer of our own after the window: chain messages must reach it.
  struct Probe {
    // Each WM_CHANGECBCHAIN pair is kept in the vector whose address is in GWLP_USERDATA. That
    // value is null until it is set, so earlier messages are not recorded.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_CHANGECBCHAIN) {
        auto *seen = reinterpret_cast<std::vector<std::pair<WPARAM, LPARAM>> *>(GetWindowLongPtrA(h, GWLP_USERDATA));
        if (seen) seen->push_back({wp, lp});
        return 0;
      }
      return DefWindowProcA(h, m, wp, lp);
    }
  };
  WNDCLASSA wc{};
  wc.lpfnWndProc = &Probe::Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "NotesChainProbe";
  RegisterClassA(&wc);
  HWND probe = CreateWindowA("NotesChainProbe", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  std::vector<std::pair<WPARAM, LPARAM>> seen;
  SetWindowLongPtrA(probe, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  // The probe becomes the viewer the window forwards to.
  w->NextViewer = probe;
  // Any handle other than the probe's reads to the window as some other viewer leaving.
  HWND leaving = reinterpret_cast<HWND>(0x1234);
  // For WM_CHANGECBCHAIN, wParam is the leaving window and lParam its follower, here 0 as for a
  // last viewer. The window must still pass the message on.
  SendMessageA(w->Handle(), WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(leaving), 0);
  ASSERT_EQ(seen.size(), 1u) << "the last viewer's removal was not passed on";
  EXPECT_EQ(seen[0].first, reinterpret_cast<WPARAM>(leaving));
  // The next viewer itself leaving: its follower becomes the next one, nothing is sent.
  SendMessageA(w->Handle(), WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(probe), 0);
  // The follower given was 0, so the next viewer becomes null.
  EXPECT_EQ(w->NextViewer, nullptr);
  EXPECT_EQ(seen.size(), 1u);
  DestroyWindow(probe);
}

TEST_F(NotesWindowTest, ThePagesSourceGivesTheLiveTextAndAShortPreview) {
  Create();
  // 10000 characters is more than the 4096 the preview asks for.
  Fill({std::string(10000, 'x'), "second"});
  const selection::TSelectionPages *pages = selection::SelectionPages();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->PageCount(), 2u);
  EXPECT_EQ(pages->Title(), w->FileCaption(w->NotesFilePath(), false));
  EXPECT_EQ(pages->Title().rfind("Fill", 0), 0u);
  // The preview is cut to the length asked for.
  EXPECT_EQ(pages->PagePreview(0, 4096).size(), 4096u);
  EXPECT_EQ(pages->PageText(1), "second");
  // Unsaved edits of the current record are what a page gives.
  w->SelectNote(1, true, false);
  SendMessageA(w->EditBox, EM_SETSEL, 0, -1);
  Type("edited");
  EXPECT_EQ(pages->PageText(1), "edited");
  EXPECT_EQ(pages->PagePreview(1, 3), "edi");
  Destroy();
  // Destroying the window removes its pages source.
  EXPECT_EQ(selection::SelectionPages(), nullptr);
}

TEST_F(NotesWindowTest, CloseButtonStoresHiddenButTheCloseCommandDoesNot) {
  Create(true);
  EXPECT_TRUE(IsWindowVisible(w->Handle()));
  EXPECT_TRUE(GetPropBool(QLNotesSubkey, "Visible", false));
  // The Close command hides the window but leaves the stored Visible value true.
  w->MIClicked_Close();
  EXPECT_FALSE(IsWindowVisible(w->Handle()));
  EXPECT_TRUE(GetPropBool(QLNotesSubkey, "Visible", false));
  w->ShowInFront();
  // WM_CLOSE, as the close button sends, hides the window and stores Visible as false.
  SendMessageA(w->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(w->Handle()));
  EXPECT_TRUE(IsWindow(w->Handle())) << "closing hides, never destroys";
  EXPECT_FALSE(GetPropBool(QLNotesSubkey, "Visible", true));
}

TEST_F(NotesWindowTest, PlacementStateAndCurrentRecordAreStoredAtDestruction) {
  Create(true);
  Fill({"a", "b", "c"});
  w->SelectNote(2, true, false);
  MoveWindow(w->Handle(), 100, 120, 500, 300, TRUE);
  Destroy();
  // Position and size are stored exactly as given to MoveWindow, along with the current record
  // index 2.
  EXPECT_EQ(GetPropInt(QLNotesSubkey, "xPos", -1), 100);
  EXPECT_EQ(GetPropInt(QLNotesSubkey, "yPos", -1), 120);
  EXPECT_EQ(GetPropInt(QLNotesSubkey, "Width", -1), 500);
  EXPECT_EQ(GetPropInt(QLNotesSubkey, "Height", -1), 300);
  EXPECT_EQ(GetPropInt(QLNotesSubkey, "WndState", -1), 0);
  EXPECT_EQ(GetPropInt(QLNotesSubkey, "CurrentNote", -1), 2);
}

TEST_F(NotesWindowTest, AStoredRectangleOffTheScreenOrTooSmallStillShowsAReachableWindow) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Rows: past the bottom right of the screen, far past the top left, smaller than the minimum
  // size, and an unknown state value.
  const struct { int x, y, w, h, state; } cases[] = {
      {screenW + 500, screenH + 500, 400, 300, 0},
      {-5000, -5000, 400, 300, 0},
      {10, 10, 5, 5, 0},
      {10, 10, 400, 300, 77},
  };
  for (const auto &c : cases) {
    SetPropInt(QLNotesSubkey, "xPos", c.x);
    SetPropInt(QLNotesSubkey, "yPos", c.y);
    SetPropInt(QLNotesSubkey, "Width", c.w);
    SetPropInt(QLNotesSubkey, "Height", c.h);
    SetPropInt(QLNotesSubkey, "WndState", c.state);
    Create(true);
    RECT r;
    GetWindowRect(w->Handle(), &r);
    EXPECT_TRUE(IsWindowVisible(w->Handle()));
    EXPECT_FALSE(IsIconic(w->Handle()));
    // Each window shows, is not minimized and is at least its minimum size. Its top is on the
    // screen, and more than 20 pixels of it lie inside the screen horizontally.
    EXPECT_GE(r.right - r.left, NotesMinWidth);
    EXPECT_GE(r.bottom - r.top, NotesMinHeight);
    EXPECT_GE(r.top, 0);
    EXPECT_LT(r.top, screenH - 20);
    EXPECT_GT(r.right, 20);
    EXPECT_LT(r.left, screenW - 20);
    Destroy();
  }
}

TEST_F(NotesWindowTest, TheWindowKeepsItsMinimumSize) {
  Create(true);
  MoveWindow(w->Handle(), 50, 50, 20, 20, TRUE);
  RECT r;
  GetWindowRect(w->Handle(), &r);
  // MoveWindow to 20 by 20 is clamped to exactly the minimum size.
  EXPECT_EQ(r.right - r.left, NotesMinWidth);
  EXPECT_EQ(r.bottom - r.top, NotesMinHeight);
  Shot("minimum-size");
}

TEST_F(NotesWindowTest, ShowsRecordsWithPageText) {
  Create(true);
  Fill({"abc\r\nsecond line\r\n", "Shopping list\r\n  milk\r\n", "third"});
  w->SelectNote(1, true, true);
  EXPECT_EQ(w->PageText(), "Page 2 of 3");
  EXPECT_EQ(w->Caption(), w->FileCaption(w->NotesFilePath(), false));
  Shot("records");
}


TEST_F(NotesWindowTest, AtTheLimitEveryInsertionShowsOneMessageAndChangesNothing) {
  // 10000 records, which these tests treat as the limit for one file.
  std::vector<std::string> lines;
  for (int i = 0; i < 10000; ++i) lines.push_back("r" + std::to_string(i));
  const std::string path = folder + "\\Full.QuillClipsLib";
  WriteFileBytes(path, RecordsOf(lines));
  Create();
  MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
  ASSERT_TRUE(w->OpenNotesFile(path, false, false));
  ASSERT_EQ(w->NotesCount(), 10000u);
  // Opening a full file shows no message.
  EXPECT_EQ(boxes.Count(), 0u);
  w->Clicked_NewNote();
  // WaitForCount with one argument uses the watcher's own timeout.
  ASSERT_TRUE(boxes.WaitForCount(1));
  EXPECT_TRUE(boxes.Seen()[0].text.rfind("Dear user,\nyou reached the per-file-limit of records...", 0) == 0);
  EXPECT_EQ(w->NotesCount(), 10000u);
  w->SelectNote(9999, true, false);
  // Next on the last record, which holds text, would add a record, so it is refused with the
  // second message.
  w->Clicked_BrowseRight();
  ASSERT_TRUE(boxes.WaitForCount(2));
  EXPECT_EQ(w->NotesCount(), 10000u);
  EXPECT_EQ(w->PageText(), "Page 10000 of 10000");
  // "New from clipboard", at the end and before the current record: one message each, and the
  // clipboard's text goes nowhere.
  const std::string last = w->GetNoteText(9999);
  ASSERT_TRUE(SetClipboardText("from the clipboard"));
  // At the end (true) and before the current record (false), each call is refused with its own
  // message: boxes 3 and 4.
  EXPECT_FALSE(w->NewRecordFromClipboard(true));
  ASSERT_TRUE(boxes.WaitForCount(3));
  EXPECT_FALSE(w->NewRecordFromClipboard(false));
  ASSERT_TRUE(boxes.WaitForCount(4));
  // Exactly four, so no call showed a second box.
  EXPECT_EQ(boxes.Count(), 4u);
  EXPECT_EQ(w->NotesCount(), 10000u);
  EXPECT_EQ(w->GetNoteText(9999), last);
}

TEST_F(NotesWindowTest, NewFromClipboardFillsABlankLastRecordOrAddsOneWithThePlainText) {
  Create();
  Fill({"one", "two", ""});
  const UINT rtf = RegisterFormat("Rich Text Format");
  // The same words as plain text and as RTF. The plain text is what goes into the record.
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, std::string("plain words") + '\0'},
                                   {rtf, std::string("{\\rtf1 rich words}") + '\0'}}));
  // At the end: the blank last record takes the text.
  EXPECT_TRUE(w->NewRecordFromClipboard(true));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "plain words"}));
  EXPECT_EQ(w->CurrentNote(), 2u);
  // The last record holds text now: a new one follows it.
  EXPECT_TRUE(w->NewRecordFromClipboard(true));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "plain words", "plain words"}));
  EXPECT_EQ(w->PageText(), "Page 4 of 4");
  // Not at the end: before the current record, which the new one replaces as current.
  w->SelectNote(1, true, false);
  ASSERT_TRUE(SetClipboardText("x\r\ny"));
  // Inserted before index 1: the new record takes index 1, "two" moves to 2, and the page reads 2
  // of 5.
  EXPECT_TRUE(w->NewRecordFromClipboard(false));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "x\r\ny", "two", "plain words", "plain words"}));
  EXPECT_EQ(w->PageText(), "Page 2 of 5");
  // No text on the clipboard: nothing at all.
  ASSERT_TRUE(EmptyTheClipboard());
  EXPECT_FALSE(w->NewRecordFromClipboard(true));
  EXPECT_FALSE(w->NewRecordFromClipboard(false));
  EXPECT_EQ(w->NotesCount(), 5u);
  // A read-only file takes nothing either.
  const std::string lfOnly = folder + "\LfOnly.QuillClipsLib";
  WriteFileBytes(lfOnly, "#0 begin\n  a\n#0 end\n");
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    // The LF-only file opens read-only after a box, which is confirmed here.
    ASSERT_TRUE(w->OpenNotesFile(lfOnly, false, false));
  }
  ASSERT_TRUE(w->ReadOnly());
  ASSERT_TRUE(SetClipboardText("refused"));
  const uint32_t count = w->NotesCount();
  EXPECT_FALSE(w->NewRecordFromClipboard(true));
  EXPECT_FALSE(w->NewRecordFromClipboard(false));
  EXPECT_EQ(w->NotesCount(), count);
  // "refused" reached no record.
  EXPECT_EQ(w->GetNoteText(0).find("refused"), std::string::npos);
}

TEST_F(NotesWindowTest, RestoreAllNearTheLimitStopsAtTheFirstRefusalWithOneMessage) {
  std::vector<std::string> lines;
  for (int i = 0; i < 10000; ++i) lines.push_back("r" + std::to_string(i));
  const std::string path = folder + "\\Full.QuillClipsLib";
  WriteFileBytes(path, RecordsOf(lines));
  Create();
  MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
  ASSERT_TRUE(w->OpenNotesFile(path, false, false));
  // Three deletes at the current record move three records to the trash: 10000 becomes 9997.
  for (int i = 0; i < 3; ++i) w->Clicked_DelNote();
  ASSERT_EQ(w->TrashCount(), 3u);
  ASSERT_EQ(w->NotesCount(), 9997u);
  // Two more records fill the file; restoring the three brings one back and stops.
  w->Clicked_NewNote();
  w->Clicked_NewNote();
  ASSERT_EQ(w->NotesCount(), 9999u);
  // The first restore reaches 10000 and the next is refused. The rest stays in the trash, 2
  // entries.
  w->Clicked_RestoreAll();
  EXPECT_EQ(w->NotesCount(), 10000u);
  EXPECT_EQ(w->TrashCount(), 2u);
  // A pause, so that any further box would have shown before the count is taken.
  Sleep(300);
  EXPECT_EQ(boxes.Count(), 1u) << "one message, not one per entry";
}

TEST_F(NotesWindowTest, AnUntouchedCurrentRecordIsWrittenBackByteForByte) {
  std::string odd;
  // Every byte value from 1 to 255 except CR, LF and 0x1A: 252 characters on one line.
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n' && c != 0x1A) odd += static_cast<char>(c);
  const std::string path = folder + "\\Odd.QuillClipsLib";
  const std::string bytes = RecordsOf({odd, "plain"});
  WriteFileBytes(path, bytes);
  Create();
  ASSERT_TRUE(w->OpenNotesFile(path, false, false));
  w->SelectNote(1, true, false);
  // Caret at the start, so typing "x" gives "xplain".
  SendMessageA(w->EditBox, EM_SETSEL, 0, 0);
  Type("x");
  w->SelectNote(0, true, false);  // the odd record is current again, untouched
  w->SaveNow();
  // The untouched record returns byte for byte, and only the edited one changes.
  EXPECT_EQ(ReadFileBytes(path), RecordsOf({odd, "xplain"}));
}

TEST_F(NotesWindowTest, CtrlVAndShiftInsertChangeNothingInAReadOnlyFile) {
  const std::string path = folder + "\\Locked.QuillClipsLib";
  WriteFileBytes(path, RecordsOf({"fixed"}));
  // The read-only attribute makes the window open the file read-only with one message.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  Create();
  {
    MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
    ASSERT_TRUE(w->OpenNotesFile(path, false, false));
    EXPECT_EQ(boxes.Count(), 1u) << "the read-only message";
  }
  ASSERT_TRUE(w->ReadOnly());
  // The caption marks read-only mode, and Paste and New are disabled.
  EXPECT_EQ(w->Caption(), "Locked [Read only]");
  EXPECT_FALSE(w->ButtonEnabled(IDC_PASTEBTN));
  EXPECT_FALSE(w->ButtonEnabled(IDC_NEWNOTEBTN));
  ASSERT_TRUE(SetClipboardText("pasted"));
  {
    HeldKeys ctrl({VK_CONTROL});
    // Key down, then the character message a real Ctrl+V also sends. HeldKeys makes Ctrl read as
    // down in between.
    SendMessageA(w->EditBox, WM_KEYDOWN, 'V', 1);
    SendMessageA(w->EditBox, WM_CHAR, 0x16, 1);
  }
  {
    HeldKeys shift({VK_SHIFT});
    SendMessageA(w->EditBox, WM_KEYDOWN, VK_INSERT, 1);
  }
  // WM_PASTE sent straight to the editor is refused too.
  SendMessageA(w->EditBox, WM_PASTE, 0, 0);
  EXPECT_EQ(w->GetNoteText(0), "fixed\r\n");
  char text[64] = "";
  GetWindowTextA(w->EditBox, text, sizeof text);
  EXPECT_STREQ(text, "fixed\r\n");
  // Saving after all the attempts leaves the bytes unchanged. The attribute is cleared before the
  // file is read back.
  w->SaveNow();
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(path), RecordsOf({"fixed"}));
}

TEST_F(NotesWindowTest, CtrlVPastesPlainTextAtTheCaret) {
  Create();
  Fill({"ab"});
  ASSERT_TRUE(SetClipboardText("XY"));
  w->RefreshControls();
  // Caret between "a" and "b", so the paste gives "aXYb".
  SendMessageA(w->EditBox, EM_SETSEL, 1, 1);
  {
    HeldKeys ctrl({VK_CONTROL});
    SendMessageA(w->EditBox, WM_KEYDOWN, 'V', 1);
    SendMessageA(w->EditBox, WM_CHAR, 0x16, 1);
  }
  EXPECT_EQ(w->GetNoteText(0), "aXYb");
}

namespace {

// Takes a screenshot while a menu of the window is open, then closes the menu.
struct MenuShot {
  std::string name;
  // Set by ThreadTimers::Start and stopped by the callback on its first run.
  UINT_PTR timer = 0;
  bool taken = false;
};

void ShootOpenMenu(void *p) {
  auto *shot = static_cast<MenuShot *>(p);
  // The timer fires inside the menu's loop. It stops itself first so it runs once, and EndMenu
  // then closes the menu so the click handler returns.
  ThreadTimers::Stop(shot->timer);
  RequestScreenshot("notes-" + shot->name, 300);
  shot->taken = true;
  EndMenu();
}

}  // namespace

TEST_F(NotesWindowTest, PageAndTrashMenusOnTheScreen) {
  Create(true);
  Fill({"Shopping list\r\nmilk", "Phone numbers", "  indented first line", "", "a & b and a long line that the "
        "menu cannot show whole because it is much wider than two sevenths of the screen"});
  // Two deletes at index 0 trash the first two records, so the trash menu has entries. Index 1 is
  // then the blank record.
  w->Clicked_DelNote();
  w->Clicked_DelNote();
  w->SelectNote(1, true, true);
  MenuShot shot{"select-page-menu"};
  ThreadTimers::Start(shot.timer, 400, &ShootOpenMenu, &shot);
  // Blocks in the menu until ShootOpenMenu ends it.
  w->Clicked_SelectNote();
  EXPECT_TRUE(shot.taken);
  MenuShot trash{"trash-menu"};
  ThreadTimers::Start(trash.timer, 400, &ShootOpenMenu, &trash);
  w->Clicked_Undelete();
  EXPECT_TRUE(trash.taken);
}

TEST_F(NotesWindowTest, AtCreationTheDefaultNotesFileInClipsLibIsOpenedAndCreated) {
  Create();
  const std::string expected = folder + "\\ClipsLib\\Quick notes.QuillClipsLib";
  // lstrcmpiA compares without case.
  EXPECT_EQ(lstrcmpiA(w->NotesFilePath().c_str(), expected.c_str()), 0) << w->NotesFilePath();
  EXPECT_NE(GetFileAttributesA(expected.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(w->Caption(), "Quick notes");
  EXPECT_EQ(w->PageText(), "Page 1 of 1");
  // Create() without an argument leaves the window hidden.
  EXPECT_FALSE(IsWindowVisible(w->Handle()));
}

namespace {

// The check marks and radio style of the paste mode items of a menu, in the order given.
std::string PasteModeMarks(HMENU menu, std::initializer_list<UINT> ids) {
  std::string marks;
  for (UINT id : ids) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    // A missing item returns "missing " and its id, which no expected mark string equals.
    if (!GetMenuItemInfoA(menu, id, FALSE, &info)) return "missing " + std::to_string(id);
    // 'o' is checked in radio style, 'v' is checked without it, and '.' is unchecked.
    marks += (info.fState & MFS_CHECKED) ? ((info.fType & MFT_RADIOCHECK) ? 'o' : 'v') : '.';
  }
  return marks;
}

struct PasteLockShot {
  UINT_PTR timer = 0;
  bool shoot = false;
  std::string marks;
  // The popup whose marks are read while Clicked_PasteLock keeps it open.
  HMENU menu = nullptr;
};

void ReadOpenPasteLockMenu(void *p) {
  auto *s = static_cast<PasteLockShot *>(p);
  ThreadTimers::Stop(s->timer);
  // Reads the marks while the popup is still open, then closes it so the click returns.
  s->marks = PasteModeMarks(s->menu, {IDM_UNLOCKPASTE, IDM_LOCK_CARET, IDM_LOCK_TOP, IDM_LOCK_BOTTOM});
  if (s->shoot) RequestScreenshot("notes-paste-mode-menu", 300);
  EndMenu();
}

}  // namespace

TEST_F(NotesWindowTest, PasteModesMarkBothMenusTheCaptionAndThePasteButton) {
  Create(true);
  Fill({"one", "two"});
  const std::string file = w->FileCaption(w->NotesFilePath(), false);
  ASSERT_TRUE(EmptyTheClipboard());
  w->RefreshControls();
  // At creation: off, "Paste manually only" and "Off" marked.
  EXPECT_EQ(w->AutoPasteMode, 0);
  // At creation only "Paste manually only" is checked, in radio style.
  EXPECT_EQ(PasteModeMarks(w->PasteLockMenu, {IDM_UNLOCKPASTE, IDM_LOCK_CARET, IDM_LOCK_TOP, IDM_LOCK_BOTTOM}), "o...");
  const char *names[] = {"Paste manually only", "Automatically - follow caret", "Auto - on top of page",
                         "Auto - at the bottom"};
  const char *editNames[] = {"Off", "Follow caret", "On top", "At bottom"};
  const UINT lockIds[] = {IDM_UNLOCKPASTE, IDM_LOCK_CARET, IDM_LOCK_TOP, IDM_LOCK_BOTTOM};
  const UINT editIds[] = {IDM_AUTOPASTE_OFF, IDM_AUTOPASTE_CARET, IDM_AUTOPASTE_TOP, IDM_AUTOPASTE_BOTTOM};
  for (int i = 0; i < 4; ++i) {
    char text[128] = "";
    GetMenuStringA(w->PasteLockMenu, lockIds[i], text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, names[i]);
    GetMenuStringA(w->MainMenu, editIds[i], text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, editNames[i]);
  }
  // "Off" is followed by a separator in the "Auto paste" submenu.
  HMENU autoPaste = GetSubMenu(GetSubMenu(w->MainMenu, 1), 2);
  ASSERT_NE(autoPaste, nullptr);
  EXPECT_EQ(GetMenuItemCount(autoPaste), 5);
  // The separator at position 1 has id 0.
  EXPECT_EQ(GetMenuItemID(autoPaste, 1), 0u);
  EXPECT_EQ(GetMenuState(autoPaste, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));

  const char *expected[] = {"o...", ".o..", "..o.", "...o"};
  // Each mode chosen once from each menu (order: the "Edit" items, then the paste mode menu's).
  for (int round = 0; round < 2; ++round) {
    // The order 1, 2, 3, 0 changes the mode at every step and ends each round with it off.
    for (int mode : {1, 2, 3, 0}) {
      SendMessageA(w->Handle(), WM_COMMAND, round == 0 ? editIds[mode] : lockIds[mode], 0);
      SCOPED_TRACE("round " + std::to_string(round) + " mode " + std::to_string(mode));
      EXPECT_EQ(w->AutoPasteMode, mode);
      // An automatic mode adds " [Auto paste]" to the caption and keeps the paste button down.
      EXPECT_EQ(w->Caption(), mode ? file + " [Auto paste]" : file);
      EXPECT_EQ(w->ButtonDown(IDC_PASTEBTN), mode != 0);
      // The clipboard is empty: only an automatic mode leaves the button enabled (to switch it off).
      EXPECT_EQ(w->ButtonEnabled(IDC_PASTEBTN), mode != 0);
      // The Edit menu's click handler runs first, as opening the menu would.
      w->MIClicked_Edit();
      EXPECT_EQ(PasteModeMarks(w->MainMenu, {IDM_AUTOPASTE_OFF, IDM_AUTOPASTE_CARET, IDM_AUTOPASTE_TOP,
                                             IDM_AUTOPASTE_BOTTOM}),
                expected[mode]);
      PasteLockShot shot;
      shot.menu = w->PasteLockMenu;
      shot.shoot = round == 1 && mode == 3;
      // 50 ms to read the marks, or 400 ms in the one step that also takes a screenshot.
      ThreadTimers::Start(shot.timer, shot.shoot ? 400 : 50, &ReadOpenPasteLockMenu, &shot);
      // Blocks in the popup until the timer callback ends it.
      w->Clicked_PasteLock();
      EXPECT_EQ(shot.marks, expected[mode]);
    }
  }

  // "Paste" (button, menu, Ctrl+V) with a mode on only switches it off.
  ASSERT_TRUE(SetClipboardText("pasted"));
  w->SetAutoPasteMode(1);
  // With a mode on, the Paste command only turns it off, so the text stays "one".
  SendMessageA(w->Handle(), WM_COMMAND, IDM_EDIT_PASTE, 0);
  EXPECT_EQ(w->AutoPasteMode, 0);
  EXPECT_FALSE(w->ButtonDown(IDC_PASTEBTN));
  EXPECT_EQ(w->GetNoteText(0), "one");
  w->SetAutoPasteMode(3);
  {
    HeldKeys ctrl({VK_CONTROL});
    SendMessageA(w->EditBox, WM_KEYDOWN, 'V', 1);
    SendMessageA(w->EditBox, WM_CHAR, 0x16, 1);
  }
  EXPECT_EQ(w->AutoPasteMode, 0);
  EXPECT_EQ(w->GetNoteText(0), "one");
  // Off, the button pastes and comes up again.
  SendMessageA(w->EditBox, EM_SETSEL, 3, 3);
  // With the mode off, the button pastes at the caret: "one" followed by "pasted".
  SendMessageA(w->Handle(), WM_COMMAND, IDC_PASTEBTN, 0);
  EXPECT_EQ(w->GetNoteText(0), "onepasted");
  EXPECT_FALSE(w->ButtonDown(IDC_PASTEBTN));

  // Selecting the record already shown keeps the mode; another record switches it off.
  w->SetAutoPasteMode(2);
  // Selecting record 0 again, the one already shown, keeps mode 2.
  w->SelectNote(0, true, false);
  EXPECT_EQ(w->AutoPasteMode, 2);
  w->Clicked_BrowseRight();
  EXPECT_EQ(w->AutoPasteMode, 0);
  EXPECT_EQ(w->Caption(), file);
  EXPECT_FALSE(w->ButtonDown(IDC_PASTEBTN));
  // Opening a file switches it off too.
  w->SetAutoPasteMode(1);
  // "Other" with the extension added is opened in ClipsLib, and opening a file resets the mode.
  ASSERT_TRUE(w->OpenNotesFile("Other", true, false));
  EXPECT_EQ(w->AutoPasteMode, 0);
  EXPECT_EQ(w->Caption(), "Other");
}

TEST_F(NotesWindowTest, EveryWayOfPastingTakesThePlainTextBesideRichText) {
  Create();
  Fill({"<>"});
  // RTF is registered by name and placed beside CF_TEXT holding "plain".
  const UINT rtf = RegisterFormat("Rich Text Format");
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, std::string("plain") + '\0'},
                                   {rtf, std::string("{\\rtf1\\ansi {\\b rich} words}") + '\0'}}));
  w->RefreshControls();
  struct Way {
    const char *name;
    std::function<void()> paste;
  };
  const std::vector<Way> ways = {
      {"Ctrl+V", [&] {
         HeldKeys ctrl({VK_CONTROL});
         SendMessageA(w->EditBox, WM_KEYDOWN, 'V', 1);
         SendMessageA(w->EditBox, WM_CHAR, 0x16, 1);
       }},
      {"Shift+Insert", [&] {
         HeldKeys shift({VK_SHIFT});
         SendMessageA(w->EditBox, WM_KEYDOWN, VK_INSERT, 1);
       }},
      {"Paste", [&] { SendMessageA(w->Handle(), WM_COMMAND, IDM_EDIT_PASTE, 0); }},
      {"WM_PASTE", [&] { SendMessageA(w->EditBox, WM_PASTE, 0, 0); }},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    // Before each way the editor is reset to "<>" with the caret between the brackets, so every
    // result must be "<plain>".
    SendMessageA(w->EditBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("<>"));
    SendMessageA(w->EditBox, EM_SETSEL, 1, 1);
    way.paste();
    char text[64] = "";
    GetWindowTextA(w->EditBox, text, sizeof text);
    EXPECT_STREQ(text, "<plain>");
  }
}
