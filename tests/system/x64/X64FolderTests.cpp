// The 64-bit build of the folder as a 64-bit file browser finds it: through the registration the
// 32-bit Quillory wrote into the 64-bit view, with the installed Quillory running. Run by
// x64_test.sh after installing, without WINEPATH, so that the libraries load as COM loads them.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <commctrl.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/QLMessages.h"
#include "tests/support/ExplorerWindows.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ShellBrowserHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Typist.h"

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

// The Work stack board of the installed folder in a 64-bit browser host, bound from the desktop
// as a browser binds it.
struct TWorkStackInHost {
  IShellFolder *desktop = nullptr, *root = nullptr, *board = nullptr;
  LPITEMIDLIST folderId = nullptr, workStack = nullptr;
  ShellBrowserHost *host = nullptr;
  HWND list = nullptr;
  std::vector<std::string> boards;
  ~TWorkStackInHost() {
    if (host) {
      host->Close();
      host->Release();
    }
    if (board) board->Release();
    CoTaskMemFree(workStack);
    if (root) root->Release();
    CoTaskMemFree(folderId);
    if (desktop) desktop->Release();
  }
};

// Opens the board and waits until its list shows the expected clip.
void OpenWorkStack(TWorkStackInHost &v, const char *expected) {
  ASSERT_EQ(S_OK, SHGetDesktopFolder(&v.desktop));
  wchar_t name[] = L"::{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}";
  ASSERT_EQ(S_OK, v.desktop->ParseDisplayName(nullptr, nullptr, name, nullptr, &v.folderId, nullptr));
  ASSERT_EQ(S_OK, v.desktop->BindToObject(v.folderId, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&v.root)));
  IEnumIDList *items = nullptr;
  ASSERT_EQ(S_OK, v.root->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items));
  LPITEMIDLIST id = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &id, &fetched) == S_OK) {
    v.boards.push_back(DisplayName(v.root, id));
    if (v.boards.back() == "Work stack" && !v.workStack)
      v.workStack = id;
    else
      CoTaskMemFree(id);
  }
  items->Release();
  ASSERT_NE(nullptr, v.workStack);
  ASSERT_EQ(S_OK, v.root->BindToObject(v.workStack, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&v.board)));
  v.host = ShellBrowserHost::Create(ShellBrowserHost::Mode::WineLike, "Work stack - 64-bit test browser");
  ASSERT_NE(nullptr, v.host);
  ASSERT_EQ(S_OK, v.host->Open(v.board));
  ASSERT_TRUE(WaitUntil([&] {
    v.list = nullptr;
    EnumChildWindows(v.host->ViewWindow(), &FindList, reinterpret_cast<LPARAM>(&v.list));
    if (!v.list) return false;
    for (const std::string &text : ListTexts(v.list))
      if (text.find(expected) != std::string::npos) return true;
    return false;
  }, 20000)) << "the board does not list the clip \"" << expected << "\"";
}

TEST(X64Folder, A64BitBrowserBindsTheFolderAndListsTheRunningProgramsClips) {
  const char *installDir = std::getenv("QL_X64_INSTALL_DIR");
  const char *expected = std::getenv("QL_X64_EXPECT_CLIP");
  ASSERT_TRUE(installDir && expected) << "run by x64_test.sh";
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    TWorkStackInHost view;
    OpenWorkStack(view, expected);
    // COM loaded the 64-bit server by its full path; its import of Riverurov.dll by the same
    // name found the 64-bit one beside it.
    EXPECT_EQ(std::string(installDir) + "\\x64\\QuillFolder.dll", ModulePath("QuillFolder.dll"));
    EXPECT_EQ(std::string(installDir) + "\\x64\\Riverurov.dll", ModulePath("Riverurov.dll"));
    EXPECT_EQ((std::vector<std::string>{"Work stack", "Riverurov"}), view.boards);
  }
  OleUninitialize();
}

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// DragDropPeer.exe (a 32-bit test helper) or its 64-bit build as a recording drop target or a
// source of file drags; this program imports no library of ours, so it starts it itself.
class TPeer {
 public:
  bool Start(const std::string &args, bool x64 = false) {
    const std::string exe = TestExecutablesDir() + (x64 ? "\\x64\\DragDropPeer64.exe" : "\\DragDropPeer.exe");
    std::string line = "\"" + exe + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) return false;
    return WaitUntil([&] {
      window_ = FindProcessWindow(pi_.dwProcessId, "QLDragDropPeer");
      char title[16] = "";
      if (window_) GetWindowTextA(window_, title, sizeof title);
      return lstrcmpA(title, "ready") == 0;
    }, 20000);
  }
  ~TPeer() {
    if (!pi_.hProcess) return;
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }

 private:
  PROCESS_INFORMATION pi_{};
  HWND window_ = nullptr;
};

