// The viewer table and notifications to every viewer.
#include "common/clipsRiverurov.h"
#include "riverurov/RiverurovBridge.h"
#include "riverurov/RiverurovShared.h"

namespace riverurov {

namespace {

// Clears every slot whose window matches wnd, which sets its Id to 0 and frees it for AddViewer.
// It takes the state lock itself, so a caller must not already hold it; NotifyViewers only calls
// it after its snapshot lock is released.
void DropViewerWindow(uint32_t wnd) {
  TSharedLayout *s = Shared();
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held()) return;
  for (TViewerSlot &slot : s->Viewers)
    if (slot.Id != 0 && slot.Wnd == wnd) slot = {};
}

}  // namespace

// The messages go out with no lock held. Any window found gone, whether before its message or
// after a failed send or post, loses its slot. With send, each call waits at most ViewerBoundMs,
// and SMTO_ABORTIFHUNG makes a hung viewer fail at once.
void NotifyViewers(UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
  TSharedLayout *s = Shared();
  if (!s) return;
  // A snapshot: handlers call back into Riverurov, so no lock is held while they run.
  uint32_t windows[MaxViewers];
  uint32_t count = 0;
  {
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held()) return;
    for (const TViewerSlot &slot : s->Viewers)
      if (slot.Id != 0) windows[count++] = slot.Wnd;
  }
  for (uint32_t i = 0; i < count; ++i) {
    HWND viewer = U32ToHandle(windows[i]);
    if (!IsWindow(viewer)) {
      DropViewerWindow(windows[i]);
      continue;
    }
    if (send) {
      DWORD_PTR ignored = 0;
      // A failed or timed-out send drops the viewer only if its window no longer exists, so a slow
      // viewer that is still alive keeps its slot.
      if (!SendMessageTimeoutA(viewer, msg, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                               ViewerBoundMs, &ignored) &&
          !IsWindow(viewer))
        DropViewerWindow(windows[i]);
    } else if (!PostMessageA(viewer, msg, wParam, lParam) && !IsWindow(viewer)) {
      DropViewerWindow(windows[i]);
    }
  }
}

}  // namespace riverurov

using namespace riverurov;

// Registering the same window twice returns its existing Id. It returns 0 when there is no shared
// state, the window is invalid, the lock is not taken or every slot holds a live window.
extern "C" DWORD WINAPI AddViewer(HWND viewer) {
  TSharedLayout *s = Shared();
  if (!s || !IsWindow(viewer)) return 0;
  const uint32_t wnd = HandleToU32(viewer);
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held()) return 0;
  TViewerSlot *free = nullptr;
  for (TViewerSlot &slot : s->Viewers) {
    if (slot.Id != 0 && slot.Wnd == wnd) return slot.Id;
    // Windows that are gone leave their places to new viewers.
    if (slot.Id != 0 && !IsWindow(U32ToHandle(slot.Wnd))) slot = {};
    if (slot.Id == 0 && !free) free = &slot;
  }
  if (!free) return 0;
  uint32_t id = s->NextViewerId;
  // Id 0 marks a free slot, so a counter that wraps to 0 hands out 1 instead.
  if (id == 0) id = 1;
  s->NextViewerId = id + 1;
  free->Id = id;
  free->Wnd = wnd;
  return id;
}

extern "C" void WINAPI ReleaseViewer(DWORD viewerId) {
  TSharedLayout *s = Shared();
  // Id 0 is ignored because it would match, and clear, every free slot.
  if (!s || viewerId == 0) return;
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held()) return;
  for (TViewerSlot &slot : s->Viewers)
    if (slot.Id == viewerId) slot = {};
}

extern "C" void WINAPI PostMsgToViewers(UINT msg, WPARAM wParam, LPARAM lParam) {
  NotifyViewers(msg, wParam, lParam, false);
}

extern "C" void WINAPI SendMsgToViewers(UINT msg, WPARAM wParam, LPARAM lParam) {
  NotifyViewers(msg, wParam, lParam, true);
}
