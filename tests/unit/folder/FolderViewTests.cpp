// The root view and the board view in a browser of our own: activation, the merged menu bar,
// opening boards, the stored view style, and giving everything back.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "common/QLCoreDefs.h"
#include "common/registry.h"
#include "folder/QFBoardIds.h"
#include "folder/QFServer.h"
#include "folder/QF_Root.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ShellBrowserHost.h"
#include "tests/unit/folder/FolderFixture.h"

namespace foldertest {
namespace {

using testsupport::ShellBrowserHost;

// The condition never holds, so the full 60 ms passes; tests call this after actions whose effects
// they check next.
void Pump() { testsupport::WaitUntil([] { return false; }, 60); }

// Returns the window's class name, cut to 63 characters, or an empty string if the call fails.
std::string ClassOf(HWND hwnd) {
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

struct MenuItem {
  UINT id;
  std::string text;
  UINT type;
  UINT state;
};

// Reads each item by position: id, type, state and up to 127 characters of text. If a call fails,
// that entry keeps the zeroed defaults.
std::vector<MenuItem> ItemsOf(HMENU menu) {
  std::vector<MenuItem> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    GetMenuItemInfoA(menu, i, TRUE, &info);
    items.push_back({info.wID, text, info.fType, info.fState});
  }
  return items;
}

// Returns the ids of the bar's top-level items, which the tests compare with the FCIDM_MENU_*
// values.
std::vector<UINT> PopupIdsOf(HMENU bar) {
  std::vector<UINT> ids;
  for (const MenuItem &item : ItemsOf(bar)) ids.push_back(item.id);
  return ids;
}

// Adds a browser host around the folder fixture. The program's registry is reset on both sides of
// each test so a stored ViewStyle cannot carry over.
class ViewTest : public FolderTest {
 protected:
  void SetUp() override {
    testsupport::ResetProgramRegistry();
    FolderTest::SetUp();
  }
  // After Close the browser should hold only the test's own reference; any more means a view did
  // not release it. Tests that close the host themselves set host_ to null so this part is
  // skipped.
  void TearDown() override {
    if (host_) {
      host_->Close();
      EXPECT_EQ(1, host_->RefCount()) << "a view kept the browser";
      host_->Release();
      host_ = nullptr;
    }
    FolderTest::TearDown();
    testsupport::ResetProgramRegistry();
  }
  // ASSERTs stop only this helper, so callers run on with host_ possibly null. The pump lets
  // activation finish before the checks.
  void Open(ShellBrowserHost::Mode mode = ShellBrowserHost::Mode::Full) {
    host_ = ShellBrowserHost::Create(mode, "Clipboard Vorn - test browser");
    ASSERT_NE(nullptr, host_);
    ASSERT_EQ(S_OK, host_->Open(root_.Get(), "Clipboard Vorn"));
    Pump();
  }
  HWND List() const { return FindWindowExA(host_->ViewWindow(), nullptr, WC_LISTVIEWA, nullptr); }
  // LVM_SETITEMSTATE takes the row in wParam and applies the state bits named in stateMask.
  void SelectRow(int row) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
  ShellBrowserHost *host_ = nullptr;
};

// With nothing stored, the root form is a borderless visible child of the browser, holding a
// report list with one row per board.
TEST_F(ViewTest, RootFormIsABorderlessChildWithBothBoards) {
  Open();
  HWND form = host_->ViewWindow();
  ASSERT_TRUE(IsWindow(form));
  EXPECT_EQ("TTheForm", ClassOf(form));
  char caption[64] = "";
  GetWindowTextA(form, caption, sizeof caption);
  EXPECT_STREQ("QuillFolder ViewForm", caption);
  // The style is compared whole, so any border, caption or other bit would fail the check.
  EXPECT_EQ(static_cast<LONG>(WS_CHILD | WS_VISIBLE), GetWindowLongA(form, GWL_STYLE));
  EXPECT_EQ(host_->Window(), GetParent(form));
  HWND list = List();
  ASSERT_TRUE(list);
  // LVS_TYPEMASK isolates the view mode from the other style bits; report is the default when no
  // ViewStyle is stored.
  EXPECT_EQ(static_cast<DWORD>(LVS_REPORT), GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT);
  EXPECT_EQ(110, ListView_GetColumnWidth(list, 0));
  EXPECT_EQ(300, ListView_GetColumnWidth(list, 1));
  ASSERT_EQ(BoardCount, ListView_GetItemCount(list));
  for (int row = 0; row < BoardCount; ++row) {
    char text[128] = "";
    ListView_GetItemText(list, row, 0, text, sizeof text);
    EXPECT_STREQ(Boards[row].Caption, text);
    ListView_GetItemText(list, row, 1, text, sizeof text);
    EXPECT_STREQ(Boards[row].Description, text);
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ListView_GetItem(list, &item);
    EXPECT_EQ(Boards[row].IconIndex, item.iImage);
  }
  // Both the small and the normal image list hold five icons.
  EXPECT_EQ(5, ImageList_GetImageCount(ListView_GetImageList(list, LVSIL_SMALL)));
  EXPECT_EQ(5, ImageList_GetImageCount(ListView_GetImageList(list, LVSIL_NORMAL)));
  SelectRow(0);
  testsupport::RequestScreenshot("folder-root-report", 300);
}

// The first activation merges menus exactly once: Edit is removed from the shared bar, and the
// view's items are added at the front of File and View.
TEST_F(ViewTest, FirstActivationMergesTheMenuOnce) {
  Open();
  EXPECT_EQ(1, host_->onViewWindowActiveCalls);
  EXPECT_EQ(1, host_->setMenuCalls);
  HMENU bar = host_->MenuShown();
  // The shared menu is a separate bar, not the browser's own, and it is the one last passed to
  // SetMenuSB.
  ASSERT_NE(host_->OwnBar(), bar);
  EXPECT_EQ(bar, host_->lastSharedMenu);
  EXPECT_EQ(host_->ViewWindow(), host_->MenuTarget());
  // Edit is taken out; the browser's other pop-ups stay in their order.
  EXPECT_EQ((std::vector<UINT>{FCIDM_MENU_FILE, FCIDM_MENU_VIEW, FCIDM_MENU_TOOLS,
                               FCIDM_MENU_FAVORITES, FCIDM_MENU_HELP}),
            PopupIdsOf(bar));
  EXPECT_TRUE(IsMenu(host_->OwnPopup(FCIDM_MENU_EDIT)));

  auto file = ItemsOf(host_->OwnPopup(FCIDM_MENU_FILE));
  ASSERT_GE(file.size(), 2u);
  // Open carries command id 0, the id that ChooseMenuCommand(0) sends in later tests.
  EXPECT_EQ(0u, file[0].id);
  EXPECT_EQ("&Open", file[0].text);
  EXPECT_TRUE(file[0].state & MFS_GRAYED) << "Open without a selection";
  EXPECT_EQ("&Close", file[1].text);  // the browser's own item follows

  auto view = ItemsOf(host_->OwnPopup(FCIDM_MENU_VIEW));
  ASSERT_GE(view.size(), 5u);
  const char *captions[] = {"Icons", "Small icons", "Table"};
  for (int i = 0; i < 3; ++i) {
    // Ids 200 to 202 are the three radio items; Table, 202, is checked by default, and 203 is the
    // separator before the browser's items.
    EXPECT_EQ(200u + i, view[i].id);
    EXPECT_EQ(captions[i], view[i].text);
    EXPECT_TRUE(view[i].type & MFT_RADIOCHECK);
    EXPECT_EQ(i == 2, (view[i].state & MFS_CHECKED) != 0) << i;
  }
  EXPECT_EQ(203u, view[3].id);
  EXPECT_TRUE(view[3].type & MFT_SEPARATOR);
  EXPECT_EQ("&Refresh", view[4].text);

  // Selecting a row enables Open once the selection change has been handled.
  SelectRow(1);
  Pump();
  EXPECT_FALSE(ItemsOf(host_->OwnPopup(FCIDM_MENU_FILE))[0].state & MFS_GRAYED);

  // A second activation rebuilds nothing; a hidden form comes back with the tree focused.
  ShowWindow(host_->ViewWindow(), SW_HIDE);
  SetFocus(host_->Window());
  EXPECT_EQ(S_OK, host_->View()->UIActivate(SVUIA_ACTIVATE_FOCUS));
  Pump();
  EXPECT_TRUE(IsWindowVisible(host_->ViewWindow()));
  EXPECT_EQ(host_->Tree(), GetFocus());
  EXPECT_EQ(1, host_->onViewWindowActiveCalls);
  EXPECT_EQ(1, host_->setMenuCalls);
  // A second merge would have added another four items (200 to 203), making 11 instead of 7.
  EXPECT_EQ(7u, ItemsOf(host_->OwnPopup(FCIDM_MENU_VIEW)).size());  // ours once, the browser's three
}

// Each way of opening a selected board asks the browser once to browse to that board's item, after
// which the board view replaces the root form.
TEST_F(ViewTest, EnterDoubleClickAndOpenBrowseIntoTheBoard) {
  enum class Way { Enter, DoubleClick, Command };
  const struct {
    const char *label;
    Way way;
    int row;
  } cases[] = {{"Enter", Way::Enter, 1}, {"double click", Way::DoubleClick, 0}, {"Open", Way::Command, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    Open();
    SelectRow(c.row);
    Pump();
    HWND list = List();
    switch (c.way) {
      case Way::Enter:
        SetFocus(list);
        SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
        break;
      case Way::DoubleClick: {
        RECT r{};
        ListView_GetItemRect(list, c.row, &r, LVIR_LABEL);
        // MAKELPARAM packs x in the low word and y in the high word: 4 pixels inside the label's
        // left edge, at its vertical middle.
        const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
        // A double click is sent as the full down, up, double-click, up sequence.
        SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(list, WM_LBUTTONUP, 0, at);
        SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageA(list, WM_LBUTTONUP, 0, at);
        break;
      }
      case Way::Command:
        host_->ChooseMenuCommand(0);
        break;
    }
    Pump();
    ASSERT_EQ(1u, host_->browses.size());
    EXPECT_EQ(0x1001u, host_->browses[0].flags);
    // The browse target's bytes must be exactly those of the board item for the row chosen.
    EXPECT_EQ(BoardItemBytes(Boards[c.row].Name), host_->browses[0].bytes);
    ASSERT_TRUE(IsWindow(host_->ViewWindow()));
    EXPECT_EQ("TQuillBoard", ClassOf(host_->ViewWindow()));
    EXPECT_TRUE(IsWindowVisible(host_->ViewWindow()));
    // The root view gave its items back when it went; the board view merged its own.
    HMENU file = host_->OwnPopup(FCIDM_MENU_FILE);
    // File now holds the board view's items ahead of the browser's own, 7 in all.
    EXPECT_EQ(7, GetMenuItemCount(file));
    char first[64] = "";
    GetMenuStringA(file, 0, first, sizeof first, MF_BYPOSITION);
    EXPECT_STREQ("Save clip as...", first);
    EXPECT_NE(host_->OwnBar(), host_->MenuShown());
    // Each case closes and releases its own host, and sets host_ to null so TearDown does not
    // close it again.
    host_->Close();
    host_->Release();
    host_ = nullptr;
  }
}

// Open with no selection browses nowhere, and command codes other than 0 are ignored.
TEST_F(ViewTest, OpenWithoutSelectionAndOtherCommandCodesDoNothing) {
  Open();
  host_->ChooseMenuCommand(0);
  // An accelerator's or control's WM_COMMAND carries another code.
  SendMessageA(host_->ViewWindow(), WM_COMMAND, MAKEWPARAM(201, 1), 0);
  Pump();
  EXPECT_TRUE(host_->browses.empty());
  // The ignored 201 would have switched to small icons; the list is still in report mode.
  EXPECT_EQ(static_cast<DWORD>(LVS_REPORT), GetWindowLongA(List(), GWL_STYLE) & LVS_TYPEMASK);
  EXPECT_EQ(0, SendMessageA(host_->ViewWindow(), WM_COMMAND, MAKEWPARAM(202, 0), 0));
}

// Each view command saves its style under the folder key, and a later Open restores it. Table,
// command 202, is stored as 3, not 2.
TEST_F(ViewTest, ViewStyleIsStoredAndRead) {
  Open();
  // Command 201 stores 1, switches the list to small icons and moves the check to the second View
  // item.
  host_->ChooseMenuCommand(201);
  Pump();
  EXPECT_EQ(1, RegReadIntDef(QLRootHKey, QLFolderKey, "ViewStyle", -1));
  EXPECT_EQ(static_cast<DWORD>(LVS_SMALLICON), GetWindowLongA(List(), GWL_STYLE) & LVS_TYPEMASK);
  EXPECT_TRUE(ItemsOf(host_->OwnPopup(FCIDM_MENU_VIEW))[1].state & MFS_CHECKED);
  host_->ChooseMenuCommand(200);
  Pump();
  EXPECT_EQ(0, RegReadIntDef(QLRootHKey, QLFolderKey, "ViewStyle", -1));
  testsupport::RequestScreenshot("folder-root-icons", 300);
  host_->ChooseMenuCommand(202);
  Pump();
  EXPECT_EQ(3, RegReadIntDef(QLRootHKey, QLFolderKey, "ViewStyle", -1));
  host_->Close();
  host_->Release();
  host_ = nullptr;

  // Stored 2 gives the list mode but checks Table; 3, and the out-of-range 7 and -1, fall back to
  // report, also with Table checked.
  const struct {
    int stored;
    DWORD style;
    int mark;
  } cases[] = {{0, LVS_ICON, 0}, {1, LVS_SMALLICON, 1}, {2, LVS_LIST, 2}, {3, LVS_REPORT, 2},
               {7, LVS_REPORT, 2}, {-1, LVS_REPORT, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    // The value is written before Open because it is read when the view opens.
    RegWriteInt(QLRootHKey, QLFolderKey, "ViewStyle", true, c.stored);
    Open();
    EXPECT_EQ(c.style, GetWindowLongA(List(), GWL_STYLE) & LVS_TYPEMASK);
    auto view = ItemsOf(host_->OwnPopup(FCIDM_MENU_VIEW));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i == c.mark, (view[i].state & MFS_CHECKED) != 0) << i;
    host_->Close();
    host_->Release();
    host_ = nullptr;
  }
}

// Closing the view restores the browser's own bar, its popups' item counts and its reference
// count, and destroys the shared menu.
TEST_F(ViewTest, DestroyingTheViewGivesEverythingBack) {
  host_ = ShellBrowserHost::Create();
  ASSERT_NE(nullptr, host_);
  const LONG browserRefs = host_->RefCount();
  std::vector<size_t> popupSizes;
  // The item counts of the browser's own popups are taken before any view merges into them.
  for (UINT id : {FCIDM_MENU_FILE, FCIDM_MENU_EDIT, FCIDM_MENU_VIEW, FCIDM_MENU_HELP})
    popupSizes.push_back(ItemsOf(host_->OwnPopup(id)).size());
  ASSERT_EQ(S_OK, host_->Open(root_.Get()));
  Pump();
  ASSERT_NE(host_->OwnBar(), host_->MenuShown());
  host_->CloseView();
  Pump();
  EXPECT_EQ(host_->OwnBar(), host_->MenuShown());
  // RemoveMenusSB was called once on the way out.
  EXPECT_EQ(1, host_->removeMenusCalls);
  EXPECT_EQ(2, host_->setMenuCalls);  // the bar, then none
  size_t i = 0;
  for (UINT id : {FCIDM_MENU_FILE, FCIDM_MENU_EDIT, FCIDM_MENU_VIEW, FCIDM_MENU_HELP}) {
    ASSERT_TRUE(IsMenu(host_->OwnPopup(id))) << id;
    EXPECT_EQ(popupSizes[i++], ItemsOf(host_->OwnPopup(id)).size()) << id;
  }
  // The shared menu the view built has been destroyed.
  EXPECT_FALSE(IsMenu(host_->lastSharedMenu));
  EXPECT_EQ(browserRefs, host_->RefCount());
  EXPECT_EQ(objectsAtStart_ + 1, qfserver::ObjectCount());  // the root alone
}

// A browser in WineLike mode gets no menu merge and the view raises no error dialog; the browser's
// own bar stays shown.
TEST_F(ViewTest, WineLikeBrowserGetsNoMenuAndNoError) {
  Open(ShellBrowserHost::Mode::WineLike);
  EXPECT_EQ(host_->OwnBar(), host_->MenuShown());
  EXPECT_EQ(nullptr, host_->MenuTarget());
  EXPECT_TRUE(IsWindowVisible(host_->ViewWindow()));
  EXPECT_EQ(nullptr, FindWindowA("#32770", nullptr));
  // Commands still work from the form itself.
  SelectRow(1);
  // Command id 0 with code 0 is Open, sent to the form directly since no menu leads there.
  SendMessageA(host_->ViewWindow(), WM_COMMAND, MAKEWPARAM(0, 0), 0);
  Pump();
  ASSERT_EQ(1u, host_->browses.size());
  EXPECT_EQ("TQuillBoard", ClassOf(host_->ViewWindow()));
}

// UIActivate before any window exists succeeds and does nothing, and GetWindow then reports a null
// window.
TEST_F(ViewTest, ActivationBeforeTheWindowAndASecondWindow) {
  host_ = ShellBrowserHost::Create();
  ASSERT_NE(nullptr, host_);
  TComPtr<IShellView> view;
  ASSERT_EQ(S_OK, root_->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void **>(view.Put())));
  EXPECT_EQ(S_OK, view->UIActivate(SVUIA_ACTIVATE_FOCUS));
  HWND none = reinterpret_cast<HWND>(1);
  EXPECT_EQ(S_OK, view->GetWindow(&none));
  EXPECT_EQ(nullptr, none);
  Pump();
  EXPECT_EQ(0, host_->onViewWindowActiveCalls);

  // The rect is 10,20 to 310,220, so the view should be placed at x 10, 300 wide and 200 high in
  // the host's client area.
  FOLDERSETTINGS settings{FVM_DETAILS, 0};
  RECT rect{10, 20, 310, 220};
  HWND first = nullptr, second = reinterpret_cast<HWND>(1);
  ASSERT_EQ(S_OK, view->CreateViewWindow(nullptr, &settings, host_, &rect, &first));
  RECT placed{};
  GetWindowRect(first, &placed);
  // GetWindowRect gives screen coordinates; mapping both corners into the host window makes them
  // comparable with the rect given.
  MapWindowPoints(nullptr, host_->Window(), reinterpret_cast<POINT *>(&placed), 2);
  EXPECT_EQ(10, placed.left);
  EXPECT_EQ(300, placed.right - placed.left);
  EXPECT_EQ(200, placed.bottom - placed.top);
  EXPECT_FALSE(IsWindowVisible(first));  // until activated
  // A second CreateViewWindow on the same view fails and clears its out handle.
  EXPECT_TRUE(FAILED(view->CreateViewWindow(nullptr, &settings, host_, &rect, &second)));
  EXPECT_EQ(nullptr, second);
  // States other than activation do nothing.
  EXPECT_EQ(S_OK, view->UIActivate(SVUIA_DEACTIVATE));
  EXPECT_EQ(S_OK, view->UIActivate(SVUIA_INPLACEACTIVATE));
  Pump();
  EXPECT_EQ(0, host_->onViewWindowActiveCalls);
  // DestroyViewWindow removes the window before the view's last reference is dropped.
  EXPECT_EQ(S_OK, view->DestroyViewWindow());
  EXPECT_FALSE(IsWindow(first));
  view.Reset();
}

}  // namespace
}  // namespace foldertest
