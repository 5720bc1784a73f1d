// Operations on the stack and the engine's modes, as the tray menu, the keyboard selection and
// the viewers ask for them.
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "common/mkbmonitor.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperWnd.h"

void TClipperWnd::DropRejected(bool refresh) {
  if (Stack.DropRejected() && refresh) StackChanged();
}

void TClipperWnd::StackChanged() {
  const uint32_t count = Stack.Count();
  if (count <= SelectedClip) SelectedClip = count ? count - 1 : 0;
  // Short of memory the pop-up may not be redrawn; the viewers and the tray still hear of it.
  try {
    if (BrowseStack) RefreshSelection();
  } catch (...) {
  }
  // Viewers rebuild their lists from here, asking back while we wait.
  SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
  clipper::StateChanged();
}

void TClipperWnd::Select(uint32_t index) {
  const uint32_t count = Stack.Count();
  if (count == 0)
    SelectedClip = 0;
  else if (index >= count)
    SelectedClip = count - 1;
  else
    SelectedClip = index;
  if (BrowseStack) RefreshSelection();
}

void TClipperWnd::ActivateSelected() {
  bool busy = false;
  if (PutSelectedOnClipboard(&busy)) {
    RaiseSelected();
  } else if (busy) {
    RaiseSelectedForLater();
  }
}

bool TClipperWnd::PutSelectedOnClipboard(bool *busy) {
  if (busy) *busy = false;
  if (SelectedClip >= Stack.Count()) return false;
  // We become the clipboard owner, so this write is not captured. A clip that cannot be put
  // back leaves the clipboard as it was and stays where it is.
  TOwnWriteScope own(OwnWrite);
  return PutOnClipboard(*Stack.Clip(SelectedClip), busy);
}

void TClipperWnd::RaiseSelectedForLater() {
  // Another program holds the clipboard a moment: the chosen clip goes on top now and onto the
  // clipboard as soon as it is free (a newer copy by then wins, as for any restore).
  RaiseSelected();
  StartRestoreTimer();
}

void TClipperWnd::RaiseSelected() {
  if (SelectedClip > 0 && SelectedClip < Stack.Count()) {
    Stack.MoveToTop(SelectedClip);
    Select(0);
    DropRejected(false);
    SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
  }
}

void TClipperWnd::ClearStack(bool silent) {
  if (Stack.Count() == 0) return;
  if (!silent &&
      MessageBoxA(nullptr, "Delete all items from clips stack?", QLMessageCaption,
                  MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_TOPMOST) != IDYES)
    return;
  Stack.Clear();
  StackChanged();
  ClipboardEmpty();
}

void TClipperWnd::RemoveLatest() {
  if (!clipper::Paused) {
    if (Stack.Count() == 0) return;
    Stack.DeleteClip(0);
    StackChanged();
  }
  // While paused the stack stays as it is: the top clip replaces what was copied since.
  TOwnWriteScope own(OwnWrite);
  if (Stack.Count() > 0)
    PutOnClipboard(*Stack.Top());
  else
    ClipboardEmpty();
}

void TClipperWnd::Pause() {
  if (clipper::Paused) return;
  StopMonitoring();
  EndSelection(false);
  KeyHeld = false;
  Armed = false;
  clipper::Paused = true;
  PostMsgToViewers(WM_QL_PAUSED, 1, 0);
  SetPropBool(QLClipperSubkey, "Paused", true);
  clipper::StateChanged();
}

void TClipperWnd::Resume() {
  if (!clipper::Paused) return;
  clipper::Paused = false;
  PostMsgToViewers(WM_QL_PAUSED, 0, 0);
  SetPropBool(QLClipperSubkey, "Paused", false);
  CaptureNow();
  if (!PrivateCopyShowing()) RestoreTop();
  StartMonitoring();
  clipper::StateChanged();
}

void TClipperWnd::SetPlainText(bool on) {
  if (on == clipper::PlainTextMode) return;
  clipper::PlainTextMode = on;
  SetPropBool(QLClipperSubkey, "PlainTextMode", on);
  if (!clipper::Paused && clipper::CurrentProfile.AppliesPlainText && !PrivateCopyShowing()) RestoreTop();
  PostMsgToViewers(WM_QL_PLAINTEXTCHANGED, on ? 1 : 0, 0);
  clipper::StateChanged();
}

void TClipperWnd::SelectProfile(uint32_t id) {
  if (id >= ProfileCount || id == clipper::CurrentProfile.Id) return;
  const bool oldAppliesPlainText = clipper::CurrentProfile.AppliesPlainText;
  clipper::CurrentProfile = Profiles[id];
  SetPropInt(QLClipperSubkey, "ProfileId", static_cast<int>(id));
  PostMsgToViewers(WM_QL_PROFILECHANGED, id, 0);
  if (Stack.Count() > 0) {
    if (Stack.Top()->Flags & ClipFlagOutOfProfile) {
      // The live clipboard is judged again under the new profile.
      CaptureNow();
    } else if (!clipper::Paused && clipper::PlainTextMode && !PrivateCopyShowing() &&
               oldAppliesPlainText != clipper::CurrentProfile.AppliesPlainText) {
      RestoreTop();
    }
  }
  clipper::StateChanged();
}

void TClipperWnd::SetProfileQuietly(uint32_t id) {
  if (id < ProfileCount) clipper::CurrentProfile = Profiles[id];
}

bool TClipperWnd::ContentMatchesProfile() const {
  switch (clipper::CurrentProfile.RequiredContent) {
    case 1: return IsClipboardFormatAvailable(CF_TEXT) != FALSE;
    case 2:
      return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_ENHMETAFILE);
    default: return true;
  }
}
