// Capturing the clipboard into the stack, and putting the top clip back.
#include <cstring>

#include "common/clipsRiverurov.h"
#include "engine/ClipFile.h"
#include "engine/ClipperWnd.h"
#include "engine/PrivateCopies.h"
#include "settings/props.h"

namespace {

// The top clip's text and CR LF for the collector, built without the heap: the collector still
// hears of a copy when memory is short.
void Collect(const TMultyClip &clip) {
  static char line[MaxClipTextLength + 3];
  const size_t length = clip.Text.size() < MaxClipTextLength ? clip.Text.size() : MaxClipTextLength;
  memcpy(line, clip.Text.data(), length);
  memcpy(line + length, "\r\n", 3);
  CollectThis(line, TRUE);
}

}  // namespace

void TClipperWnd::CaptureNow() {
  ThreadTimers::Stop(CaptureTimer);
  // Our own writes are never captured.
  if (OwnWrite || GetClipboardOwner() == Handle()) return;
  switch (CaptureOpenClipboard()) {
    case TCaptureOutcome::NotOpened:
      // Someone else has it open (often the writer itself, or the system syncing it): try again.
      if (CaptureRetriesLeft-- > 0) StartCaptureTimer();
      return;
    case TCaptureOutcome::Refilled: return;
    case TCaptureOutcome::Private:
      // Not read, not kept, not collected; a flagged top clip describing the previous content
      // goes as at any capture.
      DropRejected(true);
      return;
    case TCaptureOutcome::Captured: StackChanged(); return;
  }
}

TClipperWnd::TCaptureOutcome TClipperWnd::CaptureOpenClipboard() {
  // Closed and OwnWrite cleared however this is left: either left behind would stop captures.
  TClipboardAccess clipboard;
  if (!clipboard.Open()) return TCaptureOutcome::NotOpened;

  if (CountClipboardFormats() == 0) {
    // Emptied by someone else: refill it with the top clip once the clipboard is closed.
    RestoreTop();
    return TCaptureOutcome::Refilled;
  }

  // Listed once: the check and the capture read the same list.
  const std::vector<UINT> formats = ClipboardFormatList();
  if (SkipPrivateClips && privacy::FormatsArePrivate(formats)) {
    PrivateSequence = GetClipboardSequenceNumber();
    return TCaptureOutcome::Private;
  }
  PrivateSequence = 0;

  TOwnWriteScope own(OwnWrite);
  // Read into a clip of its own, so that a request arriving while the data is fetched (a delayed
  // rendering is answered inside GetClipboardData) finds the stack as it was.
  TMultyClip captured;
  if (ContentMatchesProfile())
    CaptureFromClipboard(captured, &formats);
  else
    captured.Flags |= ClipFlagOutOfProfile;
  DropRejected(false);
  TMultyClip &top = Stack.PushClip();
  TakeClip(top, captured);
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

  if (newText) Collect(*Stack.Top());
  return TCaptureOutcome::Captured;
}

void TClipperWnd::RestoreTop() {
  if (ClipboardNesting() > 0) {
    StartRestoreTimer();
    return;
  }
  TClipboardAccess clipboard;
  if (!clipboard.Open()) {
    StartRestoreTimer();
    return;
  }
  ThreadTimers::Stop(RestoreTimer);
  TOwnWriteScope own(OwnWrite);
  // A clip that cannot be put back leaves the clipboard as it was; it is not retried.
  if (Stack.Count() > 0)
    PutOnClipboard(*Stack.Top());
  else
    ClipboardEmpty();
}
