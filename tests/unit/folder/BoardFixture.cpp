/*
 * Builds clip lists for seeding a test owner, hosts a board folder in the test browser, and reads
 * back list, status bar, tool bar and menu contents. StartOwner must run before OpenBoard when a
 * test wants rows, since the owner is what holds the clips. OpenBoard creates the browser host on
 * first use and reuses it for later boards. Form is found through the view window's user data, and
 * CellText, RowImage, Select and ButtonImage go through it, so they need an open board. TearDown
 * closes the host and checks that no view still holds it before it drops the owner and resets the
 * program's registry state.
 */
#include "tests/unit/folder/BoardFixture.h"

#include <commctrl.h>

#include "folder/QF_Root.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Screenshots.h"

namespace foldertest {

using testsupport::TestBrick;
using testsupport::TestClip;

TestClip TextClip(const std::string &text) {
  TestClip clip;
  clip.text = text;
  clip.kinds = 1;
  // The brick holds the text's bytes with no terminating zero; SampleClips resizes the data where
  // a clip needs zeros after its text.
  clip.bricks.push_back(TestBrick{CF_TEXT, std::vector<uint8_t>(text.begin(), text.end())});
  return clip;
}

std::vector<TestClip> TextClips(int n) {
  std::vector<TestClip> clips;
  for (int i = 0; i < n; ++i) clips.push_back(TextClip("clip " + std::to_string(i)));
  return clips;
}

std::vector<TestClip> SampleClips() {
  std::vector<TestClip> clips;
  TestClip text = TextClip("first line\r\nsecond line\r\nthird");
  // The text is 30 characters long, so resizing to 33 appends three zero bytes.
  text.bricks[0].data.resize(33);
  clips.push_back(text);
  TestClip picture;
  picture.kinds = 2;
  picture.spacesOnly = true;
  picture.pictureWidth = 400;
  picture.pictureHeight = 200;
  picture.bricks.push_back(TestBrick{CF_DIB, std::vector<uint8_t>(1000000, 7)});
  clips.push_back(picture);
  TestClip tooLarge = picture;
  tooLarge.previewTooLarge = true;
  tooLarge.bricks[0].data.resize(100);
  clips.push_back(tooLarge);
  TestClip blanks = TextClip("\r\n  \t");
  blanks.spacesOnly = true;
  clips.push_back(blanks);
  TestClip oversized = TextClip("big");
  oversized.flags = 1;
  // "big" is 3 bytes, so 4 adds one zero byte; flags 1 is what the logic tests show as Oversized,
  // and flags 2 below as Skipped.
  oversized.bricks[0].data.resize(4);
  clips.push_back(oversized);
  TestClip skipped = TextClip("other");
  skipped.flags = 2;
  skipped.bricks[0].data.resize(6);
  clips.push_back(skipped);
  return clips;
}

// The predicate never holds, so WaitUntil always runs to its full limit of 60, giving a fixed
// pause after steps whose effects arrive later.
void Pump() { testsupport::WaitUntil([] { return false; }, 60); }

void BoardTest::SetUp() {
  testsupport::ResetProgramRegistry();
  FolderTest::SetUp();
}

void BoardTest::TearDown() {
  if (host_) {
    host_->Close();
    EXPECT_EQ(1, host_->RefCount()) << "a view kept the browser";
    host_->Release();
    host_ = nullptr;
  }
  // The owner is dropped only after the view has been closed and released.
  owner_.reset();
  Pump();
  FolderTest::TearDown();
  testsupport::ResetProgramRegistry();
}

void BoardTest::StartOwner(std::vector<TestClip> clips) {
  owner_ = std::make_unique<testsupport::TestOwner>(std::move(clips));
  owner_->Activate();
  Pump();
}

void BoardTest::OpenBoard(int board, testsupport::ShellBrowserHost::Mode mode) {
  if (!host_) {
    host_ = testsupport::ShellBrowserHost::Create(mode, "Work stack - test browser");
    // A failed ASSERT returns from this void helper and leaves host_ null, so Form then returns
    // null.
    ASSERT_NE(nullptr, host_);
  }
  TComPtr<IShellFolder> folder;
  ASSERT_EQ(S_OK, CreateBoardFolder(board, IID_IShellFolder, reinterpret_cast<void **>(folder.Put())));
  ASSERT_EQ(S_OK, host_->Open(folder.Get(), "Clipboard Vorn"));
  Pump();
}

TQuillBoard *BoardTest::Form() const {
  if (!host_ || !host_->ViewWindow()) return nullptr;
  // The view window's GWLP_USERDATA is read as a TWindow pointer; dynamic_cast yields null when
  // that window is not a board.
  auto *window = reinterpret_cast<TWindow *>(GetWindowLongPtrA(host_->ViewWindow(), GWLP_USERDATA));
  return dynamic_cast<TQuillBoard *>(window);
}

std::string BoardTest::CellText(int row, int column) const {
  char text[512] = "";
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  // Text longer than 511 characters comes back cut short to fit the 512-byte buffer.
  SendMessageA(Form()->TheList(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

int BoardTest::RowImage(int row) const {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  SendMessageA(Form()->TheList(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

void BoardTest::Select(int row) const {
  HWND list = Form()->TheList();
  // Row -1 clears the selection on every row first, so only the given row ends up selected.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Pump();
}

std::string BoardTest::StatusPart(int part) const {
  char text[512] = "";
  // A text of 512 or more characters returns "<long>" and is not read into the buffer.
  if (LOWORD(SendMessageA(host_->Status(), SB_GETTEXTLENGTHA, part, 0)) >= sizeof text) return "<long>";
  SendMessageA(host_->Status(), SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
  return text;
}

int BoardTest::ButtonImage(UINT id) const {
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_IMAGE;
  SendMessageA(Form()->ToolBarMain(), TB_GETBUTTONINFOA, id, reinterpret_cast<LPARAM>(&info));
  return info.iImage;
}

void BoardTest::RequestShot(const std::string &name) const {
  if (host_) {
    SetForegroundWindow(host_->Window());
    RedrawWindow(host_->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  Pump();
  testsupport::RequestScreenshot("folder-" + name, 300);
}

std::string WindowText(HWND hwnd) {
  const int n = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

std::vector<std::string> PopupCaptions(HMENU bar) {
  std::vector<std::string> captions;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) captions.push_back(ItemText(bar, i));
  return captions;
}

std::vector<UINT> FirstIds(HMENU menu, int count) {
  std::vector<UINT> ids;
  for (int i = 0; i < count && i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

std::string ItemText(HMENU menu, int position) {
  char text[128] = "";
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

UINT ItemType(HMENU menu, UINT id) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  // FALSE makes id a command id, not a position; if the call fails, the zeroed field makes this
  // return 0.
  GetMenuItemInfoA(menu, id, FALSE, &info);
  return info.fType;
}

UINT ItemState(HMENU menu, UINT id) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  GetMenuItemInfoA(menu, id, FALSE, &info);
  return info.fState;
}

}  // namespace foldertest
