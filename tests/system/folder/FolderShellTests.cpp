// Wine's own shell finds the folder through the program's registration: the boards by name, with
// the library's icons.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/system/folder/FolderDll.h"

using namespace testsupport;
using namespace foldersystem;

namespace {

// The pixels of an icon drawn at 32x32 on white.
std::vector<DWORD> PixelsOf(HICON icon) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 32};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::vector<DWORD> pixels(static_cast<DWORD *>(bits), static_cast<DWORD *>(bits) + 32 * 32);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

class FolderInWineShell : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    program_ = std::make_unique<ProgramUnderTest>("folder shell");
    ASSERT_EQ(0u, program_->RunSecondInstance("-INITREG").exitCode);
  }
  void TearDown() override {
    // Tests share a prefix.
    if (program_) {
      EXPECT_EQ(0u, program_->RunSecondInstance("-CLEARREG").exitCode);
    }
    program_.reset();
    OleUninitialize();
    CleanRegistryTest::TearDown();
  }
  std::unique_ptr<ProgramUnderTest> program_;
};

TEST_F(FolderInWineShell, DesktopParsesBindsAndListsBothBoardsWithTheLibrarysIcons) {
  IShellFolder *desktop = nullptr;
  ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop));
  wchar_t name[] = L"::{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}";
  LPITEMIDLIST folderId = nullptr;
  ASSERT_EQ(S_OK, desktop->ParseDisplayName(nullptr, nullptr, name, nullptr, &folderId, nullptr));
  IShellFolder *folder = nullptr;
  ASSERT_EQ(S_OK, desktop->BindToObject(folderId, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&folder)));
  IEnumIDList *items = nullptr;
  ASSERT_EQ(S_OK, folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items));

  const struct {
    const char *caption;
    int iconIndex;
    const char *iconGroup;
  } boards[] = {{"Work stack", 2, "ICON002_POP"}, {"Riverurov", 4, "ICON004_TEXTSTUFF"}};
  HMODULE library = GetModuleHandleA("QuillFolder.dll");
  ASSERT_NE(nullptr, library) << "the shell did not load the library in this process";
  char loadedFrom[MAX_PATH] = "";
  GetModuleFileNameA(library, loadedFrom, MAX_PATH);

  // The default icon of a folder, to tell the library's pictures from it.
  SHFILEINFOA plain{};
  SHGetFileInfoA("C:\\windows", 0, &plain, sizeof plain, SHGFI_SYSICONINDEX);

  for (const auto &board : boards) {
    SCOPED_TRACE(board.caption);
    LPITEMIDLIST id = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, items->Next(1, &id, &fetched));
    STRRET text{};
    ASSERT_EQ(S_OK, folder->GetDisplayNameOf(id, SHGDN_NORMAL, &text));
    char caption[MAX_PATH] = "";
    StrRetToBufA(&text, id, caption, MAX_PATH);
    EXPECT_STREQ(board.caption, caption);

    LPITEMIDLIST full = ILCombine(folderId, id);
    SHFILEINFOA info{};
    ASSERT_TRUE(SHGetFileInfoA(reinterpret_cast<LPCSTR>(full), 0, &info, sizeof info,
                               SHGFI_PIDL | SHGFI_ICONLOCATION));
    EXPECT_EQ(program_->Dir() + "\\QuillFolder.dll", std::string(info.szDisplayName));
    EXPECT_EQ(board.iconIndex, info.iIcon);
    SHFILEINFOA sys{};
    ASSERT_TRUE(SHGetFileInfoA(reinterpret_cast<LPCSTR>(full), 0, &sys, sizeof sys,
                               SHGFI_PIDL | SHGFI_SYSICONINDEX));
    EXPECT_NE(plain.iIcon, sys.iIcon) << "the default folder icon";

    // The icon at that index of the library file is the board's own group.
    HICON extracted = nullptr;
    ASSERT_EQ(1u, ExtractIconExA(loadedFrom, board.iconIndex, &extracted, nullptr, 1));
    HICON own = static_cast<HICON>(LoadImageA(library, board.iconGroup, IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(PixelsOf(own), PixelsOf(extracted));
    DestroyIcon(extracted);
    DestroyIcon(own);
    ILFree(full);
    CoTaskMemFree(id);
  }
  LPITEMIDLIST none = nullptr;
  ULONG fetched = 9;
  EXPECT_EQ(S_FALSE, items->Next(1, &none, &fetched));
  items->Release();
  folder->Release();
  CoTaskMemFree(folderId);
  desktop->Release();
}

}  // namespace
