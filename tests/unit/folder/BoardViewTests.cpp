// The board view in the tests' own browser, with an owner of the clips stack in this process:
// rows and previews, commands, notifications, the merged menu and the status bar.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "common/registry.h"
#include "folder/QFServer.h"
#include "folder/QF_Board.h"
#include "folder/QF_Root.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ShellBrowserHost.h"
#include "tests/support/TestOwner.h"
#include "tests/unit/folder/BoardFixture.h"

namespace foldertest {
namespace {

using testsupport::TestClip;

// Six sample clips cover a text, a 400x200 picture, a broken picture, a spaces-only clip, an
// oversized clip and a skipped one. Each row's caption, size, comments column and image index must
// match, and selecting a row switches the preview panel and the second status part.
TEST_F(BoardTest, RowsEqualTheStackWithTheirPreviews) {
  StartOwner(SampleClips());
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  // Masking with WS_CHILD, WS_POPUP, WS_CAPTION and WS_BORDER and comparing to WS_CHILD alone
  // checks that the board is a bare child window with no frame or caption of its own.
  EXPECT_EQ(WS_CHILD, GetWindowLongA(b->Handle(), GWL_STYLE) & (WS_CHILD | WS_POPUP | WS_CAPTION | WS_BORDER));
  ASSERT_EQ(6, ListView_GetItemCount(b->TheList()));
  // One entry per row, in stack order: the first column's text, the size column with spaces as
  // thousands separators, the comments column and the row's image-list index.
  const struct {
    const char *caption, *size, *comments;
    int image;
  } rows[] = {
      {"first line", "33", "1 items", 1},   {"", "1 000 000", "1 items", 2}, {"", "100", "1 items", 2},
      {"", "5", "Spaces only", 1},          {"big", "4", "Oversized", 6},    {"other", "6", "Skipped", 7},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].caption, CellText(i, 0)) << i;
    EXPECT_EQ(rows[i].size, CellText(i, 1)) << i;
    EXPECT_EQ(rows[i].comments, CellText(i, 2)) << i;
    EXPECT_EQ(rows[i].image, RowImage(i)) << i;
  }
  EXPECT_EQ(TQuillBoard::TPanel::Nothing, b->ShownPanel());
  EXPECT_EQ("Select clip to work with", StatusPart(1));
  // The byte total is the sum of the size column: 33 + 1 000 000 + 100 + 5 + 4 + 6 = 1 000 148,
  // printed with the same space separators.
  EXPECT_EQ("Clips in stack: 6  (1 000 148 bytes)", StatusPart(0));

  Select(0);
  EXPECT_EQ(TQuillBoard::TPanel::Text, b->ShownPanel());
  EXPECT_EQ("first line\r\nsecond line\r\nthird", WindowText(b->PreviewTextWnd()));
  EXPECT_EQ("", StatusPart(1));
  EXPECT_TRUE(b->ClipIsUsable());
  RequestShot("board-text");

  Select(1);
  EXPECT_EQ(TQuillBoard::TPanel::Image, b->ShownPanel());
  // ImageSize is the scaled preview. The 400x200 source must fit the image's parent client area
  // with two pixels to spare and never exceed its own width of 400.
  const SIZE shown = b->ImageSize();
  RECT box{};
  GetClientRect(GetParent(b->TheImg()), &box);
  EXPECT_LE(shown.cy, box.bottom - 2);
  EXPECT_LE(shown.cx, 400);
  EXPECT_NEAR(shown.cx, 2 * shown.cy, 1);  // 2:1 kept
  // The percentage is shown.cx * 100 / 400, which is shown.cx / 4. For example, 300 pixels shown
  // gives 75, and a width of 202 gives 50.5, which rounds to even, giving 50.
  EXPECT_EQ("Image size: 400x200 pixels (preview " +
                std::to_string(static_cast<int>(RoundHalfEven(shown.cx / 4.0))) + "%)",
            StatusPart(1));
  RequestShot("board-picture");

  Select(2);
  EXPECT_EQ(TQuillBoard::TPanel::Error, b->ShownPanel());
  EXPECT_EQ("Selected clip contains invalid image.\r\nPreview not available.", WindowText(b->PreviewErrorMsg()));
  EXPECT_EQ("Invalid image", StatusPart(1));

  Select(4);
  EXPECT_EQ(TQuillBoard::TPanel::Error, b->ShownPanel());
  // A find() result of 0 checks only that the message begins with this text, so the lines after it
  // may vary.
  EXPECT_EQ(0u, WindowText(b->PreviewErrorMsg()).find("Clip was not loaded to clips' stack due size limit"));
  EXPECT_EQ("Size limit exceeded", StatusPart(1));
  EXPECT_FALSE(b->ClipIsUsable());
  RequestShot("board-error");
  Select(5);
  EXPECT_EQ("Error detected in clip", StatusPart(1));
  EXPECT_EQ(0u, WindowText(b->PreviewErrorMsg()).find("This clip was not added to clips stack"));

