// TClipperWnd: creation, destruction, message routing, the viewer chain and the timers.
#include "engine/ClipperEngine.h"
#include "engine/ClipperWnd.h"

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/ViewerChain.h"
#include "common/clipsRiverurov.h"
#include "common/mkbmonitor.h"
#include "engine/ClipFile.h"

TClipperWnd *ClipperWnd = nullptr;

namespace {

constexpr UINT CaptureDelayMs = 100;
constexpr UINT RestoreRetryMs = 50;
// A copy is not lost to a program that keeps the clipboard open a moment longer: about 2 s of retries.
constexpr int CaptureOpenRetries = 20;

void OnCaptureTimer(void *context) { static_cast<TClipperWnd *>(context)->CaptureNow(); }
void OnRestoreTimer(void *context) { static_cast<TClipperWnd *>(context)->RestoreTop(); }

}  // namespace

TClipperWnd::~TClipperWnd() {
  DestroyWnd();
  if (ClipperWnd == this) ClipperWnd = nullptr;
}

bool TClipperWnd::Create(const std::string &programDir) {
  ClipsStackDir = programDir + "\\" + ClipsStackFolderName;
  ClipperWnd = this;
  if (CreateWnd(ClipperWndClassName, "Clipper", WS_POPUP | WS_THICKFRAME,
                WS_EX_TOPMOST | WS_EX_TOOLWINDOW, 0, 0, 0, 0))
    return true;
  ClipperWnd = nullptr;
  return false;
}

void TClipperWnd::OnCreate() {
  ActivationCount = 0;
  KeyHeld = false;
  ListenedKey = 0;
  Armed = false;
  BrowseStack = true;
  BrowsePages = false;
  SelectedClip = 0;
  SelectedPage = 0;
  SeekClip = SeekBrick = 0;

  clipper::Paused = GetPropBool(QLClipperSubkey, "Paused", false);
  clipper::PlainTextMode = GetPropBool(QLClipperSubkey, "PlainTextMode", false);
  clipper::SelectionActive = false;
  SetProfileQuietly(static_cast<uint32_t>(GetPropInt(QLClipperSubkey, "ProfileId", 0)));

  Stack.Clear();
  ClipboardOpenerWindow = Handle();

  if (SaveClipsStack) LoadStack(Stack, ClipsStackDir, true);
  // Always: stack files exist only between an exit and the next start.
  DeleteStackFiles(ClipsStackDir);
  if (!clipper::CommandLineClipFile.empty()) LoadClipFile(clipper::CommandLineClipFile, false, true);

  KillTimers();
  OwnWrite = false;

  // The system answers with a draw-clipboard message: the current content is captured soon.
  NextViewer = SetClipboardViewer(Handle());
  Activate(Handle());
  Initialize();
  StartMonitoring();
  SetCallback(Handle(), WM_QL_KEYSTROKE);
  created_ = true;
  clipper::StateChanged();
}

void TClipperWnd::OnDestroy() {
  KillTimers();
  EndSelection(false);
  Deactivate();
  StopMonitoring();
  Finalize();
  ChangeClipboardChain(Handle(), NextViewer);
  NextViewer = nullptr;

  if (SaveClipsStack) SaveStack(Stack, ClipsStackDir, true);

  Stack.Clear();
  if (ClipboardOpenerWindow == Handle()) ClipboardOpenerWindow = nullptr;
  created_ = false;
}

void TClipperWnd::Dispatch(TMessage &msg) {
  switch (msg.Msg) {
    case WM_CREATE: OnCreate(); msg.Result = 0; return;
    case WM_DESTROY: OnDestroy(); msg.Result = 0; return;
    case WM_CHANGECBCHAIN: WMChangeCBChain(msg); return;
    case WM_DRAWCLIPBOARD: WMDrawClipboard(msg); return;
    case WM_QL_KEYSTROKE: WMKeystroke(msg); return;
    case WM_QL_GETCLIPSCOUNT: WMGetClipsCount(msg); return;
    case WM_QL_GETCLIPINFO: WMGetClipInfo(msg); return;
    case WM_QL_GETMEMORYUSED: WMGetMemoryUsed(msg); return;
    case WM_QL_PLAINTEXTMODEISON: WMPlainTextModeIsOn(msg); return;
    case WM_QL_DELETECLIP: WMDeleteClip(msg); return;
    case WM_QL_ACTIVATECLIP: WMActivateClip(msg); return;
    case WM_QL_GETCLIPPREVIEWDIB: WMGetClipPreviewDIB(msg); return;
    case WM_QL_ISPAUSED: WMIsPaused(msg); return;
    case WM_QL_GETCURRENTPROFILEID: WMGetCurrentProfileId(msg); return;
    case WM_QL_SELECTPROFILE: WMSelectProfile(msg); return;
    case WM_QL_GETBRICKFORMAT: WMGetBrickFormat(msg); return;
    case WM_QL_GETBRICKSIZE: WMGetBrickSize(msg); return;
    case WM_QL_SEEKBRICK: WMSeekBrick(msg); return;
    case WM_QL_GETBRICKDATA: WMGetBrickData(msg); return;
    case WM_QL_FINDBRICKFORMAT: WMFindBrickFormat(msg); return;
    case WM_QL_SAVECLIP: WMSaveClip(msg); return;
    case WM_QL_LOADCLIP: WMLoadClip(msg); return;
    default: DefaultHandler(msg);
  }
}

void TClipperWnd::WMChangeCBChain(TMessage &msg) {
  const HWND removed = reinterpret_cast<HWND>(msg.WParam);
  if (removed == NextViewer)
    NextViewer = reinterpret_cast<HWND>(msg.LParam);
  else
    ForwardToNextViewer(NextViewer, msg.Msg, msg.WParam, msg.LParam);
  msg.Result = 0;
}

void TClipperWnd::WMDrawClipboard(TMessage &msg) {
  // A restore still waiting was decided on older content; another program's newer copy wins
  // (the capture decides again), or it would be wiped before being taken.
  if (GetClipboardOwner() != Handle()) ThreadTimers::Stop(RestoreTimer);
  // Deferred and coalesced: a burst of changes within the delay gives one capture.
  if (!clipper::Paused) {
    CaptureRetriesLeft = CaptureOpenRetries;
    StartCaptureTimer();
  }
  ForwardToNextViewer(NextViewer, msg.Msg, msg.WParam, msg.LParam);
  msg.Result = 0;
}

void TClipperWnd::StartCaptureTimer() {
  ThreadTimers::Start(CaptureTimer, CaptureDelayMs, &OnCaptureTimer, this);
}

void TClipperWnd::StartRestoreTimer() {
  ThreadTimers::Start(RestoreTimer, RestoreRetryMs, &OnRestoreTimer, this);
}

void TClipperWnd::KillTimers() {
  ThreadTimers::Stop(RestoreTimer);
  ThreadTimers::Stop(CaptureTimer);
}
