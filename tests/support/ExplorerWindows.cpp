/*
 * Locates another process's browser window and its child controls by walking windows and matching
 * class names and layout. The first match wins, because each callback returns FALSE to stop the
 * walk. RemoteTree reads tree items across the process boundary. It commits 4096 bytes inside the
 * target and writes a TVITEMA there. It then sends TVM_GETITEMA so the target's tree copies the
 * item text into that memory, and reads the text back with ReadProcessMemory.
 */
#include "tests/support/ExplorerWindows.h"

#include <psapi.h>

#include <cstring>

namespace testsupport {
namespace {

struct WindowSearch {
  DWORD processId;
  HWND found = nullptr;
};

// A window qualifies when it belongs to processId, is visible and has a direct ReBarWindow32
// child.
BOOL CALLBACK FindBrowser(HWND hwnd, LPARAM lParam) {
  auto *search = reinterpret_cast<WindowSearch *>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->processId || !IsWindowVisible(hwnd) || !FindWindowExA(hwnd, nullptr, "ReBarWindow32", nullptr))
    return TRUE;
  search->found = hwnd;
  return FALSE;
}

BOOL CALLBACK FindLocation(HWND hwnd, LPARAM lParam) {
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  // An Edit qualifies when its parent's parent has a direct ComboBox child. EnumChildWindows
  // visits every descendant, not only direct children.
  if (std::strcmp(name, "Edit") != 0 || !GetAncestor(hwnd, GA_PARENT) ||
      !FindWindowExA(GetAncestor(GetAncestor(hwnd, GA_PARENT), GA_PARENT), nullptr, "ComboBox", nullptr))
    return TRUE;
  *reinterpret_cast<HWND *>(lParam) = hwnd;
  return FALSE;
}

BOOL CALLBACK FindTree(HWND hwnd, LPARAM lParam) {
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  if (std::strcmp(name, "SysTreeView32") != 0) return TRUE;
  *reinterpret_cast<HWND *>(lParam) = hwnd;
  return FALSE;
}

}  // namespace

HWND FindExplorerWindow(DWORD processId) {
  WindowSearch search{processId};
  EnumWindows(&FindBrowser, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindLocationEdit(HWND explorer) {
  HWND edit = nullptr;
  EnumChildWindows(explorer, &FindLocation, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

HWND FindTreeView(HWND explorer) {
  HWND tree = nullptr;
  EnumChildWindows(explorer, &FindTree, reinterpret_cast<LPARAM>(&tree));
  return tree;
}

std::string RemoteModulePath(HANDLE process, const char *name) {
  // At most 1024 handles fit. needed can report more than that, so the loop is capped at 1024 as
  // well.
  HMODULE modules[1024];
  DWORD needed = 0;
  if (!EnumProcessModules(process, modules, sizeof modules, &needed)) return {};
  for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 1024; ++i) {
    char base[MAX_PATH] = "";
    GetModuleBaseNameA(process, modules[i], base, MAX_PATH);
    // Base names are compared case-insensitively.
    if (_stricmp(base, name) != 0) continue;
    char path[MAX_PATH] = "";
    GetModuleFileNameExA(process, modules[i], path, MAX_PATH);
    return path;
  }
  return {};
}

RemoteTree::RemoteTree(HANDLE process, HWND tree) : process_(process), tree_(tree) {
  // The block holds the TVITEMA at offset 0 and a 1024-character text buffer at offset 1024. It is
  // null if the allocation failed, and Text then returns "".
  remote_ = static_cast<char *>(VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
}

RemoteTree::~RemoteTree() {
  if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
}

HTREEITEM RemoteTree::Next(HTREEITEM item, UINT how) const {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

std::string RemoteTree::Text(HTREEITEM item) const {
  if (!remote_) return "";
  TVITEMA query{};
  query.mask = TVIF_TEXT | TVIF_HANDLE;
  query.hItem = item;
  // pszText points into the target's memory, so the tree writes the text there rather than into
  // this process.
  query.pszText = remote_ + 1024;
  query.cchTextMax = 1024;
  WriteProcessMemory(process_, remote_, &query, sizeof query, nullptr);
  SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote_));
  char text[1024] = "";
  // Reading one byte less than the buffer leaves its last zero in place, so text always ends.
  ReadProcessMemory(process_, remote_ + 1024, text, sizeof text - 1, nullptr);
  return text;
}

std::vector<std::string> RemoteTree::Children(HTREEITEM item) const {
  std::vector<std::string> names;
  // Takes the first child and then each next sibling, with one remote text read per child.
  for (HTREEITEM child = Next(item, TVGN_CHILD); child; child = Next(child, TVGN_NEXT)) names.push_back(Text(child));
  return names;
}

// Searches depth-first: each item is checked, then its whole subtree, then its next sibling. With
// root A, A's child B and A's sibling C, the order is A, B and B's subtree, then C.
HTREEITEM RemoteTree::Find(HTREEITEM from, const std::string &text) const {
  for (HTREEITEM item = from; item; item = Next(item, TVGN_NEXT)) {
    if (Text(item) == text) return item;
    if (HTREEITEM inside = Find(Next(item, TVGN_CHILD), text)) return inside;
  }
  return nullptr;
}

}  // namespace testsupport