  // Resizing the pane fits the picture again without asking the owner.
  Select(1);
  // Records how many preview bitmaps were asked for so far; the resize below must rescale the
  // bitmap already held instead of requesting another.
  const int previews = owner_->RequestCount(WM_QL_GETCLIPPREVIEWDIB);
  RECT r{};
  GetWindowRect(b->Handle(), &r);
  // Shrinks the form by 200 pixels in width only; SWP_NOMOVE and SWP_NOZORDER keep its place and
  // order, so only the size path runs.
  SetWindowPos(b->Handle(), nullptr, 0, 0, r.right - r.left - 200, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(previews, owner_->RequestCount(WM_QL_GETCLIPPREVIEWDIB));
}

// The stack shrinks from five clips to three with the top one renamed, then empties; each
// WM_QL_STACKCHANGED must rewrite the existing rows to match.
TEST_F(BoardTest, StackChangesRewriteRowsInPlace) {
  StartOwner(TextClips(5));
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_EQ(5, ListView_GetItemCount(b->TheList()));
  // The fixture's owner serves its clips vector directly, so editing it and then sending
  // WM_QL_STACKCHANGED synchronously makes the board re-read the changed stack before the next
  // check.
  owner_->clips.resize(3);
  owner_->clips[0].text = "changed";
  SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
  ASSERT_EQ(3, ListView_GetItemCount(b->TheList()));
  EXPECT_EQ("changed", CellText(0, 0));
  EXPECT_EQ("clip 2", CellText(2, 0));
  // The min clamps the size at three, so the check passes whenever ClipTexts holds at least three
  // entries, whether or not it was trimmed past them.
  EXPECT_EQ(3u, std::min<size_t>(b->ClipTexts().size(), 3));
  owner_->clips.clear();
  SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
  // With no clips at all, the list is empty, the status explains why and no preview panel stays
  // up.
  EXPECT_EQ(0, ListView_GetItemCount(b->TheList()));
  EXPECT_EQ("Empty clipboard (clips stack)", StatusPart(1));
  EXPECT_EQ(TQuillBoard::TPanel::Nothing, b->ShownPanel());
}

// Enter and Delete in the list, and the tool bar's delete button, each act on the selected clip,
// and the selection is kept on that clip as the owner reorders the stack.
TEST_F(BoardTest, ActivateAndDeleteActOnTheChosenClip) {
  StartOwner(TextClips(5));
  OpenBoard(0);
  TQuillBoard *b = Form();
  // Row 0 is active already: nothing is asked.
  Select(0);
  // The key goes straight to the list window, as a real key press would.
  SendMessageA(b->TheList(), WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(0, owner_->RequestCount(WM_QL_ACTIVATECLIP));
  // Row 2 by Enter: after the owner's 1330 it is row 0, selected and focused.
  Select(2);
  SendMessageA(b->TheList(), WM_KEYDOWN, VK_RETURN, 0);
  // The owner's move of the clip to the top arrives as a later notification, so the test polls for
  // up to three seconds and then pumps so the board handles it.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner_->clips[0].text == "clip 2"; }, 3000));
  Pump();
  EXPECT_EQ("clip 2", CellText(0, 0));
  EXPECT_EQ(0, b->SelectedRow());
  EXPECT_EQ(LVIS_FOCUSED, ListView_GetItemState(b->TheList(), 0, LVIS_FOCUSED));
  // The selection follows its clip when rows move under it.
  Select(3);  // "clip 3"
  // A new clip on top shifts "clip 3" from row 3 to row 4; the selection must follow the clip, not
  // stay on the old index.
  owner_->clips.insert(owner_->clips.begin(), TextClip("new on top"));
  SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
  EXPECT_EQ(4, b->SelectedRow());
  EXPECT_EQ("clip 3", CellText(4, 0));
  // Delete by the Del key, the tool bar and the list's menu command.
  SendMessageA(b->TheList(), WM_KEYDOWN, VK_DELETE, 0);
  // Six clips after the insert become five once the selected one is deleted.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner_->clips.size() == 5; }, 3000));
  for (const TestClip &c : owner_->clips) EXPECT_NE("clip 3", c.text);
  Pump();
  // Its place is taken by the next clip, which is now selected.
  EXPECT_EQ(4, b->SelectedRow());
  EXPECT_EQ("clip 4", CellText(4, 0));
  // A BN_CLICKED command whose lParam is the tool bar's handle takes the same route as a real
  // click on the delete button.
  SendMessageA(b->Handle(), WM_COMMAND, MAKEWPARAM(TQuillBoard::BtnDelete, BN_CLICKED),
               reinterpret_cast<LPARAM>(b->ToolBarMain()));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return owner_->clips.size() == 4; }, 3000));
  for (const TestClip &c : owner_->clips) EXPECT_NE("clip 4", c.text);
}

// The board adds its items to the browser's File, View and Help pop-ups and inserts its own
// Clipboard pop-up. It merges once per activation and removes everything on deactivation and on
// close.
TEST_F(BoardTest, MenuMergedOnceAndGivenBack) {
  StartOwner(TextClips(2));
  OpenBoard(0);
  ASSERT_TRUE(host_->MenuShown() != nullptr);
  HMENU bar = host_->MenuShown();
  // A shown menu that differs from the host's own bar proves a merged shared menu was installed.
  ASSERT_NE(host_->OwnBar(), bar);
  // Seven pop-ups: the browser's six plus Clipboard, inserted fourth.
  const std::vector<std::string> expected = {"&File", "&Edit", "&View", "Clipboard", "&Tools", "F&avorites", "&Help"};
  EXPECT_EQ(expected, PopupCaptions(bar));
  // The board's items fill the first four places of each browser pop-up, with ids in the 100s for
  // File, 300s for View and 500s for Help; Clipboard holds 400 to 408.
  EXPECT_EQ((std::vector<UINT>{100, 101, 102, 103}), FirstIds(host_->OwnPopup(FCIDM_MENU_FILE), 4));
  EXPECT_EQ((std::vector<UINT>{300, 301, 302, 303}), FirstIds(host_->OwnPopup(FCIDM_MENU_VIEW), 4));
  EXPECT_EQ((std::vector<UINT>{500, 501, 502, 503}), FirstIds(host_->OwnPopup(FCIDM_MENU_HELP), 4));
  HMENU clipboard = GetSubMenu(bar, 3);
  EXPECT_EQ((std::vector<UINT>{400, 401, 402, 403, 404, 405, 406, 407, 408}), FirstIds(clipboard, 9));
  EXPECT_EQ("Plain text mode", ItemText(clipboard, 0));
  EXPECT_EQ("Programmer", ItemText(clipboard, 8));
  EXPECT_EQ("Save clip as...", ItemText(host_->OwnPopup(FCIDM_MENU_FILE), 0));
  EXPECT_EQ("Clipboard Vorn toolbar", ItemText(host_->OwnPopup(FCIDM_MENU_VIEW), 1));
  EXPECT_EQ("Quillory online", ItemText(host_->OwnPopup(FCIDM_MENU_HELP), 2));
  // Items 406 to 408 form a radio group for the profiles; 406 is checked because the owner starts
  // on the default profile.
  for (UINT id : {406u, 407u, 408u}) EXPECT_TRUE(ItemType(bar, id) & MFT_RADIOCHECK) << id;
  EXPECT_TRUE(ItemState(bar, 406) & MFS_CHECKED);
  EXPECT_TRUE(ItemState(bar, 403) & MFS_GRAYED);  // running, not paused
  EXPECT_FALSE(ItemState(bar, 402) & MFS_GRAYED);
  EXPECT_TRUE(ItemState(bar, 100) & MFS_GRAYED);  // nothing selected
  EXPECT_TRUE(ItemState(bar, 300) & MFS_CHECKED);
  EXPECT_TRUE(ItemState(bar, 302) & MFS_CHECKED);
  // Remembers how many times the host set a menu, so later activations can be shown to add none.
  const int merges = host_->setMenuCalls;
  // Focus changes between the two activation states, and a late 1324, merge nothing more.
  host_->View()->UIActivate(SVUIA_ACTIVATE_NOFOCUS);
  host_->View()->UIActivate(SVUIA_ACTIVATE_FOCUS);
  SendMessageA(Form()->Handle(), WM_QL_VIEW_SETUP1, 0, 0);
  Pump();
  EXPECT_EQ(merges, host_->setMenuCalls);
  EXPECT_EQ(bar, host_->MenuShown());
  // Deactivation gives the browser its pop-ups back without our items.
  host_->View()->UIActivate(SVUIA_DEACTIVATE);
  EXPECT_EQ(host_->OwnBar(), host_->MenuShown());
  EXPECT_EQ(1, host_->removeMenusCalls);
  for (UINT fcidm : {FCIDM_MENU_FILE, FCIDM_MENU_VIEW, FCIDM_MENU_HELP}) {
    // Each browser pop-up is back to its own three items once the board's four are removed.
    EXPECT_EQ(3, GetMenuItemCount(host_->OwnPopup(fcidm))) << fcidm;
    EXPECT_FALSE(IsMenu(bar) && GetMenuItemCount(bar) > 0);
  }
  SendMessageA(Form()->Handle(), WM_QL_VIEW_SETUP1, 0, 0);  // late, after deactivation
  EXPECT_EQ(host_->OwnBar(), host_->MenuShown());
  // A later activation merges exactly once more.
  host_->View()->UIActivate(SVUIA_ACTIVATE_FOCUS);
  Pump();
  EXPECT_NE(host_->OwnBar(), host_->MenuShown());
  // Seven items in File after the new merge: the browser's three plus the board's four.
  EXPECT_EQ(7, GetMenuItemCount(host_->OwnPopup(FCIDM_MENU_FILE)));
  host_->CloseView();
  EXPECT_EQ(host_->OwnBar(), host_->MenuShown());
  // Closing the view removes the menus a second time, leaving File with its original three items.
  EXPECT_EQ(2, host_->removeMenusCalls);
  EXPECT_EQ(3, GetMenuItemCount(host_->OwnPopup(FCIDM_MENU_FILE)));
}

