// Reads the open menus of another process's GUI thread through the QLMenuReader hook library
// (Wine cannot read another process's menu handles from outside).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

struct MenuLine {
  int depth = 0;
  UINT id = 0;
  std::string flags;  // S separator, P submenu, G grayed, C checked, D default; "-" none
  unsigned long tag = 0;
  uintptr_t bitmap = 0;
  std::string text;
  bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
};

class MenuReader {
 public:
  MenuReader();
  ~MenuReader();
  MenuReader(const MenuReader &) = delete;
  MenuReader &operator=(const MenuReader &) = delete;

  // Hooks the thread that owns `window`; true when the hook is set.
  bool Attach(HWND window);
  // The items of every open menu of that thread, each menu with its submenus (depth-first);
  // empty when no menu is open or the answer did not come.
  std::vector<MenuLine> Read(HWND window, DWORD timeoutMs = 3000);
  // The open menus as raw text, for messages of failed checks.
  const std::string &LastText() const { return text_; }

 private:
  static LRESULT CALLBACK ReplyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HMODULE library_ = nullptr;
  HHOOK hook_ = nullptr;
  HWND reply_ = nullptr;
  std::string text_;
  bool answered_ = false;
};

// The first line of a menu read whose text equals `text` (nullptr when none).
const MenuLine *FindMenuLine(const std::vector<MenuLine> &lines, const std::string &text);
// The lines of the submenu below line `index` (one level deeper).
std::vector<MenuLine> SubmenuLines(const std::vector<MenuLine> &lines, size_t index);

}  // namespace testsupport
