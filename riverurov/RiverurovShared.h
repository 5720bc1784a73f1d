// Access to Riverurov's shared memory and its named locks from any process that loads us.
#pragma once
#include <windows.h>

#include <cstdint>

#include "riverurov/RiverurovLayout.h"

namespace riverurov {

// Bounds of the waits (milliseconds). Cheap owner queries fail soon when the owner does not
// answer; requests that do real work may take long and still succeed.
inline constexpr DWORD CheapRequestBoundMs = 5000;
inline constexpr DWORD WorkRequestBoundMs = 30000;
inline constexpr DWORD ViewerBoundMs = 2000;
inline constexpr DWORD StateLockBoundMs = 10000;
inline constexpr DWORD IgnoreCollectLapseMs = 1000;

// The mapped layout, or nullptr when the mapping could not be opened (every call then answers
// as if no owner were active).
TSharedLayout *Shared();

// Window handles fit in 32 bits on every Windows; a 64-bit process widens one by sign extension
// (as Windows does between 32- and 64-bit processes), so 0x80000000 and above must not be zero-extended.
inline uint32_t HandleToU32(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
inline HWND U32ToHandle(uint32_t v) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(v)));
}

enum class LockId { State, ClipInfo, Preview, Brick, TargetPath };

// A held named mutex. The buffer locks are held across a request to the owner; while a thread
// waits for one it keeps answering sent messages, so that the owner's synchronous notifications
// to it are served and nobody waits on a circle.
class Lock {
 public:
  Lock(LockId id, DWORD timeoutMs);
  ~Lock();
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;
  bool Held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

}  // namespace riverurov