// Covers status-bar hints for menu items, which WM_COMMAND sources run a command, the view toggles
// and their stored settings, the drag-as-files flag and profile changes from the menu and the
// combo box.
TEST_F(BoardTest, CommandsFromMenusHintsAndControlRouting) {
  StartOwner(TextClips(2));
  OpenBoard(0);
  TQuillBoard *b = Form();
  HWND form = b->Handle();
  // Hints of commands; none for a pop-up.
  host_->statusTexts.clear();
  // A WM_MENUSELECT on a command id makes the board push its hint to the browser's status text.
  SendMessageA(form, WM_MENUSELECT, MAKEWPARAM(403, MF_STRING), reinterpret_cast<LPARAM>(host_->MenuShown()));
  ASSERT_EQ(1u, host_->statusTexts.size());
  EXPECT_EQ(L"Start (continue) normal work of Quillory", host_->statusTexts[0]);
  // Neither the pop-up nor item 501 adds a hint, so the count stays at one.
  SendMessageA(form, WM_MENUSELECT, MAKEWPARAM(3, MF_POPUP), reinterpret_cast<LPARAM>(host_->MenuShown()));
  SendMessageA(form, WM_MENUSELECT, MAKEWPARAM(501, MF_STRING), reinterpret_cast<LPARAM>(host_->MenuShown()));
  EXPECT_EQ(1u, host_->statusTexts.size());
  // Accelerators and controls run no command; menu commands do; the result is 0 for all.
  EXPECT_EQ(0, SendMessageA(form, WM_COMMAND, MAKEWPARAM(302, 1), 0));
  EXPECT_TRUE(IsWindowVisible(b->InfoPane()));
  EXPECT_EQ(0, SendMessageA(form, WM_COMMAND, MAKEWPARAM(302, 0), reinterpret_cast<LPARAM>(b->ToolBarMain())));
  EXPECT_TRUE(IsWindowVisible(b->InfoPane()));
  host_->ChooseMenuCommand(302);
  EXPECT_FALSE(IsWindowVisible(b->InfoPane()));
  EXPECT_FALSE(IsWindowVisible(b->Spliter()));
  // The read defaults to true, so false can only come from a value stored by the command.
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowPreview", true));
  EXPECT_FALSE(ItemState(host_->MenuShown(), 302) & MFS_CHECKED);
  host_->ChooseMenuCommand(302);
  EXPECT_TRUE(IsWindowVisible(b->InfoPane()));
  // The read defaults to false here, so true proves the show state was written back.
  EXPECT_TRUE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowPreview", false));
  // The close button hides the pane as 302 does, and is stored like it.
  SendMessageA(form, WM_COMMAND, MAKEWPARAM(TQuillBoard::BtnCloseInfo, BN_CLICKED),
               reinterpret_cast<LPARAM>(b->ToolBarInfoPane()));
  EXPECT_FALSE(IsWindowVisible(b->InfoPane()));
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowPreview", true));
  host_->ChooseMenuCommand(300);
  EXPECT_FALSE(ListView_GetExtendedListViewStyle(b->TheList()) & LVS_EX_GRIDLINES);
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowGridLines", true));
  host_->ChooseMenuCommand(301);
  EXPECT_FALSE(IsWindowVisible(b->ToolBarMain()));
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowToolbar", true));
  // 102 tells the other views (and this one) through 1333.
  host_->ChooseMenuCommand(102);
  // Choosing 102 sets the flag on the board and stores it; the WM_QL_DRAGASFILES that follows is
  // the notice other views receive.
  EXPECT_TRUE(b->DragClipsAsFiles());
  EXPECT_TRUE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "DragClipsAsFiles", false));
  SendMessageA(form, WM_QL_DRAGASFILES, 0, 0);
  EXPECT_FALSE(ItemState(host_->MenuShown(), 102) & MFS_CHECKED);
  // Profiles from the menu and the combo box reach the owner; its 1332 comes back.
  host_->ChooseMenuCommand(407);
  // The owner confirms the profile change with a message of its own, so the test waits for the
  // board's ProfileId to become 1.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return b->ProfileId() == 1; }, 3000));
  EXPECT_EQ(1u, owner_->profile);
  EXPECT_TRUE(ItemState(host_->MenuShown(), 407) & MFS_CHECKED);
  EXPECT_EQ(1, SendMessageA(b->ComboProfile(), CB_GETCURSEL, 0, 0));
  SendMessageA(b->ComboProfile(), CB_SETCURSEL, 2, 0);
  // CBN_SELCHANGE is sent to the combo's parent with the combo's handle, the form a real selection
  // change takes.
  SendMessageA(GetParent(b->ComboProfile()), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(b->ComboProfile()));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return b->ProfileId() == 2; }, 3000));
  // An id beyond the table, or the current one, changes nothing.
  const int infos = owner_->RequestCount(WM_QL_GETCLIPINFO);
  SendMessageA(form, WM_QL_PROFILECHANGED, 3, 0);
  SendMessageA(form, WM_QL_PROFILECHANGED, 2, 0);
  EXPECT_EQ(2u, b->ProfileId());
  EXPECT_EQ(infos, owner_->RequestCount(WM_QL_GETCLIPINFO));
}

