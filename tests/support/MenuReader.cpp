/*
 * Reads another thread's menus in two steps. Attach loads the hook library and sets a
 * WH_CALLWNDPROC hook on the thread that owns the window. Read then sends a registered message
 * carrying the handle of a message-only reply window. The text comes back as WM_COPYDATA to that
 * window, and ReplyProc stores it in text_ and sets answered_. Read then parses one tab-separated
 * line per menu item. Attach must succeed before Read can return anything.
 */
#include "tests/support/MenuReader.h"

#include <sstream>

namespace testsupport {

MenuReader::MenuReader() {
  // The class is registered once per process; later readers reuse it.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &MenuReader::ReplyProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuilloryTestsMenuReply";
    RegisterClassA(&wc);
    registered = true;
  }
  // HWND_MESSAGE makes a message-only window, which is never shown or listed among top-level
  // windows but still receives sent messages.
  reply_ = CreateWindowExA(0, "QuilloryTestsMenuReply", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(reply_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MenuReader::~MenuReader() {
  if (hook_) UnhookWindowsHookEx(hook_);
  if (reply_) DestroyWindow(reply_);
  if (library_) FreeLibrary(library_);
}

bool MenuReader::Attach(HWND window) {
  // Attaching again replaces the earlier hook, so only one thread is hooked at a time.
  if (hook_) UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
  if (!library_) library_ = LoadLibraryA("QLMenuReader.dll");
  if (!library_) return false;
  auto proc = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void *>(GetProcAddress(library_, "MenuReaderProc")));
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (!proc || !thread) return false;
  hook_ = SetWindowsHookExA(WH_CALLWNDPROC, proc, library_, thread);
  return hook_ != nullptr;
}

LRESULT CALLBACK MenuReader::ReplyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    auto *self = reinterpret_cast<MenuReader *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    if (self && data && data->lpData && data->cbData > 0) {
      // cbData - 1 drops the trailing terminator; the cbData > 0 check keeps the subtraction from
      // wrapping.
      self->text_.assign(static_cast<const char *>(data->lpData), data->cbData - 1);
      self->answered_ = true;
    }
    return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::vector<MenuLine> MenuReader::Read(HWND window, DWORD timeoutMs) {
  static const UINT message = RegisterWindowMessageA("QuilloryTests.ReadMenus");
  text_.clear();
  answered_ = false;
  DWORD_PTR ignored = 0;
  // While this thread waits for the reply, Windows dispatches messages sent to it, so a
  // WM_COPYDATA reply has reached ReplyProc before this call returns.
  SendMessageTimeoutA(window, message, reinterpret_cast<WPARAM>(reply_), 0, SMTO_NORMAL,
                      timeoutMs, &ignored);
  std::vector<MenuLine> lines;
  if (!answered_) return lines;
  std::istringstream in(text_);
  std::string line;
  while (std::getline(in, line)) {
    // "menu" lines are skipped; every other line is an item.
    if (line == "menu") continue;
    std::istringstream fields(line);
    MenuLine item;
    std::string depth, id, tag, bitmap;
    std::getline(fields, depth, '\t');
    std::getline(fields, id, '\t');
    std::getline(fields, item.flags, '\t');
    std::getline(fields, tag, '\t');
    std::getline(fields, bitmap, '\t');
    // The text takes the rest of the line, tabs included. For example, "1\t101\tP\t0\t0\tFile"
    // gives depth 1, id 101, flags "P", tag 0, bitmap 0, text "File".
    std::getline(fields, item.text);
    // A field that is not a number makes stoi or stoul throw std::invalid_argument.
    item.depth = std::stoi(depth);
    item.id = static_cast<UINT>(std::stoul(id));
    item.tag = std::stoul(tag);
    item.bitmap = static_cast<uintptr_t>(std::stoull(bitmap));
    lines.push_back(item);
  }
  return lines;
}

const MenuLine *FindMenuLine(const std::vector<MenuLine> &lines, const std::string &text) {
  for (const MenuLine &line : lines)
    if (line.text == text) return &line;
  return nullptr;
}

std::vector<MenuLine> SubmenuLines(const std::vector<MenuLine> &lines, size_t index) {
  std::vector<MenuLine> out;
  if (index >= lines.size()) return out;
  const int depth = lines[index].depth + 1;
  for (size_t i = index + 1; i < lines.size() && lines[i].depth >= depth; ++i)
    if (lines[i].depth == depth) out.push_back(lines[i]);
  return out;
}

}  // namespace testsupport
