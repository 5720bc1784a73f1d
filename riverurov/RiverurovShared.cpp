#include "riverurov/RiverurovShared.h"

namespace riverurov {

namespace {

const char *const LockNames[] = {
    "Riverurov v1 state lock",
    "Riverurov v1 clip info lock",
    "Riverurov v1 preview lock",
    "Riverurov v1 brick data lock",
    "Riverurov v1 target path lock",
};
constexpr char MappingName[] = "Riverurov v1 shared memory";

class Process {
 public:
  Process() {
    for (int i = 0; i < 5; ++i) mutexes_[i] = CreateMutexA(nullptr, FALSE, LockNames[i]);
    // Created and checked under the state lock, so nobody sees a half-initialised layout.
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held()) return;
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(TSharedLayout), MappingName);
    if (!mapping_) return;
    void *view = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TSharedLayout));
    if (!view) return;
    auto *layout = static_cast<TSharedLayout *>(view);
    if (layout->Magic == 0 && layout->Version == 0) {
      // Fresh memory is zero: no owner, no viewers, empty text.
      layout->Version = LayoutVersion;
      layout->LayoutSize = sizeof(TSharedLayout);
      layout->NextViewerId = 1;
      layout->Magic = LayoutMagic;
    }
    if (layout->Magic != LayoutMagic || layout->Version != LayoutVersion ||
        layout->LayoutSize != sizeof(TSharedLayout)) {
      UnmapViewOfFile(view);
      return;
    }
    layout_ = layout;
  }

  TSharedLayout *Layout() const { return layout_; }
  HANDLE Mutex(LockId id) const { return mutexes_[static_cast<int>(id)]; }

 private:
  HANDLE mutexes_[5] = {};
  HANDLE mapping_ = nullptr;
  TSharedLayout *layout_ = nullptr;
};

Process &TheProcess() {
  static Process process;
  return process;
}

}  // namespace

TSharedLayout *Shared() { return TheProcess().Layout(); }

Lock::Lock(LockId id, DWORD timeoutMs) {
  // The state lock is taken while the process object is being built; reach the handle without
  // recursing into it then.
  static HANDLE stateMutex = CreateMutexA(nullptr, FALSE, LockNames[0]);
  mutex_ = id == LockId::State ? stateMutex : TheProcess().Mutex(id);
  if (!mutex_) return;
  if (id == LockId::State) {
    // Held for a few instructions only and never across a message: a plain wait.
    const DWORD r = WaitForSingleObject(mutex_, timeoutMs);
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    return;
  }
  // Mostly free: take it without the message-aware wait.
  const DWORD now = WaitForSingleObject(mutex_, 0);
  if (now == WAIT_OBJECT_0 || now == WAIT_ABANDONED) {
    held_ = true;
    return;
  }
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    const DWORD left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
    const DWORD r = MsgWaitForMultipleObjects(1, &mutex_, FALSE, left, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) {
      held_ = true;
      return;
    }
    if (r != WAIT_OBJECT_0 + 1) return;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

Lock::~Lock() {
  if (held_) ReleaseMutex(mutex_);
}

}  // namespace riverurov
