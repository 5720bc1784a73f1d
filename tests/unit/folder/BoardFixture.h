// A board view in the tests' own browser with an owner of the clips stack in this process.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "folder/QF_Board.h"
#include "tests/support/ShellBrowserHost.h"
#include "tests/support/TestOwner.h"
#include "tests/unit/folder/FolderFixture.h"

namespace foldertest {

testsupport::TestClip TextClip(const std::string &text);
// "clip 0" .. "clip n-1", one text brick each (6 bytes for n <= 10).
std::vector<testsupport::TestClip> TextClips(int n);
// Text over three lines, a 400 x 200 picture of 1 000 000 bytes, a picture whose preview did not
// fit, blanks only, an oversized and an out-of-profile clip.
std::vector<testsupport::TestClip> SampleClips();

class BoardTest : public FolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void StartOwner(std::vector<testsupport::TestClip> clips);
  void OpenBoard(int board, testsupport::ShellBrowserHost::Mode mode = testsupport::ShellBrowserHost::Mode::Full);
  TQuillBoard *Form() const;

  std::string CellText(int row, int column) const;
  int RowImage(int row) const;
  void Select(int row) const;
  std::string StatusPart(int part) const;
  int ButtonImage(UINT id) const;
  void RequestShot(const std::string &name) const;

  std::unique_ptr<testsupport::TestOwner> owner_;
  testsupport::ShellBrowserHost *host_ = nullptr;
};

void Pump();
std::string WindowText(HWND hwnd);
std::vector<std::string> PopupCaptions(HMENU bar);
std::vector<UINT> FirstIds(HMENU menu, int count);
std::string ItemText(HMENU menu, int position);
UINT ItemType(HMENU menu, UINT id);
UINT ItemState(HMENU menu, UINT id);

}  // namespace foldertest