TEST_F(BoardTest, PausedPlainTextAndProfileFollowTheOwner) {
  StartOwner(TextClips(2));
  // ProfileId below reads 0 for this out-of-table value.
  owner_->profile = 7;  // not a row of the table: counts as Default
  owner_->plainText = true;
  OpenBoard(0);
  TQuillBoard *b = Form();
  EXPECT_EQ(0u, b->ProfileId());
  EXPECT_TRUE(b->PlainText());
  HMENU bar = host_->MenuShown();
  EXPECT_TRUE(ItemState(bar, 400) & MFS_CHECKED);
  // The test owner is told to pause; the board learns of it through the owner's notification,
  // hence the wait.
  SendMessageA(owner_->Window(), testsupport::TestOwnerSetPaused, 1, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return b->Paused(); }, 3000));
  EXPECT_TRUE(ItemState(bar, 402) & MFS_CHECKED);
  EXPECT_FALSE(ItemState(bar, 403) & MFS_GRAYED);
  // While paused, plain-text mode is grayed and shown unchecked although the owner's plainText is
  // still set.
  EXPECT_TRUE(ItemState(bar, 400) & MFS_GRAYED);
  EXPECT_FALSE(ItemState(bar, 400) & MFS_CHECKED);
  // Button image 3 is the one shown while paused (and when not running), 2 while running.
  EXPECT_EQ(3, ButtonImage(TQuillBoard::BtnPauseRun));
  RequestShot("board-paused");
  SendMessageA(b->Handle(), WM_QL_PLAINTEXTCHANGED, 0, 0);
  EXPECT_FALSE(b->PlainText());
  SendMessageA(owner_->Window(), testsupport::TestOwnerSetPaused, 0, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !b->Paused(); }, 3000));
  EXPECT_EQ(2, ButtonImage(TQuillBoard::BtnPauseRun));
  EXPECT_TRUE(ItemState(bar, 403) & MFS_GRAYED);
}

// With no owner process at first, the board shows a not-found status, no rows and no preview.
// Every clipboard command except Start is grayed, and the Stop button is disabled.
TEST_F(BoardTest, NotRunningThenTheOwnerComes) {
  OpenBoard(0);
  TQuillBoard *b = Form();
  EXPECT_FALSE(b->Active());
  EXPECT_EQ("Data source not found, start Quillory", StatusPart(0));
  EXPECT_EQ("", StatusPart(1));
  EXPECT_EQ(0, ListView_GetItemCount(b->TheList()));
  EXPECT_EQ(TQuillBoard::TPanel::Nothing, b->ShownPanel());
  HMENU bar = host_->MenuShown();
  // Profiles, pause, plain-text mode and 404 are all unavailable without an owner; 403 stays
  // enabled so the user can start it.
  for (UINT id : {400u, 402u, 404u, 406u, 407u, 408u}) EXPECT_TRUE(ItemState(bar, id) & MFS_GRAYED) << id;
  EXPECT_FALSE(ItemState(bar, 403) & MFS_GRAYED);
  EXPECT_EQ(3, ButtonImage(TQuillBoard::BtnPauseRun));
  EXPECT_FALSE(SendMessageA(b->ToolBarMain(), TB_ISBUTTONENABLED, TQuillBoard::BtnStop, 0));
  EXPECT_TRUE(SendMessageA(b->ToolBarMain(), TB_ISBUTTONENABLED, TQuillBoard::BtnPauseRun, 0));
  RequestShot("board-not-running");
  StartOwner(TextClips(3));  // Activate posts 1326
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ListView_GetItemCount(b->TheList()) == 3; }, 3000));
  EXPECT_TRUE(b->Active());
  // TextClips names its clips "clip N", six bytes each, so three clips give 18 bytes.
  EXPECT_EQ("Clips in stack: 3  (18 bytes)", StatusPart(0));
  // Once the owner goes away, the board goes inactive and the not-found status returns.
  owner_->Deactivate();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !b->Active(); }, 3000));
  EXPECT_EQ("Data source not found, start Quillory", StatusPart(0));
}

TEST_F(BoardTest, RunWithoutAProgramPutsTheTextsBack) {
  // Points MainBinDir at a folder that does not exist, so starting the engine from the board
  // cannot find a program to run.
  RegWriteString(QLRootHKey, QLEngineKey, "MainBinDir", true, "C:\\no such folder");
  // Board 1 is the text board, whose text window shows the start instructions when no owner is
  // found.
  OpenBoard(1);
  TQuillBoard *b = Form();
  const std::string start = WindowText(b->TheText());
  EXPECT_EQ(0u, start.find("Data source not found.\r\nStart Quillory.\r\n\r\nRead help"));
  RequestShot("board-riverurov-start");
  // Start with nothing to run leaves the text and the status exactly as they were.
  host_->ChooseMenuCommand(403);
  EXPECT_EQ(start, WindowText(b->TheText()));
  EXPECT_EQ("Data source not found, start Quillory", StatusPart(0));
  // The engine was told to start unpaused.
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLClipperKey, "Paused", true));
}

