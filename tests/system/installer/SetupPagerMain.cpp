// SetupPager.exe CAPTION next|wait-text TEXT|wait-child TEXT: walks the setup program's pages for
// screenshots. "next" clicks the default button (id 1) and returns once another page is shown;
// "wait-text" returns once that button reads TEXT, "wait-child" once a visible control does. Exit code 0 on success, 1 after 30 s.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool WaitFor(bool (*cond)(HWND, const char *), HWND wnd, const char *arg) {
  for (int i = 0; i < 300; ++i) {
    if (cond(wnd, arg)) return true;
    Sleep(100);
  }
  return false;
}

// The caption names the page after the program ("Quillory Setup: Installing" and so on).
const char *g_caption = "";
BOOL CALLBACK FindSetup(HWND hwnd, LPARAM lParam) {
  char text[256] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  if (!IsWindowVisible(hwnd) || std::strncmp(text, g_caption, std::strlen(g_caption)) != 0) return TRUE;
  *reinterpret_cast<HWND *>(lParam) = hwnd;
  return FALSE;
}

HWND Page(HWND wnd) { return FindWindowExA(wnd, nullptr, "#32770", nullptr); }

bool ButtonReads(HWND wnd, const char *text) {
  char now[128] = "";
  GetWindowTextA(GetDlgItem(wnd, 1), now, sizeof now);
  return std::strcmp(now, text) == 0;
}

struct ChildSearch {
  const char *text;
  bool found = false;
};

BOOL CALLBACK FindChildText(HWND hwnd, LPARAM lParam) {
  auto *search = reinterpret_cast<ChildSearch *>(lParam);
  char text[256] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  search->found = IsWindowVisible(hwnd) && std::strcmp(text, search->text) == 0;
  return !search->found;
}

bool HasChild(HWND wnd, const char *text) {
  ChildSearch search{text};
  EnumChildWindows(wnd, &FindChildText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  HWND wnd = nullptr;
  for (int i = 0; i < 300 && !wnd; ++i) {
    g_caption = argv[1];
    EnumWindows(&FindSetup, reinterpret_cast<LPARAM>(&wnd));
    if (!wnd) Sleep(100);
  }
  if (!wnd) return 1;
  if (std::strcmp(argv[2], "next") == 0) {
    static HWND before;
    before = Page(wnd);
    SendMessageA(GetDlgItem(wnd, 1), BM_CLICK, 0, 0);
    return WaitFor([](HWND w, const char *) { return Page(w) != nullptr && Page(w) != before; }, wnd, nullptr) ? 0 : 1;
  }
  if (std::strcmp(argv[2], "wait-child") == 0 && argc > 3) return WaitFor(&HasChild, wnd, argv[3]) ? 0 : 1;
  if (std::strcmp(argv[2], "wait-text") == 0 && argc > 3) {
    if (WaitFor(&ButtonReads, wnd, argv[3])) return 0;
    char now[128] = "";
    GetWindowTextA(GetDlgItem(wnd, 1), now, sizeof now);
    std::printf("the button reads \"%s\"\n", now);
    return 1;
  }
  return 2;
}
