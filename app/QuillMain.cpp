// Program body of Quillory.
#include <windows.h>

#include "app/props.h"
#include "common/QLWindow.h"

namespace {

class TNotReallyWindow : public TWindow {
 protected:
  void Dispatch(TMessage &msg) override {
    switch (msg.Msg) {
      case WM_USER:  // unload
      case WM_CLOSE:
        DestroyWnd();
        break;
      case WM_DESTROY:
        PostQuitMessage(0);
        break;
      default:
        DefaultHandler(msg);
    }
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Every option exists in the registry after the first start.
  LoadProperties(false);
  SaveProperties();

  TNotReallyWindow mainWindow;
  if (!mainWindow.CreateWnd("TNotReallyWindow", "Quillory", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0))
    return 1;

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