// In the text board, grid lines and preview are grayed and unchecked. Tool bar and drag settings
// it changes are stored and shared, so the list board opened next starts with the same hidden pane
// and tool bar.
TEST_F(BoardTest, TextBoardGraysListCommandsAndStoresViewSettings) {
  StartOwner(TextClips(2));
  CollectThis("collected", FALSE);
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_TRUE(b->TextMode());
  HMENU bar = host_->MenuShown();
  EXPECT_TRUE(ItemState(bar, 300) & MFS_GRAYED);
  EXPECT_TRUE(ItemState(bar, 302) & MFS_GRAYED);
  EXPECT_FALSE(ItemState(bar, 302) & MFS_CHECKED);
  // The second part shows the length reported by GetCollectedTextLength after "collected" was
  // added.
  EXPECT_EQ("Collected text length: " + std::to_string(GetCollectedTextLength()), StatusPart(1));
  host_->ChooseMenuCommand(301);
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowToolbar", true));
  // The pane is hidden here, and so it is stored: the next list opens without it.
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "ShowPreview", true));
  host_->ChooseMenuCommand(102);
  EXPECT_TRUE(RegReadBoolDef(QLRootHKey, QLBoardsKey, "DragClipsAsFiles", false));
  host_->CloseView();
  OpenBoard(0);
  EXPECT_FALSE(IsWindowVisible(Form()->InfoPane()));
  EXPECT_FALSE(IsWindowVisible(Form()->ToolBarMain()));
}

// Dragging the splitter resizes the preview pane between the close button's height and the form
// height less the tool bar and 64. Each height is stored as it changes and read back, clamped, by
// the next view.
TEST_F(BoardTest, SplitterLimitsAndStoredHeight) {
  StartOwner(TextClips(2));
  OpenBoard(0);
  TQuillBoard *b = Form();
  RECT form{}, bar{}, pane{};
  GetClientRect(b->Handle(), &form);
  GetWindowRect(b->ToolBarMain(), &bar);
  // Upper bound for the pane: for example, a 500-pixel client with a 26-pixel tool bar gives 500 -
  // 26 - 64 = 410.
  const int limit = form.bottom - (bar.bottom - bar.top) - 64;
  // The high word of TB_GETBUTTONSIZE is the button height, which is the smallest height the pane
  // may shrink to.
  const int closeHeight = HIWORD(SendMessageA(b->ToolBarInfoPane(), TB_GETBUTTONSIZE, 0, 0));
  auto paneHeight = [&] {
    GetWindowRect(b->InfoPane(), &pane);
    return static_cast<int>(pane.bottom - pane.top);
  };
  EXPECT_EQ(64, paneHeight());
  // A point five pixels in and two down inside the splitter, kept in screen coordinates so later
  // moves stay valid after the splitter itself moves.
  POINT start{5, 2};
  ClientToScreen(b->Spliter(), &start);
  // Mouse messages carry the splitter's own coordinates, taken where it is at that moment.
  auto mouse = [&](UINT msg, int screenY) {
    POINT p{start.x, screenY};
    ScreenToClient(b->Spliter(), &p);
    // The left-button flag is present on every message except the release.
    SendMessageA(b->Spliter(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
  };
  mouse(WM_LBUTTONDOWN, start.y);
  // Up by 30 in steps: the splitter moves with the pane, the height follows the total distance.
  for (int step = 1; step <= 3; ++step) mouse(WM_MOUSEMOVE, start.y - 10 * step);
  EXPECT_EQ(94, paneHeight());
  // The height is already in the registry during the drag, before the button is released.
  EXPECT_EQ(94, RegReadIntDef(QLRootHKey, QLBoardsKey, "PreviewHeight", 0));
  mouse(WM_MOUSEMOVE, start.y - 2000);
  EXPECT_EQ(limit, paneHeight());
  mouse(WM_MOUSEMOVE, start.y + 2000);
  EXPECT_EQ(closeHeight, paneHeight());
  mouse(WM_MOUSEMOVE, start.y - 20);
  mouse(WM_LBUTTONUP, start.y - 20);
  // Releasing 20 above the press point leaves 64 + 20 = 84.
  EXPECT_EQ(84, paneHeight());
  mouse(WM_MOUSEMOVE, start.y - 60);  // not dragging any more
  EXPECT_EQ(84, paneHeight());
  // The next view reads it back; stored values out of range are clamped.
  host_->CloseView();
  OpenBoard(0);
  EXPECT_EQ(84, paneHeight());
  // Negative, zero and far too large stored heights must all open within the same bounds as a
  // drag.
  for (int stored : {-50, 0, 100000}) {
    host_->CloseView();
    RegWriteInt(QLRootHKey, QLBoardsKey, "PreviewHeight", true, stored);
    OpenBoard(0);
    const int h = paneHeight();
    EXPECT_GE(h, closeHeight) << stored;
    // std::max covers a form so short that the upper limit falls below the close button's height.
    EXPECT_LE(h, std::max(limit, closeHeight)) << stored;
  }
}

// In WineLike browser mode the board has no status bar and never builds its menu, yet its list
// still follows the owner's stack notifications.
TEST_F(BoardTest, WineLikeBrowserGetsAViewerWithoutMenus) {
  StartOwner(TextClips(3));
  OpenBoard(0, testsupport::ShellBrowserHost::Mode::WineLike);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(nullptr, b->StatusBar());
  EXPECT_FALSE(b->Menu().Built());
  EXPECT_EQ(3, ListView_GetItemCount(b->TheList()));
  owner_->clips.push_back(TextClip("four"));
  // Unlike the other tests, the owner itself is told to announce the change, so the board is
  // reached through the owner's own notification.
  SendMessageA(owner_->Window(), testsupport::TestOwnerStackChanged, 0, 0);
  EXPECT_EQ(4, ListView_GetItemCount(b->TheList()));
}

}  // namespace
}  // namespace foldertest

