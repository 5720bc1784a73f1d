// A thin window base class: the window procedure only routes a message record to Dispatch,
// which derived windows implement with a switch over the message numbers they handle.
#pragma once
#include <windows.h>

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

class TWindow {
 public:
  TWindow() = default;
  TWindow(const TWindow &) = delete;
  TWindow &operator=(const TWindow &) = delete;
  virtual ~TWindow();

  HWND Handle() const { return hwnd_; }

  // Registers the class once per process (by name) and creates the window with this object
  // as its owner. Returns false when creation fails.
  bool CreateWnd(const char *className, const char *caption, DWORD style, DWORD exStyle, int x,
                 int y, int w, int h, HWND parent = nullptr, HMENU menu = nullptr,
                 UINT classStyle = 0);
  void DestroyWnd();

  // The module the classes are registered under (a library's own, not its host's).
  static HINSTANCE ModuleInstance();
  // Unregisters every class CreateWnd registered; a library calls it before it is unloaded.
  static void UnregisterClasses(HINSTANCE instance);

 protected:
  // Handles a message: set msg.Result and return, or call DefaultHandler(msg).
  virtual void Dispatch(TMessage &msg);
  void DefaultHandler(TMessage &msg);
  // Called from WM_NCDESTROY: the handle is gone after this.
  virtual void OnHandleGone() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

// Thread timers without a window carry no context: this table maps their ids to handlers.
// Starting a timer for a purpose that already has one kills the old one first.
namespace ThreadTimers {
using Handler = void (*)(void *context);
// Returns the timer id (0 on failure). `slot` names the purpose; reuse it to restart.
UINT_PTR Start(UINT_PTR &slot, UINT elapseMs, Handler handler, void *context);
void Stop(UINT_PTR &slot);
}  // namespace ThreadTimers
