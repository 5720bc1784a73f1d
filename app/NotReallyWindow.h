// TNotReallyWindow: the running instance's hidden main window. Other processes find it through
// the registry value MainWnd and post their commands to it.
#pragma once
#include "common/QLWindow.h"

inline constexpr char NotReallyWindowClassName[] = "TNotReallyWindow";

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
  void WMEndSession(TMessage &msg);
};
