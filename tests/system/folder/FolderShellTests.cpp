// Wine's own shell finds the folder through the program's registration: the boards by name, with
// the library's icons.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <commctrl.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ExplorerWindows.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestPaths.h"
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


// The environment of this process without WINEPATH: Wine's explorer must find Riverurov.dll and
// everything else beside the library on its own.
std::string EnvironmentWithoutWinePath() {
  std::string block;
  char *all = GetEnvironmentStringsA();
  for (const char *p = all; *p; p += std::strlen(p) + 1) {
    if (_strnicmp(p, "WINEPATH=", 9) == 0) continue;
    block += p;
    block += '\0';
  }
  FreeEnvironmentStringsA(all);
  block += '\0';
  return block;
}

// The first row's text of a list view in another process.
std::string RemoteFirstRow(HANDLE process, HWND list) {
  char *remote = static_cast<char *>(VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return "";
  LVITEMA query{};
  query.iSubItem = 0;
  query.pszText = remote + 1024;
  query.cchTextMax = 1024;
  WriteProcessMemory(process, remote, &query, sizeof query, nullptr);
  SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(remote));
  char text[1024] = "";
  ReadProcessMemory(process, remote + 1024, text, sizeof text - 1, nullptr);
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return text;
}

struct RowSearch {
  HANDLE process;
  std::string text;
  HWND found = nullptr;
};

BOOL CALLBACK FindListWithFirstRow(HWND hwnd, LPARAM lParam) {
  auto *search = reinterpret_cast<RowSearch *>(lParam);
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  if (std::strcmp(name, "SysListView32") != 0) return TRUE;
  GetClassNameA(GetParent(hwnd), name, sizeof name);
  if (std::strcmp(name, "TQuillBoard") != 0) return TRUE;
  if (SendMessageA(hwnd, LVM_GETITEMCOUNT, 0, 0) < 1 || RemoteFirstRow(search->process, hwnd) != search->text)
    return TRUE;
  search->found = hwnd;
  return FALSE;
}

TEST_F(FolderInWineShell, ExplorerOpensTheFolderTypedIntoItsLocation) {
  // Quillory runs with a clip, so that the board opened in the explorer has a row to show.
  ASSERT_TRUE(program_->Start());
  const std::string clipText = "seen in the explorer";
  ASSERT_TRUE(SetClipboardText(clipText));
  std::string env = EnvironmentWithoutWinePath();
  std::string line = "explorer.exe";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, &env[0], nullptr, &si, &pi));
  HWND explorer = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (explorer = FindExplorerWindow(pi.dwProcessId)) != nullptr; }, 20000));
  HWND edit = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (edit = FindLocationEdit(explorer)) != nullptr; }, 10000));
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("::{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}"));
  PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC0000000);
  // The browser loads the library to show the folder: from the program's folder, by itself.
  EXPECT_TRUE(WaitUntil([&] { return !RemoteModulePath(pi.hProcess, "QuillFolder.dll").empty(); }, 20000));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pi.hProcess, 0)) << "explorer ended";
  // Its tree lists the folder and, opened, both boards.
  HWND tree = FindTreeView(explorer);
  ASSERT_NE(nullptr, tree);
  RemoteTree remote(pi.hProcess, tree);
  HTREEITEM folder = remote.Find(remote.Next(nullptr, TVGN_ROOT), "Clipboard Vorn");
  ASSERT_NE(nullptr, folder);
  // As the user opens it: the tree fills an item when it expands at the user's request.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(folder));
  PostMessageA(tree, WM_KEYDOWN, VK_ADD, 0);
  EXPECT_TRUE(WaitUntil([&] { return remote.Children(folder).size() == 2; }, 10000));
  EXPECT_EQ((std::vector<std::string>{"Work stack", "Riverurov"}), remote.Children(folder));
  RequestScreenshot("folder-wine-explorer", 1500);
  // Chosen in the tree, "Work stack" makes the board in the explorer's window. That explorer never
  // activates a view, so the form stays hidden, without menus and without error, yet it is a viewer
  // that lists the stack and follows it.
  HTREEITEM board = remote.Find(remote.Next(folder, TVGN_CHILD), "Work stack");
  ASSERT_NE(nullptr, board);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(board));
  RowSearch rows{pi.hProcess, clipText};
  auto boardListShows = [&](const std::string &text) {
    rows = RowSearch{pi.hProcess, text};
    EnumChildWindows(explorer, &FindListWithFirstRow, reinterpret_cast<LPARAM>(&rows));
    return rows.found != nullptr;
  };
  ASSERT_TRUE(WaitUntil([&] { return boardListShows(clipText); }, 20000));
  HWND form = GetParent(rows.found);
  EXPECT_FALSE(IsWindowVisible(form));
  ASSERT_TRUE(SetClipboardText("copied while the board is open"));
  EXPECT_TRUE(WaitUntil([&] { return boardListShows("copied while the board is open"); }, 10000));
  EXPECT_EQ(nullptr, FindWindowA("#32770", nullptr));
  RequestScreenshot("folder-wine-explorer-board", 1500);
  // Back to the folder: the board's form goes, the explorer goes on.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(folder));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(form); }, 10000));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pi.hProcess, 0)) << "explorer ended";
  PostMessageA(explorer, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}


struct BrowserSearch {
  DWORD pid;
  HWND window = nullptr;
  HWND list = nullptr;
};

BOOL CALLBACK FindListChild(HWND child, LPARAM lParam) {
  char cls[32] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpA(cls, "SysListView32") != 0 || !IsWindowVisible(child)) return TRUE;
  reinterpret_cast<BrowserSearch *>(lParam)->list = child;
  return FALSE;
}

BOOL CALLBACK FindBrowserWindow(HWND hwnd, LPARAM lParam) {
  auto *search = reinterpret_cast<BrowserSearch *>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->pid || !IsWindowVisible(hwnd)) return TRUE;
  search->window = hwnd;
  EnumChildWindows(hwnd, &FindListChild, lParam);
  return search->list == nullptr;
}

TEST_F(FolderInWineShell, TheBrowserProgramShowsTheFolderAndEndsWhenClosed) {
  const std::string exe = TestExecutablesDir() + "\\ShellBrowser.exe";
  std::string line = "\"" + exe + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  BrowserSearch search{pi.dwProcessId};
  // The root view's list, with both boards in it.
  EXPECT_TRUE(WaitUntil([&] {
    search.list = nullptr;
    EnumWindows(&FindBrowserWindow, reinterpret_cast<LPARAM>(&search));
    return search.list && SendMessageA(search.list, LVM_GETITEMCOUNT, 0, 0) == 2;
  }, 20000));
  RequestScreenshot("folder-browser-program", 500);
  if (search.window) PostMessageA(search.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 10000));
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(0u, code);
  if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

}  // namespace