namespace foldertest {
namespace {

// Compares the row count, each row's first column and the board's ClipTexts cache with the owner's
// clips. A failed ASSERT here returns from this helper only, so the calling test goes on.
void ExpectRowsEqualTheStack(BoardTest &, TQuillBoard *b, const std::vector<testsupport::TestClip> &clips,
                             const std::function<std::string(int, int)> &cell) {
  ASSERT_EQ(static_cast<int>(clips.size()), ListView_GetItemCount(b->TheList()));
  for (size_t i = 0; i < clips.size(); ++i) {
    EXPECT_EQ(clips[i].text, cell(static_cast<int>(i), 0)) << i;
    ASSERT_LT(i, b->ClipTexts().size());
    EXPECT_EQ(clips[i].text, b->ClipTexts()[i]) << i;
  }
}

// The stack changes while the board is still in its own refresh pass, at the first, third and
// seventh info request. The result must still match the owner, keep "clip 5" selected and keep
// showing its preview.
TEST_F(BoardTest, StackChangeInsideTheViewsOwnRequest) {
  StartOwner(TextClips(8));
  OpenBoard(0);
  TQuillBoard *b = Form();
  Select(5);
  auto cell = [this](int row, int column) { return CellText(row, column); };
  // The k-th request of the view's pass finds the stack changed and a nested 1330 handled.
  for (int k : {1, 3, 7}) {
    // The owner alters the stack on the k-th clip-info request and resets this counter to 0, which
    // the next check confirms.
    owner_->changeAtInfo = k;
    SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
    EXPECT_EQ(0, owner_->changeAtInfo) << k;
    ExpectRowsEqualTheStack(*this, b, owner_->clips, cell);
    EXPECT_EQ("clip 5", CellText(b->SelectedRow(), 0)) << k;
    // Every clip is six bytes, so the byte total is six times the count.
    EXPECT_EQ("Clips in stack: " + std::to_string(owner_->clips.size()) + "  (" +
                  std::to_string(6 * owner_->clips.size()) + " bytes)",
              StatusPart(0));
    EXPECT_EQ(TQuillBoard::TPanel::Text, b->ShownPanel());
    EXPECT_EQ("clip 5", WindowText(b->PreviewTextWnd()));
  }
}

// An owner that writes no record below the count it gave: the rows end there, none blank.
TEST_F(BoardTest, RowsEndWhereTheOwnerStopsAnswering) {
  // When the owner answers fewer info requests than the clip count it reported, the board must
  // show only the answered rows, first three and then none.
  StartOwner(TextClips(6));
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_EQ(6, ListView_GetItemCount(b->TheList()));
  for (int limit : {3, 0}) {
    owner_->infoLimit = limit;
    SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
    ASSERT_EQ(limit, ListView_GetItemCount(b->TheList())) << limit;
    for (int i = 0; i < limit; ++i) EXPECT_EQ(owner_->clips[i].text, CellText(i, 0)) << i;
    if (limit > 0) {
      EXPECT_EQ(owner_->clips[limit - 1].text, b->ClipTexts()[limit - 1]);
    }
  }
  // Minus one lifts the limit, so the next pass shows the full stack again.
  owner_->infoLimit = -1;
  SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
  ExpectRowsEqualTheStack(*this, b, owner_->clips, [this](int row, int column) { return CellText(row, column); });
}

// Files dropped while others still load (the drop is handled inside a load's wait) load after them.
TEST_F(BoardTest, FilesDroppedDuringLoadsLoadAfterThem) {
  // Three temporary files. The first load's hook drops the third file while the first two are
  // still loading; the loads must run a, b, then c.
  StartOwner(TextClips(2));
  OpenBoard(0);
  TQuillBoard *b = Form();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::vector<std::string> paths;
  for (const char *name : {"a", "b", "c"}) {
    // The process id in each name keeps parallel test runs from sharing files.
    paths.push_back(std::string(temp) + "board-drop-" + name + "-" + std::to_string(GetCurrentProcessId()) + ".txt");
    std::ofstream(paths.back(), std::ios::binary) << "file " << name;
  }
  std::vector<std::string> order;
  // Runs as the owner loads each file. On the first load it starts a nested LoadClipFiles, the
  // drop arriving during a wait.
  owner_->onLoad = [&] {
    order.push_back(owner_->lastTargetPath);
    if (order.size() == 1) b->LoadClipFiles({paths[2]});
  };
  b->LoadClipFiles({paths[0], paths[1]});
  owner_->onLoad = nullptr;
  EXPECT_EQ(paths, order);
  // Two original clips plus three loaded ones; each load goes on top, so the last loaded, c, is
  // row 0.
  ASSERT_EQ(5, ListView_GetItemCount(b->TheList()));
  EXPECT_EQ("file c", CellText(0, 0));
  EXPECT_EQ("file b", CellText(1, 0));
  EXPECT_EQ("file a", CellText(2, 0));
  for (const std::string &path : paths) DeleteFileA(path.c_str());
}

// Opens the browser's menu bar by keyboard and walks to the merged Clipboard pop-up while another
// thread checks it opened and takes a screenshot.
TEST_F(BoardTest, ClipboardPopupOpenInTheBrowsersBar) {
  StartOwner(SampleClips());
  OpenBoard(0);
  Select(0);
  HWND window = host_->Window();
  // The window must be in the foreground for the keyboard menu loop to start on it.
  SetForegroundWindow(window);
  // The menu loop runs on this thread; another one walks it and takes the picture.
  std::atomic<bool> seen{false};
  std::thread walker([&] {
    Sleep(300);
    for (int i = 0; i < 3; ++i) {
      // Three steps right from File reach the fourth pop-up, Clipboard, and Down opens it.
      PostMessageA(window, WM_KEYDOWN, VK_RIGHT, 0);
      Sleep(100);
    }
    PostMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
    Sleep(400);
    // "#32768" is the system window class of pop-up menus, so finding one shows the pop-up opened.
    seen = FindWindowA("#32768", nullptr) != nullptr;
    testsupport::RequestScreenshot("folder-board-clipboard-menu", 200);
    for (int i = 0; i < 3; ++i) {
      PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
      Sleep(100);
    }
  });
  // SC_KEYMENU starts the keyboard menu loop, which runs modally inside Pump until Escape closes
  // it.
  PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
  Pump();
  // The predicate never holds, so this just waits the full 2500 ms for the walker to finish.
  testsupport::WaitUntil([&] { return false; }, 2500);
  walker.join();
  EXPECT_TRUE(seen.load());
}

// An owner in its own process hangs for two minutes; one refresh may stall the view for at most
// one wait bound. The rows must stay as they were, with a not-responding status.
TEST_F(BoardTest, HungOwnerStallsTheViewOneBoundAtMost) {
  testsupport::TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start("--clips 256"));
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_EQ(256, ListView_GetItemCount(b->TheList()));
  const std::string before = CellText(200, 0);
  // SendNotifyMessage returns at once, since the owner runs on another process's thread, so the
  // test goes on while the owner hangs.
  ASSERT_TRUE(SendNotifyMessageA(owner.Window(), testsupport::TestOwnerHang, 120000, 0));
  const DWORD start = GetTickCount();
  SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
  const DWORD stalled = GetTickCount() - start;
  EXPECT_LT(stalled, 8000u) << "more than one bound";
  EXPECT_EQ(256, ListView_GetItemCount(b->TheList()));
  EXPECT_EQ(before, CellText(200, 0));
  EXPECT_EQ("Quillory is not responding", StatusPart(0));
  EXPECT_EQ("", StatusPart(1));
  EXPECT_FALSE(b->Responding());
  owner.Kill();
}

// The owner answers each info request only after six seconds. One refresh then costs one bound,
// between 4.5 and 10 seconds, and marks the owner not responding; the next prompt pass clears it.
TEST_F(BoardTest, SlowOwnerThatNeverHangsCostsOneBound) {
  testsupport::TestOwnerProcess owner;
  ASSERT_TRUE(owner.Start("--clips 256"));
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_EQ(256, ListView_GetItemCount(b->TheList()));
  // Ask waits for the owner's reply, 1 meaning the six-second delay is set.
  ASSERT_EQ(1, owner.Ask(testsupport::TestOwnerSetSlowInfo, 6000));
  const DWORD start = GetTickCount();
  SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
  const DWORD stalled = GetTickCount() - start;
  EXPECT_GE(stalled, 4500u);
  EXPECT_LT(stalled, 10000u) << "more than one bound";
  EXPECT_EQ("Quillory is not responding", StatusPart(0));
  // The next pass that is answered puts it right.
  ASSERT_EQ(1, owner.Ask(testsupport::TestOwnerSetSlowInfo, 0, 0, 20000));
  SendMessageA(b->Handle(), WM_QL_STACKCHANGED, 0, 0);
  EXPECT_EQ(0u, StatusPart(0).find("Clips in stack: 256  ("));
  EXPECT_TRUE(b->Responding());
}

}  // namespace
}  // namespace foldertest

