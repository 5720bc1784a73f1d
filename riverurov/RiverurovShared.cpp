#include "riverurov/RiverurovShared.h"

namespace riverurov {

namespace {

constexpr int LockCount = 5;
const char *const LockNames[LockCount] = {
    "Riverurov v2 state lock",
    "Riverurov v2 clip info lock",
    "Riverurov v2 preview lock",
    "Riverurov v2 brick data lock",
    "Riverurov v2 target path lock",
};
constexpr char MappingName[] = "Riverurov v2 shared memory";

// The named mutexes of this process; closed when the library is unloaded (the file browser
// loads and frees us with the folder).
class Mutexes {
 public:
  Mutexes() {
    for (int i = 0; i < LockCount; ++i) handles_[i] = CreateMutexA(nullptr, FALSE, LockNames[i]);
  }
  ~Mutexes() {
    for (HANDLE h : handles_)
      if (h) CloseHandle(h);
  }
  HANDLE Get(LockId id) const { return handles_[static_cast<int>(id)]; }

 private:
  HANDLE handles_[LockCount] = {};
};

Mutexes &TheMutexes() {
  static Mutexes mutexes;
  return mutexes;
}

class Mapping {
 public:
  Mapping() {
    // Created and checked under the state lock, so nobody sees a half-initialised layout.
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held()) return;
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(TSharedLayout), MappingName);
    if (!mapping_) return;
    view_ = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TSharedLayout));
    if (!view_) return;
    auto *layout = static_cast<TSharedLayout *>(view_);
    if (layout->Magic == 0 && layout->Version == 0) {
      // Fresh memory is zero: no owner, no viewers, empty text.
      layout->Version = LayoutVersion;
      layout->LayoutSize = sizeof(TSharedLayout);
      layout->BrickDataSize = sizeof layout->BrickData;
      layout->NextViewerId = 1;
      layout->Magic = LayoutMagic;
    }
    if (layout->Magic == LayoutMagic && layout->Version == LayoutVersion &&
        layout->LayoutSize == sizeof(TSharedLayout))
      layout_ = layout;
  }
  ~Mapping() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  TSharedLayout *Layout() const { return layout_; }

 private:
  HANDLE mapping_ = nullptr;
  void *view_ = nullptr;
  TSharedLayout *layout_ = nullptr;
};

}  // namespace

TSharedLayout *Shared() {
  static Mapping mapping;
  return mapping.Layout();
}

Lock::Lock(LockId id, DWORD timeoutMs) {
  mutex_ = TheMutexes().Get(id);
  if (!mutex_) return;
  // Mostly free: take it without the message-aware wait.
  const DWORD now = WaitForSingleObject(mutex_, id == LockId::State ? timeoutMs : 0);
  if (now == WAIT_OBJECT_0 || now == WAIT_ABANDONED) {
    held_ = true;
    return;
  }
  // The state lock is held for a few instructions only and never across a message.
  if (id == LockId::State) return;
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
