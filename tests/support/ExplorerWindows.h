// Another process's file browser (Wine's explorer) seen from a test: its window, its location
// box and folder tree, the modules it loaded, and the tree's texts read through memory lent in it.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace testsupport {

// The visible browser window (one with a rebar) of that process, or nullptr.
HWND FindExplorerWindow(DWORD processId);
// The edit box of the browser's location combo box, or nullptr.
HWND FindLocationEdit(HWND explorer);
// The browser's folder tree, or nullptr.
HWND FindTreeView(HWND explorer);
// The full path of the process's module of that name, or "".
std::string RemoteModulePath(HANDLE process, const char *name);

// Texts of a tree view in another process.
class RemoteTree {
 public:
  RemoteTree(HANDLE process, HWND tree);
  ~RemoteTree();
  RemoteTree(const RemoteTree &) = delete;
  RemoteTree &operator=(const RemoteTree &) = delete;

  HTREEITEM Next(HTREEITEM item, UINT how) const;
  std::string Text(HTREEITEM item) const;
  std::vector<std::string> Children(HTREEITEM item) const;
  // The first item named `text` from `from` on, its children searched too.
  HTREEITEM Find(HTREEITEM from, const std::string &text) const;

 private:
  HANDLE process_;
  HWND tree_;
  char *remote_ = nullptr;
};

}  // namespace testsupport
