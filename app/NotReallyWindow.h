// TNotReallyWindow: the running instance's hidden main window. Other processes find it through
// the registry value MainWnd and post their commands to it.
#pragma once
#include "app/QuillTrayMenu.h"
#include "common/QLInstance.h"
#include "common/QLWindow.h"

inline constexpr const char *NotReallyWindowClassName = QLMainWindowClassName;

class TNotReallyWindow : public TWindow {
 public:
  ~TNotReallyWindow() override;
  bool Create();

 protected:
  void Dispatch(TMessage &msg) override;

 private:
  void OnCreate();
  void OnDestroy();
  void WMSysCommand(TMessage &msg);
  void WMUnloadApp(TMessage &msg);
  void WMOpenOptionsDialog(TMessage &msg);
  void WMOnOffPause(TMessage &msg);
  void WMOnOffPlainTextMode(TMessage &msg);
  void WMOpenNotesFileFromCommandLine(TMessage &msg);
  void WMLoadClipFileFromCommandLine(TMessage &msg);
  void WMBrowseClipboardVorn(TMessage &msg);
  void WMQueryEndSession(TMessage &msg);
  // The tray icon and its menu.
  void WMTrayIconCallback(TMessage &msg);
  void WMTrayIconDoubleClick(TMessage &msg);
  void WMPopupMenu(TMessage &msg);
  void WMDisplayChange(TMessage &msg);
  void OnHelp(TMessage &msg);
  static void OnDoubleClickTimer(void *self);
  void WMEndSession(TMessage &msg);

 public:
  TTrayMenu TrayMenu;
  int ScreenWidth = 0;
  int ScreenHeight = 0;

 private:
  UINT_PTR doubleClickTimer_ = 0;
  UINT taskbarCreated_ = 0;
};
