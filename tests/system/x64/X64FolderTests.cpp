// The 64-bit build of the folder as a 64-bit file browser finds it: through the registration the
// 32-bit Quillory wrote into the 64-bit view, with the installed Quillory running. Run by
// x64_test.sh after installing, without WINEPATH, so that the libraries load as COM loads them.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <commctrl.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ExplorerWindows.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ShellBrowserHost.h"

using namespace testsupport;

namespace {

std::string ModulePath(const char *name) {
  char path[MAX_PATH] = "";
  HMODULE module = GetModuleHandleA(name);
  if (module) GetModuleFileNameA(module, path, MAX_PATH);
  return path;
}

std::string DisplayName(IShellFolder *folder, LPCITEMIDLIST id) {
  STRRET text{};
  char name[MAX_PATH] = "";
  if (SUCCEEDED(folder->GetDisplayNameOf(id, SHGDN_NORMAL, &text))) StrRetToBufA(&text, id, name, MAX_PATH);
  return name;
}

BOOL CALLBACK FindList(HWND hwnd, LPARAM lParam) {
  char cls[64] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  if (lstrcmpA(cls, WC_LISTVIEWA) != 0) return TRUE;
  *reinterpret_cast<HWND *>(lParam) = hwnd;
  return FALSE;
}

std::vector<std::string> ListTexts(HWND list) {
  std::vector<std::string> texts;
  const int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    char text[512] = "";
    ListView_GetItemText(list, i, 0, text, sizeof text);
    texts.push_back(text);
  }
  return texts;
}

TEST(X64Folder, A64BitBrowserBindsTheFolderAndListsTheRunningProgramsClips) {
  const char *installDir = std::getenv("QL_X64_INSTALL_DIR");
  const char *expected = std::getenv("QL_X64_EXPECT_CLIP");
  ASSERT_TRUE(installDir && expected) << "run by x64_test.sh";
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    IShellFolder *desktop = nullptr;
    ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop));
    wchar_t name[] = L"::{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}";
    LPITEMIDLIST folderId = nullptr;
    ASSERT_EQ(S_OK, desktop->ParseDisplayName(nullptr, nullptr, name, nullptr, &folderId, nullptr));
    IShellFolder *root = nullptr;
    ASSERT_EQ(S_OK, desktop->BindToObject(folderId, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&root)));
    // COM loaded the 64-bit server by its full path; its import of Riverurov.dll by the same
    // name found the 64-bit one beside it.
    EXPECT_EQ(std::string(installDir) + "\\x64\\QuillFolder.dll", ModulePath("QuillFolder.dll"));
    EXPECT_EQ(std::string(installDir) + "\\x64\\Riverurov.dll", ModulePath("Riverurov.dll"));

    IEnumIDList *items = nullptr;
    ASSERT_EQ(S_OK, root->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items));
    std::vector<std::string> boards;
    LPITEMIDLIST workStack = nullptr;
    LPITEMIDLIST id = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &id, &fetched) == S_OK) {
      boards.push_back(DisplayName(root, id));
      if (boards.back() == "Work stack" && !workStack)
        workStack = id;
      else
        CoTaskMemFree(id);
    }
    items->Release();
    EXPECT_EQ((std::vector<std::string>{"Work stack", "Riverurov"}), boards);
    ASSERT_NE(nullptr, workStack);

    IShellFolder *board = nullptr;
    ASSERT_EQ(S_OK, root->BindToObject(workStack, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&board)));
    ShellBrowserHost *host = ShellBrowserHost::Create(ShellBrowserHost::Mode::WineLike, "Work stack - 64-bit test browser");
    ASSERT_NE(nullptr, host);
    ASSERT_EQ(S_OK, host->Open(board));
    HWND list = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
      list = nullptr;
      EnumChildWindows(host->ViewWindow(), &FindList, reinterpret_cast<LPARAM>(&list));
      if (!list) return false;
      for (const std::string &text : ListTexts(list))
        if (text.find(expected) != std::string::npos) return true;
      return false;
    }, 20000)) << "the board does not list the clip \"" << expected << "\"";
    host->Close();
    host->Release();
    board->Release();
    CoTaskMemFree(workStack);
    root->Release();
    CoTaskMemFree(folderId);
    desktop->Release();
  }
  OleUninitialize();
}

// Wine's explorer does not parse "/e,::{...}"; the folder is typed into its location box instead.
TEST(X64Folder, Wines64BitExplorerShowsTheFolder) {
  const char *installDir = std::getenv("QL_X64_INSTALL_DIR");
  ASSERT_TRUE(installDir) << "run by x64_test.sh";
  std::string line = "explorer.exe";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  BOOL wow64 = TRUE;
  IsWow64Process(pi.hProcess, &wow64);
  EXPECT_FALSE(wow64) << "the explorer started is a 32-bit program";
  HWND explorer = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (explorer = FindExplorerWindow(pi.dwProcessId)) != nullptr; }, 20000));
  HWND edit = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (edit = FindLocationEdit(explorer)) != nullptr; }, 10000));
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("::{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}"));
  PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC0000000);
  EXPECT_TRUE(WaitUntil([&] { return !RemoteModulePath(pi.hProcess, "QuillFolder.dll").empty(); }, 20000));
  EXPECT_EQ(std::string(installDir) + "\\x64\\QuillFolder.dll", RemoteModulePath(pi.hProcess, "QuillFolder.dll"));
  EXPECT_EQ(std::string(installDir) + "\\x64\\Riverurov.dll", RemoteModulePath(pi.hProcess, "Riverurov.dll"));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pi.hProcess, 0)) << "explorer ended";
  // Its tree lists the folder; chosen and opened as the user would, it shows both boards.
  HWND tree = FindTreeView(explorer);
  ASSERT_NE(nullptr, tree);
  RemoteTree remote(pi.hProcess, tree);
  HTREEITEM folder = remote.Find(remote.Next(nullptr, TVGN_ROOT), "Clipboard Vorn");
  ASSERT_NE(nullptr, folder);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(folder));
  PostMessageA(tree, WM_KEYDOWN, VK_ADD, 0);
  EXPECT_TRUE(WaitUntil([&] { return remote.Children(folder).size() == 2; }, 10000));
  EXPECT_EQ((std::vector<std::string>{"Work stack", "Riverurov"}), remote.Children(folder));
  RequestScreenshot("x64-explorer", 2000);
  PostMessageA(explorer, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

}  // namespace
