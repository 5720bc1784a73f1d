// The state of the collected text and the text boards' write-back: a board remembers which state
// its memo was taken from, so that writing the memo back keeps what was collected meanwhile.
#include <cstring>
#include <memory>
#include <new>

#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "riverurov/RiverurovBridge.h"
#include "riverurov/RiverurovLogic.h"
#include "riverurov/RiverurovShared.h"

using namespace riverurov;

namespace {

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

TCollectedTextState StateOf(const TSharedLayout &s) {
  const DWORD length = s.TextLength <= CollectedTextCapacity ? s.TextLength : CollectedTextCapacity;
  return {s.TextRewrites, s.TextAppended, length};
}

}  // namespace

extern "C" BOOL WINAPI GetCollectedTextState(TCollectedTextState *state, char *buf, DWORD capacity) {
  if (state) *state = {};
  if (buf && capacity > 0) buf[0] = '\0';
  TSharedLayout *s = Shared();
  if (!s) return FALSE;
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held()) return FALSE;
  const TCollectedTextState now = StateOf(*s);
  if (state) *state = now;
  if (buf && capacity > 0) {
    DWORD n = now.Length;
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(buf, s->Text, n);
    buf[n] = '\0';
  }
  return TRUE;
}

extern "C" BOOL WINAPI WriteBackCollectedText(const char *text, const TCollectedTextState *base,
                                              TCollectedTextState *after) {
  if (after) *after = {};
  TSharedLayout *s = Shared();
  if (!s) return FALSE;
  const size_t length = text ? std::strlen(text) : 0;
  // What was appended since the base moves out of the way of the memo's text; room for it is
  // taken before the lock.
  std::unique_ptr<char[]> tail(new (std::nothrow) char[CollectedTextCapacity]);
  if (!tail) return FALSE;
  TCollectedTextState now{};
  {
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held()) return FALSE;
    const TCollectedTextState was = StateOf(*s);
    DWORD tailLength = 0;
    if (base && base->Rewrites == was.Rewrites) {
      // Appended bytes start whole characters; when more came than is left, all of it is newer.
      tailLength = was.Appended - base->Appended;
      if (tailLength > was.Length) tailLength = was.Length;
      std::memcpy(tail.get(), s->Text + (was.Length - tailLength), tailLength);
    }
    uint32_t newLength = AppendCollected(s->Text, 0, text ? text : "", length, CollectedTextCapacity, &IsLeadByte);
    newLength = AppendCollected(s->Text, newLength, tail.get(), tailLength, CollectedTextCapacity, &IsLeadByte);
    s->TextLength = newLength;
    ++s->TextRewrites;
    now = StateOf(*s);
  }
  if (after) *after = now;
  NotifyViewers(WM_QL_COLLECTEDTEXTCHANGED, 0, 0, true);
  return TRUE;
}
