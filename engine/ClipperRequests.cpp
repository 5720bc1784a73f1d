// Requests of the viewers (relayed by Riverurov) to the owner of the clips stack.
#include <cstring>

#include "common/QLProtocol.h"
#include "common/SharedBrickBlocks.h"
#include "common/clipsRiverurov.h"
#include "engine/ClipperWnd.h"

namespace {

// Both overloads keep the low 32 bits of a message parameter as the index or count it carries.
uint32_t Arg(WPARAM value) { return static_cast<uint32_t>(value); }
uint32_t Arg(LPARAM value) { return static_cast<uint32_t>(value); }

}  // namespace

void FillClipInfoRecord(const TMultyClip &clip, TClipInfoRecord &record) {
  // Zeroing first leaves every text byte after the copied text at zero. The copy takes at most
  // MaxClipTextLength bytes, and the byte at ClipInfoTextLastByte is then set to zero whatever the
  // copy put there.
  record = {};
  record.Flags = clip.Flags;
  record.TotalSize = clip.TotalSize;
  record.TextLength = clip.TextLength;
  record.Kinds = clip.Kinds;
  record.BrickCount = clip.BrickCount;
  record.SpacesOnly = clip.SpacesOnly;
  const size_t length = clip.Text.size() < MaxClipTextLength ? clip.Text.size() : MaxClipTextLength;
  memcpy(record.Text, clip.Text.data(), length);
  reinterpret_cast<uint8_t *>(&record)[ClipInfoTextLastByte] = 0;
}

void TClipperWnd::WMGetClipsCount(TMessage &msg) { msg.Result = Stack.Count(); }

void TClipperWnd::WMGetClipInfo(TMessage &msg) {
  // The answer travels in the shared buffer, not in the result; an unknown index leaves the buffer
  // as it was.
  msg.Result = 0;
  const TMultyClip *clip = Stack.Clip(Arg(msg.WParam));
  auto *buffer = static_cast<TClipInfoRecord *>(GetClipInfoBufPtr());
  if (clip && buffer) FillClipInfoRecord(*clip, *buffer);
}

void TClipperWnd::WMGetMemoryUsed(TMessage &msg) {
  // Memory use is reported cut to 32 bits.
  msg.Result = static_cast<LRESULT>(static_cast<uint32_t>(Stack.MemoryUsed()));
}

void TClipperWnd::WMPlainTextModeIsOn(TMessage &msg) { msg.Result = clipper::PlainTextMode ? 1 : 0; }

void TClipperWnd::WMDeleteClip(TMessage &msg) {
  msg.Result = 0;
  const uint32_t index = Arg(msg.WParam);
  if (index >= Stack.Count()) return;
  Stack.DeleteClip(index);
  // Only deleting the top changes what belongs on the clipboard, so only then is the new top put
  // back, unless the engine is paused or a private copy shows.
  if (index == 0 && !clipper::Paused && !PrivateCopyShowing()) RestoreTop();
  StackChanged();
}

void TClipperWnd::WMActivateClip(TMessage &msg) {
  msg.Result = 0;
  const uint32_t index = Arg(msg.WParam);
  if (index >= Stack.Count()) return;
  Select(index);
  ActivateSelected();
}

void TClipperWnd::WMIsPaused(TMessage &msg) { msg.Result = clipper::Paused ? 1 : 0; }

void TClipperWnd::WMGetCurrentProfileId(TMessage &msg) { msg.Result = clipper::CurrentProfile.Id; }

void TClipperWnd::WMSelectProfile(TMessage &msg) {
  msg.Result = 0;
  SelectProfile(Arg(msg.WParam));
}

void TClipperWnd::WMGetBrickFormat(TMessage &msg) {
  const TMultyClip *clip = Stack.Clip(Arg(msg.WParam));
  const TClipData *brick = clip ? BrickAt(*clip, Arg(msg.LParam)) : nullptr;
  // Gives 0 for an unknown clip or brick index.
  msg.Result = brick ? brick->Format : 0;
}

void TClipperWnd::WMGetBrickSize(TMessage &msg) {
  const TMultyClip *clip = Stack.Clip(Arg(msg.WParam));
  const TClipData *brick = clip ? BrickAt(*clip, Arg(msg.LParam)) : nullptr;
  msg.Result = brick ? brick->Size : 0;
}

void TClipperWnd::WMSeekBrick(TMessage &msg) {
  // The position is kept even when it names no brick; later WMGetBrickData calls read from it and
  // copy nothing in that case.
  SeekClip = Arg(msg.WParam);
  SeekBrick = Arg(msg.LParam);
  msg.Result = 0;
  // A brick in a section of its own is mapped and copied by the viewer itself.
  const TMultyClip *clip = Stack.Clip(SeekClip);
  if (const TClipData *brick = clip ? BrickAt(*clip, SeekBrick) : nullptr)
    sharedbricks::PublishBrickTicket(GetBrickDataBufPtr(), brick->Data);
}

void TClipperWnd::WMGetBrickData(TMessage &msg) {
  msg.Result = 0;
  const uint32_t offset = Arg(msg.WParam);
  const uint32_t count = Arg(msg.LParam);
  const TMultyClip *clip = Stack.Clip(SeekClip);
  const TClipData *brick = clip ? BrickAt(*clip, SeekBrick) : nullptr;
  if (!brick || count == 0 || count > BrickDataBufferSize) return;
  // offset + count <= Size, written so that it cannot wrap around 2^32.
  if (count > brick->Size || offset > brick->Size - count) return;
  void *buffer = GetBrickDataBufPtr();
  if (!buffer) return;
  memcpy(buffer, static_cast<const uint8_t *>(brick->Data) + offset, count);
}

void TClipperWnd::WMFindBrickFormat(TMessage &msg) {
  const TMultyClip *clip = Stack.Clip(Arg(msg.WParam));
  // Gives -1 both for an unknown clip and for a format not found in it.
  msg.Result = clip ? FindBrickIndex(*clip, Arg(msg.LParam)) : -1;
}