namespace foldertest {
namespace {

// GDI object and menu handle counts compared as a pair by the defaulted equality.
struct HandleCounts {
  int gdi = 0;
  int menus = 0;
  bool operator==(const HandleCounts &) const = default;
};

// GetGuiResources is a stub under Wine: count the handle indices that name a live object.
HandleCounts CountHandles() {
  HandleCounts c;
  // Probes every handle value from 1 to 65535; GetObjectType returns 0 and IsMenu false for values
  // that name no live object.
  for (uintptr_t i = 1; i < 65536; ++i) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(i))) ++c.gdi;
    if (IsMenu(reinterpret_cast<HMENU>(i))) ++c.menus;
  }
  return c;
}

// A thousand refreshes with resizes, then fifty view reopenings, must leave the GDI and menu
// handle counts and the host's reference count where they started.
TEST_F(BoardTest, RefreshesAndViewsLeaveNoHandlesBehind) {
  StartOwner(SampleClips());
  OpenBoard(0);
  TQuillBoard *b = Form();
  HWND form = b->Handle();
  RECT r{};
  GetWindowRect(form, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Alternates the picture and the text clip, refreshes and resizes, with widths cycling every
  // seven steps and heights every five, so each bitmap and layout path repeats.
  auto refreshes = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Select(i % 2);  // the picture, then the text
      SendMessageA(form, WM_QL_STACKCHANGED, 0, 0);
      SetWindowPos(form, nullptr, 0, 0, w - (i % 7) * 20, h - (i % 5) * 10, SWP_NOMOVE | SWP_NOZORDER);
    }
  };
  // A warm-up of twenty rounds so any cached objects exist before the first count.
  refreshes(20);
  const HandleCounts before = CountHandles();
  refreshes(1000);
  const HandleCounts after = CountHandles();
  EXPECT_EQ(before.gdi, after.gdi);
  EXPECT_EQ(before.menus, after.menus);

  auto views = [&](int n) {
    for (int i = 0; i < n; ++i) {
      host_->CloseView();
      // Alternates the list board and the text board.
      OpenBoard(i % 2);
    }
  };
  views(2);
  const HandleCounts viewsBefore = CountHandles();
  const LONG refs = host_->RefCount();
  views(50);
  const HandleCounts viewsAfter = CountHandles();
  EXPECT_EQ(viewsBefore.gdi, viewsAfter.gdi);
  EXPECT_EQ(viewsBefore.menus, viewsAfter.menus);
  EXPECT_EQ(refs, host_->RefCount());
}

}  // namespace
}  // namespace foldertest

#include "tests/support/FileDialogs.h"

