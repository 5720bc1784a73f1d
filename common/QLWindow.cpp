/*
 * A window wrapper. CreateWnd registers the class once per module, pointing it at a shared
 * WindowProc, and hands the object pointer through creation. WindowProc stores the pointer in the
 * window's user data on WM_NCCREATE and sends every later message to the virtual Dispatch, which
 * by default calls DefWindowProc. On WM_NCDESTROY it unlinks the object and calls OnHandleGone.
 * ThreadTimers maps thread timer ids to handlers with their contexts.
 */
#include "common/QLWindow.h"

#include <map>
#include <set>
#include <string>

namespace {

// Class names this module registered, so that a library can take them back before it goes.
std::set<std::string> &RegisteredClasses() {
  // A function-local static, built on first use.
  static std::set<std::string> names;
  return names;
}

}  // namespace

TWindow::~TWindow() { DestroyWnd(); }

// Falls back to the process's own module when the lookup by code address fails.
HINSTANCE TWindow::ModuleInstance() {
  // The module holding this code: in a library that is the library, not the host process.
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&TWindow::WindowProc), &module))
    return GetModuleHandleA(nullptr);
  return module;
}

// Empties the set, so a later CreateWnd registers the classes again.
void TWindow::UnregisterClasses(HINSTANCE instance) {
  for (const std::string &name : RegisteredClasses()) UnregisterClassA(name.c_str(), instance);
  RegisteredClasses().clear();
}

bool TWindow::CreateWnd(const char *className, const char *caption, DWORD style, DWORD exStyle,
                        int x, int y, int w, int h, HWND parent, HMENU menu, UINT classStyle) {
  HINSTANCE instance = ModuleInstance();
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  // A class already registered in this module is reused as is; its style and procedure are not
  // changed.
  if (!GetClassInfoExA(instance, className, &existing)) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = classStyle;
    wc.lpfnWndProc = &TWindow::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = className;
    if (!RegisterClassExA(&wc)) return false;
    RegisteredClasses().insert(className);
  }
  // `this` travels as the creation parameter and is read back in WM_NCCREATE.
  return CreateWindowExA(exStyle, className, caption, style, x, y, w, h, parent, menu, instance,
                         this) != nullptr;
}

void TWindow::DestroyWnd() {
  // hwnd_ is cleared only when WM_NCDESTROY arrives, not here.
  if (hwnd_) DestroyWindow(hwnd_);
}

void TWindow::Dispatch(TMessage &msg) { DefaultHandler(msg); }

void TWindow::DefaultHandler(TMessage &msg) {
  msg.Result = DefWindowProcA(hwnd_, msg.Msg, msg.WParam, msg.LParam);
}

LRESULT CALLBACK TWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWindow *self;
  if (msg == WM_NCCREATE) {
    self = static_cast<TWindow *>(reinterpret_cast<CREATESTRUCTA *>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<TWindow *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  // Messages sent before WM_NCCREATE find no object and go straight to DefWindowProc.
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);

  TMessage m{msg, wParam, lParam, 0};
  // Nothing may unwind through the system's window procedure call.
  try {
    self->Dispatch(m);
  } catch (...) {
    // An exception leaves 0 as the message result.
    m.Result = 0;
  }
  // Runs after Dispatch, so the handler still sees the object linked. Later messages for this
  // handle find no object.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnHandleGone();
  }
  return m.Result;
}

namespace ThreadTimers {
namespace {

struct Entry {
  Handler handler;
  void *context;
};

std::map<UINT_PTR, Entry> &Table() {
  static std::map<UINT_PTR, Entry> table;
  return table;
}

// An id missing from the table (already stopped) kills its timer. The entry is copied before the
// call, so the handler may Start or Stop timers and change the map.
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Table().find(id);
  if (it == Table().end()) {
    KillTimer(nullptr, id);
    return;
  }
  const Entry entry = it->second;
  try {
    entry.handler(entry.context);
  } catch (...) {
  }
}

}  // namespace

// Stops the slot's earlier timer first, so one slot runs at most one timer. The system picks the
// id; the slot is left 0 when SetTimer fails, and no entry is added.
UINT_PTR Start(UINT_PTR &slot, UINT elapseMs, Handler handler, void *context) {
  Stop(slot);
  slot = SetTimer(nullptr, 0, elapseMs, &TimerProc);
  if (slot) Table()[slot] = Entry{handler, context};
  return slot;
}

// A zero slot means no timer and is ignored; afterwards the slot is always 0.
void Stop(UINT_PTR &slot) {
  if (!slot) return;
  KillTimer(nullptr, slot);
  Table().erase(slot);
  slot = 0;
}

}  // namespace ThreadTimers