void Glide(POINT from, POINT to, int steps) {
  for (int i = 1; i <= steps; ++i) {
    MoveMouseTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Sleep(25);
  }
}

// The top clip dragged with the mouse out of the 64-bit board into a window of another (32-bit or
// 64-bit) program: its formats and bytes arrive, and with Ctrl the clip file, written as a folder writes it,
// equals the one the bridge's SaveClip writes. Then a clip file dragged by that program onto the
// board's list is loaded.
TEST(X64Folder, AClipDraggedOutOfThe64BitBoardIntoAnotherProgram) {
  const char *expected = std::getenv("QL_X64_EXPECT_CLIP");
  ASSERT_TRUE(expected) << "run by x64_test.sh";
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    TWorkStackInHost view;
    OpenWorkStack(view, expected);
    if (HasFatalFailure()) return;
    ASSERT_NE(std::string::npos, ListTexts(view.list)[0].find(expected)) << "the clip is on top";
    using TSaveClip = BOOL(WINAPI *)(DWORD, const char *);
    const auto saveClip = reinterpret_cast<TSaveClip>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("Riverurov.dll"), "SaveClip")));
    ASSERT_NE(nullptr, saveClip);
    MoveWindow(view.host->Window(), 20, 20, 740, 560, TRUE);
    ShowWindow(view.host->Window(), SW_SHOW);
    const RECT target{800, 100, 1200, 400};
    const struct {
      const char *name;
      bool ctrl, x64Target;
    } cases[] = {
        {"its formats, into a 32-bit program", false, false},
        {"with Ctrl, as a file, into a 32-bit program", true, false},
        {"with Ctrl, as a file, into a 64-bit program", true, true},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      const bool ctrl = c.ctrl;
      const std::string dir = MakeTempDir("x64-drag");
      auto peer = std::make_unique<TPeer>();
      ASSERT_TRUE(peer->Start("target \"" + dir + "\" 800 100 400 300", c.x64Target));
      bool entered = false;
      // A gesture that never became a drag (a loaded machine) is made again, at most three times.
      for (int attempt = 0; attempt < 3 && !entered; ++attempt) {
        SetForegroundWindow(view.host->Window());
        ListView_SetItemState(view.list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(view.list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        RECT r{};
        ListView_GetItemRect(view.list, 0, &r, LVIR_LABEL);
        POINT row{r.left + 20, (r.top + r.bottom) / 2};
        ClientToScreen(view.list, &row);
        std::atomic<bool> done{false};
        std::thread hand([&] {
          MoveMouseTo(row);
          Sleep(60);
          MouseButtonDown(MouseButton::Left);
          Sleep(200);
          if (ctrl) {
            KeyDown(VK_CONTROL);
            Sleep(100);
          }
          Glide(row, {row.x + 12, row.y + 4}, 3);
          const POINT centre{(target.left + target.right) / 2, (target.top + target.bottom) / 2};
          Glide({row.x + 12, row.y + 4}, centre, 12);
          entered = WaitUntil([&] { return Exists(dir + "\\enter.txt"); }, 5000);
          if (entered) {
            Glide(centre, {centre.x + 10, centre.y + 10}, 4);
            if (ctrl && !c.x64Target) RequestScreenshot("x64-drag-over-target", 100);
          } else {
            TapKey(VK_ESCAPE);
          }
          Sleep(60);
          MouseButtonUp(MouseButton::Left);
          if (ctrl) KeyUp(VK_CONTROL);
          done = true;
        });
        WaitUntil([&] { return done.load(); }, 60000);
        hand.join();
        WaitUntil([] { return false; }, 200);
      }
      ASSERT_TRUE(entered) << "the drag reached the other program";
      ASSERT_TRUE(WaitUntil([&] { return Exists(dir + "\\drop.txt"); }, 10000));
      EXPECT_EQ("1", ReadAll(dir + "\\drop.txt")) << "copied";
      // One line per format, each rendered (result 0) into its N.bin; the text is among them.
      const std::string formats = ReadAll(dir + "\\formats.txt");
      size_t lines = 0, rendered = 0;
      bool textFound = false;
      for (size_t at = 0, n = 0; at < formats.size(); ++n) {
        const size_t end = formats.find('\n', at);
        const std::string line = formats.substr(at, end - at);
        ++lines;
        if (line.find("\t0x00000000\t") != std::string::npos) ++rendered;
        if (ReadAll(dir + "\\" + std::to_string(n) + ".bin").find(expected) != std::string::npos) textFound = true;
        at = end == std::string::npos ? formats.size() : end + 1;
      }
      EXPECT_GT(lines, 0u) << formats;
      EXPECT_EQ(lines, rendered) << formats;
      EXPECT_TRUE(textFound) << formats;
      EXPECT_EQ(ctrl, formats.find("\tFileContents\t") != std::string::npos) << formats;
      EXPECT_EQ(ctrl, formats.find("\tFileGroupDescriptor\t") != std::string::npos) << formats;
      if (ctrl) {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((dir + "\\files\\Clip-*.qlsi").c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << "the clip file written from the descriptor and contents";
        FindClose(h);
        const std::string own = dir + "\\own.qlsi";
        ASSERT_TRUE(saveClip(0, own.c_str()));
        EXPECT_EQ(ReadAll(own), ReadAll(dir + "\\files\\" + found.cFileName));
      }
      peer.reset();
      RemoveTree(dir);
    }

    // The other way: a clip file dragged by another program onto the 64-bit board's list is loaded.
    using TPostMsgToOwner = BOOL(WINAPI *)(UINT, WPARAM, LPARAM);
    const auto postToOwner = reinterpret_cast<TPostMsgToOwner>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("Riverurov.dll"), "PostMsgToOwner")));
    ASSERT_NE(nullptr, postToOwner);
    const std::string dir = MakeTempDir("x64-drop");
    const std::string file = dir + "\\dropped clip.qlsi";
    ASSERT_TRUE(saveClip(0, file.c_str()));
    std::ofstream(dir + "\\files.txt") << file << "\n";
    // Gone from the stack first, so that loading it adds a row.
    const int rows = ListView_GetItemCount(view.list);
    ASSERT_TRUE(postToOwner(WM_QL_DELETECLIP, 0, 0));
    ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(view.list) == rows - 1; }, 10000));
    const RECT from{800, 500, 1100, 700};
    bool dragged = false;
    for (int attempt = 0; attempt < 3 && !dragged; ++attempt) {
      DeleteFileA((dir + "\\pressed.txt").c_str());
      auto source = std::make_unique<TPeer>();
      ASSERT_TRUE(source->Start("source \"" + dir + "\\files.txt\" \"" + dir + "\" 800 500 300 200"));
      RECT listRect{};
      GetWindowRect(view.list, &listRect);
      std::atomic<bool> done{false};
      std::thread hand([&] {
        const POINT start{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
        MoveMouseTo(start);
        Sleep(60);
        MouseButtonDown(MouseButton::Left);
        // Moved only once the other program's drag runs.
        WaitUntil([&] { return Exists(dir + "\\pressed.txt"); }, 5000);
        Glide(start, {(listRect.left + listRect.right) / 2, (listRect.top + listRect.bottom) / 2}, 15);
        Sleep(150);
        MouseButtonUp(MouseButton::Left);
        done = true;
      });
      WaitUntil([&] { return done.load(); }, 60000);
      hand.join();
      dragged = WaitUntil([&] { return Exists(dir + "\\dragged.txt"); }, 8000);
      ASSERT_TRUE(dragged || ListView_GetItemCount(view.list) == rows - 1) << "a failed gesture loaded something";
    }
    ASSERT_TRUE(dragged) << "the other program's drag ended";
    EXPECT_EQ("0x00040100 1", ReadAll(dir + "\\dragged.txt")) << "dropped with a copy";
    EXPECT_TRUE(WaitUntil([&] { return ListView_GetItemCount(view.list) == rows; }, 10000));
    EXPECT_NE(std::string::npos, ListTexts(view.list)[0].find(expected)) << "the loaded clip is on top";
    RemoveTree(dir);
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
