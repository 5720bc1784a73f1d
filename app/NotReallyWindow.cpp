/*
 * The running instance's hidden main window: a zero-size, topmost tool pop-up with an empty window
 * region, so it never shows but receives messages. OnCreate prepares everything else in a fixed
 * order: working folder, pop-up colours, instance registration, auto-start, first-use help,
 * settings, cached screen size, and then the tray menu and icon. Dispatch handles the system
 * messages it needs and the program's WM_QL_* commands, and passes the rest to DefaultHandler.
 * Tray mouse events are turned into posted messages, so menus and double-click actions run from
 * the message loop. OnDestroy undoes OnCreate's work and finally releases the running mutex and
 * clears quill::MainWindow.
 */
#include "app/NotReallyWindow.h"

#include "app/PropsWnd.h"
#include "common/QLHelp.h"
#include "app/Quill.h"
#include "app/QuillShell.h"
#include "app/QuillTray.h"
#include "pictures/intheair.h"
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/QLWindow.h"
#include "common/routines.h"
#include "common/routines_screen.h"
#include "engine/ClipperWnd.h"
#include "notes/WhereIsYourSmile.h"

TNotReallyWindow::~TNotReallyWindow() { DestroyWnd(); }

bool TNotReallyWindow::Create() {
  // Zero size at the origin with no caption; WS_EX_TOOLWINDOW keeps it off the taskbar,
  // WS_EX_TOPMOST keeps it above normal windows.
  return CreateWnd(NotReallyWindowClassName, QLProgramName, WS_POPUP,
                   WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, 0, 0);
}

void TNotReallyWindow::OnCreate() {
  // Set first, so any relative path opened during the rest of start-up resolves against the
  // program's own folder.
  SetCurrentDirectoryA(quill::MainBinDir.c_str());
  // The clips window, created after this one, shows its progress and messages in the pop-up.
  InitPopupColours();
  quill::RegisterRunningInstance(Handle());
  quill::SetAutoStart(true);
  RegisterShellIntegration();
  // Debug mode shows the first-use page on every start, because it does not depend on the stored
  // flag.
  if (quill::FirstUse || quill::DebugMode) {
    ShowHelpTopic("/HTML/EnhPaste/thefirst.htm", "full");
    SetPropBool(QLEngineSubkey, "FirstUse", false);
  }
  // An empty region: the window can be shown but paints and hit-tests nothing. The system owns the
  // region once the call succeeds.
  SetWindowRgn(Handle(), CreateRectRgn(0, 0, 0, 0), FALSE);
  // Every setting exists in the registry after a start.
  LoadProperties(false);
  SaveProperties();
  // Cached in the public fields; WMDisplayChange refreshes them when the display mode changes.
  ScreenWidth = ::ScreenWidth();
  ScreenHeight = ::ScreenHeight();
  RefreshDefaultCaptionWidth();
  // Explorer broadcasts this after a restart: the icons of the old taskbar are gone.
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  TrayMenu.Init(Handle());
  InitTrayIcon(Handle());
  // The refresh callback is registered and then run once, so the icon shows the current state
  // immediately; OnDestroy clears the callback before it removes the icon.
  SetTrayRefresh(&UpdateTrayIcon);
  UpdateTrayIcon();
}

void TNotReallyWindow::OnDestroy() {
  // The timer is stopped first, so it cannot post a double-click message to a window that is being
  // destroyed.
  ThreadTimers::Stop(doubleClickTimer_);
  TrayMenu.Done();
  SetTrayRefresh(nullptr);
  RemoveTrayIcon();
  DonePopup();
  quill::UnregisterRunningInstance();
  if (quill::RunningMutex) {
    ReleaseMutex(quill::RunningMutex);
    CloseHandle(quill::RunningMutex);
    quill::RunningMutex = nullptr;
  }
  // Cleared last; TPropsWnd::OnHelp tests this pointer and falls back to ShowHelp once it is null.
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
    case WM_QL_TRAYCALLBACK: WMTrayIconCallback(msg); return;
    case WM_QL_TRAYDOUBLECLICK: WMTrayIconDoubleClick(msg); return;
    case WM_QL_POPUPMENU: WMPopupMenu(msg); return;
    case WM_DISPLAYCHANGE: WMDisplayChange(msg); return;
    case WM_HELP: OnHelp(msg); return;
    case WM_MENUSELECT:
      TrayMenu.MenuSelect(msg.WParam, msg.LParam);
      msg.Result = 0;
      return;
    default:
      // The TaskbarCreated id is only known at run time, so it cannot be a case label. The zero
      // test matters because RegisterWindowMessage returns 0 on failure, and 0 is WM_NULL, which
      // would otherwise be taken as a shell restart.
      if (taskbarCreated_ && msg.Msg == taskbarCreated_) {
        TrayShellRestarted();
        msg.Result = 0;
        return;
      }
      DefaultHandler(msg);
  }
}

