#include "app/NotReallyWindow.h"

#include "app/QLHelp.h"
#include "app/Quill.h"
#include "app/QuillShell.h"
#include "app/QuillTray.h"
#include "app/intheair.h"
#include "app/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "engine/ClipperWnd.h"

TNotReallyWindow::~TNotReallyWindow() { DestroyWnd(); }

bool TNotReallyWindow::Create() {
  return CreateWnd(NotReallyWindowClassName, QLProgramName, WS_POPUP,
                   WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, 0, 0);
}

void TNotReallyWindow::OnCreate() {
  SetCurrentDirectoryA(quill::MainBinDir.c_str());
  // The clips window, created after this one, shows its progress and messages in the pop-up.
  InitPopupColours();
  quill::RegisterRunningInstance(Handle());
  quill::SetAutoStart(true);
  RegisterShellIntegration();
  if (quill::FirstUse || quill::DebugMode) {
    ShowHelpTopic("/HTML/EnhPaste/thefirst.htm", "full");
    SetPropBool(QLEngineSubkey, "FirstUse", false);
  }
  SetWindowRgn(Handle(), CreateRectRgn(0, 0, 0, 0), FALSE);
  // Every setting exists in the registry after a start.
  LoadProperties(false);
  SaveProperties();
  UpdateTrayIcon();
}

void TNotReallyWindow::OnDestroy() {
  DonePopup();
  quill::UnregisterRunningInstance();
  if (quill::RunningMutex) {
    ReleaseMutex(quill::RunningMutex);
    CloseHandle(quill::RunningMutex);
    quill::RunningMutex = nullptr;
  }
  quill::MainWindow = nullptr;
}

void TNotReallyWindow::Dispatch(TMessage &msg) {
  switch (msg.Msg) {
    case WM_CREATE: OnCreate(); msg.Result = 0; return;
    case WM_DESTROY: OnDestroy(); msg.Result = 0; return;
    case WM_SYSCOMMAND: WMSysCommand(msg); return;
    case WM_CLOSE:
      // A plain close request ends the program the same way as the window's close command.
      quill::UnloadApp();
      msg.Result = 0;
      return;
    case WM_QUERYENDSESSION: WMQueryEndSession(msg); return;
    case WM_ENDSESSION: WMEndSession(msg); return;
    case WM_QL_UNLOADAPP: WMUnloadApp(msg); return;
    case WM_QL_OPENOPTIONSDIALOG: WMOpenOptionsDialog(msg); return;
    case WM_QL_ONOFFPAUSE: WMOnOffPause(msg); return;
    case WM_QL_ONOFFPLAINTEXTMODE: WMOnOffPlainTextMode(msg); return;
    case WM_QL_OPENNOTESFILEFROMCMDLINE: WMOpenNotesFileFromCommandLine(msg); return;
    case WM_QL_LOADCLIPFILEFROMCMDLINE: WMLoadClipFileFromCommandLine(msg); return;
    case WM_QL_BROWSECLIPBOARDVORN: WMBrowseClipboardVorn(msg); return;
    default: DefaultHandler(msg);
  }
}

void TNotReallyWindow::WMSysCommand(TMessage &msg) {
  if ((msg.WParam & 0xFFF0) == SC_CLOSE) {
    quill::UnloadApp();
    msg.Result = 0;
    return;
  }
  DefaultHandler(msg);
}

void TNotReallyWindow::WMUnloadApp(TMessage &msg) {
  // An explicit unload takes the program out of auto-start; logging off does not.
  quill::SetAutoStart(false);
  quill::TerminateApplication();
  msg.Result = 0;
}

void TNotReallyWindow::WMOpenOptionsDialog(TMessage &msg) {
  // The options dialog opens here once it exists.
  msg.Result = 0;
}

void TNotReallyWindow::WMOnOffPause(TMessage &msg) {
  if (ClipperWnd) {
    if (clipper::Paused)
      ClipperWnd->Resume();
    else
      ClipperWnd->Pause();
  }
  msg.Result = 0;
}

void TNotReallyWindow::WMOnOffPlainTextMode(TMessage &msg) {
  if (ClipperWnd) ClipperWnd->SetPlainText(!clipper::PlainTextMode);
  msg.Result = 0;
}

void TNotReallyWindow::WMOpenNotesFileFromCommandLine(TMessage &msg) {
  // The notes browser shows itself or opens the named records file here (CLCommandData).
  msg.Result = 0;
}

void TNotReallyWindow::WMLoadClipFileFromCommandLine(TMessage &msg) {
  const std::string path = GetPropString(QLEngineSubkey, "CLCommandData", "");
  if (!path.empty() && ClipperWnd) ClipperWnd->LoadClipFile(path, true, true);
  msg.Result = 0;
}

void TNotReallyWindow::WMBrowseClipboardVorn(TMessage &msg) {
  BrowseClipboardFolder();
  msg.Result = 0;
}

void TNotReallyWindow::WMQueryEndSession(TMessage &msg) { msg.Result = TRUE; }

void TNotReallyWindow::WMEndSession(TMessage &msg) {
  msg.Result = 0;
  if (!msg.WParam) return;
  // The process may be ended as soon as this returns: save everything now, in exit order.
  // The auto-start value stays, so the program comes back at the next logon.
  quill::DestroyApplicationWindows();
  quill::TerminateApplication();
}
