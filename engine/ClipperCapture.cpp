// Capturing the clipboard into the stack, and putting the top clip back.
#include "common/clipsRiverurov.h"
#include "engine/ClipperWnd.h"
#include "engine/PrivateCopies.h"
#include "settings/props.h"

void TClipperWnd::CaptureNow() {
  ThreadTimers::Stop(CaptureTimer);
  // Our own writes are never captured.
  if (OwnWrite || GetClipboardOwner() == Handle()) return;
  if (!ClipboardOpen()) {
    // Someone else has it open (often the writer itself, or the system syncing it): try again.
    if (CaptureRetriesLeft-- > 0) StartCaptureTimer();
    return;
  }

  if (CountClipboardFormats() == 0) {
    // Emptied by someone else: refill it with the top clip once the clipboard is closed.
    RestoreTop();
    ClipboardClose();
    return;
  }

  // Listed once: the check and the capture read the same list.
  const std::vector<UINT> formats = ClipboardFormatList();
  if (SkipPrivateClips && privacy::FormatsArePrivate(formats)) {
    // Not read, not kept, not collected; a flagged top clip describing the previous content goes
    // as at any capture.
    PrivateSequence = GetClipboardSequenceNumber();
    ClipboardClose();
    DropRejected(true);
    return;
  }
  PrivateSequence = 0;

  OwnWrite = true;
  DropRejected(false);
  TMultyClip &top = Stack.PushClip();
  if (ContentMatchesProfile())
    CaptureFromClipboard(top, &formats);
  else
    top.Flags |= ClipFlagOutOfProfile;
  Select(0);

  bool newText;
  if (top.Flags & ClipFlagsRejected) {
    newText = false;
  } else if (Stack.Count() == 1) {
    newText = true;
  } else {
    const TMultyClip &below = *Stack.Clip(1);
    newText = below.Checksum != top.Checksum || !SameSignificantContent(top, below);
  }
  if (Stack.Count() > 1 && !(top.Flags & ClipFlagsRejected)) Stack.DropDuplicateOf(0);

  // The clipboard is open, so this lands 50 ms later.
  if (clipper::CurrentProfile.AppliesPlainText && clipper::PlainTextMode) RestoreTop();

  if (newText) {
    const std::string collected = top.Text + "\r\n";
    CollectThis(collected.c_str(), TRUE);
  }

  OwnWrite = false;
  ClipboardClose();
  StackChanged();
}

void TClipperWnd::RestoreTop() {
  if (ClipboardNesting() > 0 || !ClipboardOpen()) {
    StartRestoreTimer();
    return;
  }
  ThreadTimers::Stop(RestoreTimer);
  OwnWrite = true;
  if (Stack.Count() > 0)
    PutOnClipboard(*Stack.Top());
  else
    ClipboardEmpty();
  OwnWrite = false;
  ClipboardClose();
}