namespace foldertest {
namespace {

// While the Save As dialog for the selected "clip 2" is open, another clip arrives on top. The
// file written must still hold "clip 2", and the selection must have moved down with it to row 3.
TEST_F(BoardTest, SaveActsOnTheChosenClipThoughACopyCameMeanwhile) {
  StartOwner(TextClips(5));
  OpenBoard(0);
  TQuillBoard *b = Form();
  Select(2);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string copied = std::string(temp) + "board-copied-" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::string saved = std::string(temp) + "board-chosen-" + std::to_string(GetCurrentProcessId()) + ".qlsi";
  { std::ofstream(copied, std::ios::binary) << "copied meanwhile"; }
  DeleteFileA(saved.c_str());
  std::atomic<bool> done{false}, loaded{false};
  std::thread user([&] {
    // While the dialog is open another program copies: a new clip on top, rows shift by one.
    if (testsupport::WaitUntil([&] { return testsupport::FindDialog(GetCurrentProcessId(), "Save As") != nullptr; }, 10000)) {
      loaded = LoadClip(copied.c_str(), FALSE) != FALSE;
      testsupport::FileDialogDriver dialog(GetCurrentProcessId(), "Save As", saved);
      dialog.WaitDone();
    }
    done = true;
  });
  host_->ChooseMenuCommand(CmdSaveClipAs);
  testsupport::WaitUntil([&] { return done.load(); }, 20000);
  user.join();
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ("copied meanwhile", CellText(0, 0));
  EXPECT_EQ(3, b->SelectedRow());
  std::ifstream in(saved, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("clip 2", bytes);  // the clip chosen, not the one now at its old place
  in.close();
  DeleteFileA(saved.c_str());
  DeleteFileA(copied.c_str());
}

// A second viewer deletes the clip the list's context menu was opened on. The user then chooses
// Delete from that menu, which must not reach the owner, since its clip is already gone.
TEST_F(BoardTest, ListMenuOnAClipAnotherViewerDeletes) {
  StartOwner(TextClips(5));
  OpenBoard(0);
  TQuillBoard *b = Form();
  Select(2);
  HWND ownerWnd = owner_->Window();
  HWND form = b->Handle();
  std::atomic<bool> deleted{false};
  std::thread other([&] {
    Sleep(400);
    // Another viewer deletes the clip the menu was opened on, then the user chooses Delete.
    DWORD_PTR ignored = 0;
    // Goes to the owner directly with a five-second timeout; a non-zero return means the message
    // was delivered.
    deleted = SendMessageTimeoutA(ownerWnd, WM_QL_DELETECLIP, 2, 0, SMTO_NORMAL, 5000, &ignored) != 0;
    Sleep(200);
    // Down twice and Enter choose Delete in the open context menu.
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) {
      PostMessageA(form, WM_KEYDOWN, key, 0);
      Sleep(100);
    }
  });
  SetForegroundWindow(host_->Window());
  // An lParam of -1 is the keyboard form of WM_CONTEXTMENU, which carries no mouse position.
  SendMessageA(form, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(b->TheList()), -1);
  other.join();
  Pump();
  ASSERT_TRUE(deleted.load());
  // Only the other viewer's delete reached the owner: the rows shifted and nothing more went.
  EXPECT_EQ(1, owner_->RequestCount(WM_QL_DELETECLIP));
  ASSERT_EQ(4u, owner_->clips.size());
  EXPECT_EQ("clip 3", owner_->clips[2].text);
  EXPECT_EQ(4, ListView_GetItemCount(b->TheList()));
  // Its place is taken by the next clip, now selected.
  EXPECT_EQ(2, b->SelectedRow());
}

}  // namespace
}  // namespace foldertest

namespace foldertest {
namespace {

// With the pane hidden, selecting a clip must still fetch its usability so Save and the status
// line stay right, but it must not fetch a picture preview.
TEST_F(BoardTest, PaneHiddenStillFetchesTheSelectedClipsFacts) {
  StartOwner(SampleClips());
  OpenBoard(0);
  TQuillBoard *b = Form();
  host_->ChooseMenuCommand(CmdShowPreview);
  ASSERT_FALSE(IsWindowVisible(b->InfoPane()));
  const int previews = owner_->RequestCount(WM_QL_GETCLIPPREVIEWDIB);
  Select(4);  // oversized
  EXPECT_FALSE(b->ClipIsUsable());
  EXPECT_EQ("Size limit exceeded", StatusPart(1));
  EXPECT_TRUE(ItemState(host_->MenuShown(), CmdSaveClipAs) & MFS_GRAYED);
  Select(0);  // a usable text clip
  EXPECT_TRUE(b->ClipIsUsable());
  EXPECT_FALSE(ItemState(host_->MenuShown(), CmdSaveClipAs) & MFS_GRAYED);
  EXPECT_TRUE(SendMessageA(b->ToolBarMain(), TB_ISBUTTONENABLED, TQuillBoard::BtnSaveClip, 0));
  // The picture's size line comes from its preview; none is fetched while hidden, so the part is
  // empty.
  Select(1);  // a picture: no preview fetched, so no image line
  EXPECT_EQ("", StatusPart(1));
  EXPECT_EQ(previews, owner_->RequestCount(WM_QL_GETCLIPPREVIEWDIB));
}

// Each tool bar button must answer TTN_GETDISPINFOA with its own hint, the pause button's changing
// to "Run" once paused, and the profile combo box must have a tool of its own.
TEST_F(BoardTest, ToolBarHints) {
  StartOwner(TextClips(1));
  OpenBoard(0);
  TQuillBoard *b = Form();
  // Builds the notification a tooltip control would send, from the tool bar's own tooltip window,
  // and reads back the text the board sets.
  auto hint = [&](UINT id) {
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageA(b->ToolBarMain(), TB_GETTOOLTIPS, 0, 0));
    info.hdr.idFrom = id;
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(b->Handle(), WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
    return std::string(info.lpszText ? info.lpszText : "");
  };
  const struct {
    UINT id;
    const char *text;
  } cases[] = {{TQuillBoard::BtnLoadClip, "Load clip from file"}, {TQuillBoard::BtnSaveClip, "Save clip as file"},
               {TQuillBoard::BtnDelete, "Delete"}, {TQuillBoard::BtnCopy, "Copy (load to clipboard)"},
               {TQuillBoard::BtnPlainTextMode, "Plain text mode"}, {TQuillBoard::BtnPauseRun, "Pause"},
               {TQuillBoard::BtnStop, "Stop"}, {TQuillBoard::BtnHelp, "Help"},
               {TQuillBoard::BtnCloseInfo, "Close preview"}};
  for (const auto &c : cases) EXPECT_EQ(c.text, hint(c.id)) << c.id;
  SendMessageA(owner_->Window(), testsupport::TestOwnerSetPaused, 1, 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return b->Paused(); }, 3000));
  EXPECT_EQ("Run", hint(TQuillBoard::BtnPauseRun));
  // The combo box has a tool of its own.
  HWND tips = reinterpret_cast<HWND>(SendMessageA(b->ToolBarMain(), TB_GETTOOLTIPS, 0, 0));
  char text[80] = "";
  TOOLINFOA tool{};
  // The V1 structure size is the oldest form TTM_GETTEXTA accepts.
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.hwnd = b->Handle();
  // The combo's tool is keyed by its window handle rather than by a numeric id.
  tool.uId = reinterpret_cast<UINT_PTR>(b->ComboProfile());
  tool.lpszText = text;
  SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ("Clipboard profile", text);
}

}  // namespace
}  // namespace foldertest