void TNotReallyWindow::WMSysCommand(TMessage &msg) {
  // The system uses the four low bits of the SC_ value internally, so they are masked off before
  // the comparison.
  if ((msg.WParam & 0xFFF0) == SC_CLOSE) {
    quill::UnloadApp();
    msg.Result = 0;
    return;
  }
  DefaultHandler(msg);
}

void TNotReallyWindow::WMUnloadApp(TMessage &msg) {
  // An open tray menu runs its own loop: close it so the program can end.
  if (TrayMenu.Busy()) EndMenu();
  // An explicit unload takes the program out of auto-start; logging off does not.
  quill::SetAutoStart(false);
  quill::TerminateApplication();
  msg.Result = 0;
}

void TNotReallyWindow::WMOpenOptionsDialog(TMessage &msg) {
  OpenOptionsDialog(0);
  msg.Result = 0;
}

void TNotReallyWindow::WMOnOffPause(TMessage &msg) {
  // The clips window is created after this one and may not exist yet; in that case the toggle does
  // nothing. The direction is taken from clipper::Paused.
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
  // The message carries no path: it is read from the registry value CLCommandData. The notes
  // window receives it even when it is empty.
  const std::string path = GetPropString(QLEngineSubkey, "CLCommandData", "");
  if (quill::NotesWindow) quill::NotesWindow->OpenFromCommandLine(path);
  msg.Result = 0;
}

void TNotReallyWindow::WMLoadClipFileFromCommandLine(TMessage &msg) {
  const std::string path = GetPropString(QLEngineSubkey, "CLCommandData", "");
  // Unlike the notes case, an empty path, or no clips window, does nothing here.
  if (!path.empty() && ClipperWnd) ClipperWnd->LoadClipFile(path, true, true);
  msg.Result = 0;
}

void TNotReallyWindow::WMBrowseClipboardVorn(TMessage &msg) {
  BrowseClipboardFolder();
  msg.Result = 0;
}

// TRUE lets the session end; the saving waits for WM_ENDSESSION, when it is certain the session
// really ends.
void TNotReallyWindow::WMQueryEndSession(TMessage &msg) { msg.Result = TRUE; }

void TNotReallyWindow::WMEndSession(TMessage &msg) {
  msg.Result = 0;
  // wParam FALSE means the session end was cancelled, so the program keeps running unchanged.
  if (!msg.WParam) return;
  if (TrayMenu.Busy()) EndMenu();
  // The process may be ended as soon as this returns: save everything now, in exit order.
  // The auto-start value stays, so the program comes back at the next logon.
  quill::DestroyApplicationWindows();
  quill::TerminateApplication();
}

void TNotReallyWindow::WMTrayIconCallback(TMessage &msg) {
  msg.Result = 0;
  // The shell's callback message carries the mouse message in lParam.
  switch (static_cast<UINT>(msg.LParam)) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // The menu opens from the message loop, not inside the shell's callback.
      PostMessageA(Handle(), WM_QL_POPUPMENU, 0, 0);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      // The double-click action runs 100 ms later, through OnDoubleClickTimer and a posted
      // message, not inside the shell's callback.
      ThreadTimers::Start(doubleClickTimer_, 100, &TNotReallyWindow::OnDoubleClickTimer, this);
      break;
    default: break;
  }
}

void TNotReallyWindow::OnDoubleClickTimer(void *self) {
  auto *window = static_cast<TNotReallyWindow *>(self);
  // The timer is stopped on its first tick, so it acts as a one-shot.
  ThreadTimers::Stop(window->doubleClickTimer_);
  PostMessageA(window->Handle(), WM_QL_TRAYDOUBLECLICK, 0, 0);
}

void TNotReallyWindow::WMTrayIconDoubleClick(TMessage &msg) {
  msg.Result = 0;
  // OnDoubleClick 0 opens the options dialog through a posted message; 1 to 3 run the same
  // commands as the matching tray menu items. 4, which the options dialog stores for "Do nothing",
  // and any other value fall to default and do nothing.
  switch (OnDoubleClick) {
    case 0: PostMessageA(Handle(), WM_QL_OPENOPTIONSDIALOG, 0, 0); break;
    case 1: TrayMenu.RunCommand(MItemp_BrowseRecords); break;
    case 2: TrayMenu.RunCommand(MI_Pause); break;
    case 3: TrayMenu.RunCommand(MI_PlainTextOnly); break;
    default: break;
  }
}

void TNotReallyWindow::WMPopupMenu(TMessage &msg) {
  msg.Result = 0;
  TrayMenu.Popup();
}

void TNotReallyWindow::WMDisplayChange(TMessage &msg) {
  msg.Result = 0;
  ScreenWidth = ::ScreenWidth();
  ScreenHeight = ::ScreenHeight();
  RefreshDefaultCaptionWidth();
  // A hidden window only needs its cached size refreshed; a visible one is also stretched over the
  // new screen.
  if (IsWindowVisible(Handle()))
    SetWindowPos(Handle(), nullptr, 0, 0, ScreenWidth, ScreenHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TNotReallyWindow::OnHelp(TMessage &msg) {
  ShowHelp();
  // TRUE tells the sender that the help request was handled.
  msg.Result = TRUE;
}
