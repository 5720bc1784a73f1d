// A WH_CALLWNDPROC hook the tests set on Quillory's GUI thread: menus of another process cannot
// be read from outside, so this reads the open menus from inside the process when the registered
// message "QuilloryTests.ReadMenus" arrives (wParam: the window that takes the answer) and
// answers with WM_COPYDATA. One line per item, submenus indented by depth:
//   depth TAB id TAB flags TAB tag TAB bitmap TAB text
// flags: S separator, P submenu, G grayed, C checked, D default.
#include <windows.h>

#include <string>

namespace {

void Describe(HMENU menu, int depth, std::string &out) {
  const int count = GetMenuItemCount(menu);
  const UINT defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_DATA | MIIM_BITMAP;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    char text[1024] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    std::string flags;
    if (info.fType & MFT_SEPARATOR) flags += 'S';
    if (info.hSubMenu) flags += 'P';
    if (info.fState & MFS_GRAYED) flags += 'G';
    if (info.fState & MFS_CHECKED) flags += 'C';
    if (defaultItem != static_cast<UINT>(-1) && defaultItem == info.wID && !info.hSubMenu) flags += 'D';
    if (flags.empty()) flags = "-";
    out += std::to_string(depth) + "\t" + std::to_string(info.wID) + "\t" + flags + "\t" +
           std::to_string(static_cast<unsigned long>(info.dwItemData)) + "\t" +
           std::to_string(reinterpret_cast<uintptr_t>(info.hbmpItem)) + "\t" + text + "\n";
    if (info.hSubMenu) Describe(info.hSubMenu, depth + 1, out);
  }
}

struct TSearch {
  DWORD thread;
  std::string out;
};

BOOL CALLBACK EachWindow(HWND hwnd, LPARAM lParam) {
  auto *search = reinterpret_cast<TSearch *>(lParam);
  char cls[32] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  if (std::string(cls) != "#32768" || !IsWindowVisible(hwnd)) return TRUE;
  if (GetWindowThreadProcessId(hwnd, nullptr) != search->thread) return TRUE;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(hwnd, MN_GETHMENU, 0, 0));
  if (!menu) return TRUE;
  search->out += "menu\n";
  Describe(menu, 0, search->out);
  return TRUE;
}

UINT ReadMessage() {
  static const UINT message = RegisterWindowMessageA("QuilloryTests.ReadMenus");
  return message;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK MenuReaderProc(int code, WPARAM wParam,
                                                                  LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (call->message == ReadMessage() && call->wParam) {
      TSearch search{GetCurrentThreadId(), ""};
      EnumWindows(EachWindow, reinterpret_cast<LPARAM>(&search));
      COPYDATASTRUCT data{};
      data.dwData = 0x4D454E55;  // "MENU"
      data.cbData = static_cast<DWORD>(search.out.size() + 1);
      data.lpData = const_cast<char *>(search.out.c_str());
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(reinterpret_cast<HWND>(call->wParam), WM_COPYDATA,
                          reinterpret_cast<WPARAM>(call->hwnd), reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG, 5000, &ignored);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
