// The collected text: appended by the owner for every copied text, rewritten by the text boards.
#include <cstring>

#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "riverurov/RiverurovBridge.h"
#include "riverurov/RiverurovLogic.h"
#include "riverurov/RiverurovShared.h"

using namespace riverurov;

namespace {
// Text is in the system's ANSI code page, which may have double-byte characters.
bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }
}  // namespace

extern "C" void WINAPI CollectThis(const char *text, BOOL notify) {
  TSharedLayout *s = Shared();
  if (!s) return;
  const size_t length = text ? std::strlen(text) : 0;
  {
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held()) return;
    // A viewer that put text on the clipboard asked us to skip the owner's collecting of it.
    // Only the owner's own call is skipped, and only soon after the request: the owner does not
    // collect every copy (paused, out of profile, the same text again), and a stale request must
    // never swallow a board's write-back.
    if (s->IgnoreOwnerCollect && CallerIsOwnerProcess()) {
      const bool fresh = GetTickCount() - s->IgnoreSetTick <= IgnoreCollectLapseMs;
      s->IgnoreOwnerCollect = 0;
      if (fresh) return;
    }
    s->TextLength = AppendCollected(s->Text, s->TextLength, text ? text : "", length,
                                    CollectedTextCapacity, &IsLeadByte);
    s->TextAppended += static_cast<uint32_t>(length);
  }
  if (notify) NotifyViewers(WM_QL_COLLECTEDTEXTCHANGED, 0, 0, true);
}

extern "C" void WINAPI ClearTextBuf(BOOL notify) {
  TSharedLayout *s = Shared();
  if (!s) return;
  {
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held()) return;
    s->TextLength = 0;
    s->Text[0] = '\0';
    ++s->TextRewrites;
    s->IgnoreOwnerCollect = 0;
  }
  if (notify) NotifyViewers(WM_QL_COLLECTEDTEXTCHANGED, 0, 0, true);
}

extern "C" void WINAPI IgnoreNextCollectThisCall(void) {
  TSharedLayout *s = Shared();
  if (!s) return;
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held()) return;
  s->IgnoreOwnerCollect = 1;
  s->IgnoreSetTick = GetTickCount();
}

extern "C" DWORD WINAPI GetCollectedTextLength(void) {
  TSharedLayout *s = Shared();
  if (!s) return 0;
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held()) return 0;
  return s->TextLength <= CollectedTextCapacity ? s->TextLength : CollectedTextCapacity;
}

extern "C" DWORD WINAPI GetCollectedText(char *buf, DWORD capacity) {
  if (!buf || capacity == 0) return 0;
  buf[0] = '\0';
  TSharedLayout *s = Shared();
  if (!s) return 0;
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held()) return 0;
  DWORD n = s->TextLength <= CollectedTextCapacity ? s->TextLength : CollectedTextCapacity;
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(buf, s->Text, n);
  buf[n] = '\0';
  return n;
}
