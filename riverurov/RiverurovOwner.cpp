// Owner registration and the requests that viewers send to it.
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "riverurov/RiverurovBridge.h"
#include "riverurov/RiverurovShared.h"

namespace riverurov {

namespace {

DWORD BoundFor(UINT msg) {
  switch (msg) {
    case WM_QL_GETCLIPPREVIEWDIB:
    case WM_QL_GETBRICKDATA:
    case WM_QL_SAVECLIP:
    case WM_QL_LOADCLIP:
      return WorkRequestBoundMs;
    default:
      return CheapRequestBoundMs;
  }
}

// Forgets the owner when it is still `gone`; true when this call did.
bool ForgetOwner(uint32_t gone) {
  TSharedLayout *s = Shared();
  if (!s) return false;
  Lock guard(LockId::State, StateLockBoundMs);
  if (!guard.Held() || s->OwnerWnd != gone) return false;
  s->OwnerWnd = 0;
  s->OwnerProcessId = 0;
  return true;
}

}  // namespace

HWND CurrentOwner(bool checkAlive) {
  TSharedLayout *s = Shared();
  if (!s) return nullptr;
  const uint32_t value = s->OwnerWnd;
  if (!value) return nullptr;
  HWND owner = U32ToHandle(value);
  if (checkAlive && !IsWindow(owner)) {
    if (ForgetOwner(value)) NotifyViewers(WM_QL_OWNERINACTIVE, 0, 0, false);
    return nullptr;
  }
  return owner;
}

bool CallerIsOwnerProcess() {
  TSharedLayout *s = Shared();
  return s && s->OwnerWnd != 0 && s->OwnerProcessId == GetCurrentProcessId();
}

namespace {
// Set when the owner did not answer a request of the running export on this thread.
thread_local bool noAnswer = false;
}  // namespace

TAnswerReport::TAnswerReport() : outer_(noAnswer) { noAnswer = false; }

TAnswerReport::~TAnswerReport() {
  const bool mine = noAnswer;
  noAnswer = outer_ || mine;
  SetLastError(mine ? ERROR_TIMEOUT : ERROR_SUCCESS);
}

bool AskOwner(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result) {
  result = 0;
  HWND owner = CurrentOwner(false);
  if (!owner) return false;
  DWORD_PTR answer = 0;
  SetLastError(0);
  if (SendMessageTimeoutA(owner, msg, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                          BoundFor(msg), &answer)) {
    // The owner is a 32-bit program: its answer is 32 bits, which reach a 64-bit process
    // sign-extended. Unsigned here (counts, sizes, 1227); FindBrickFormat reads its -1 as LONG.
    result = static_cast<LRESULT>(static_cast<uint32_t>(answer));
    return true;
  }
  // A crashed owner leaves its window behind in the table; notice it here.
  if (!IsWindow(owner))
    CurrentOwner(true);
  else
    noAnswer = true;
  return false;
}

}  // namespace riverurov

using namespace riverurov;

extern "C" void WINAPI Activate(HWND owner) {
  TSharedLayout *s = Shared();
  if (!s || !IsWindow(owner)) return;
  DWORD processId = 0;
  GetWindowThreadProcessId(owner, &processId);
  {
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held()) return;
    s->OwnerWnd = HandleToU32(owner);
    s->OwnerProcessId = processId;
  }
  NotifyViewers(WM_QL_OWNERACTIVE, 0, 0, false);
}

extern "C" void WINAPI Deactivate(void) {
  TSharedLayout *s = Shared();
  if (!s) return;
  {
    Lock guard(LockId::State, StateLockBoundMs);
    if (!guard.Held() || s->OwnerWnd == 0) return;
    // Only the owner's own process may step down; a stray call elsewhere must not cut it off.
    if (s->OwnerProcessId != GetCurrentProcessId() && IsWindow(U32ToHandle(s->OwnerWnd))) return;
    s->OwnerWnd = 0;
    s->OwnerProcessId = 0;
    s->IgnoreOwnerCollect = 0;
  }
  NotifyViewers(WM_QL_OWNERINACTIVE, 0, 0, false);
}

extern "C" BOOL WINAPI RiverurovIsActive(void) { return CurrentOwner(true) != nullptr; }

extern "C" LRESULT WINAPI SendMsgToOwner(UINT msg, WPARAM wParam, LPARAM lParam) {
  TAnswerReport report;
  LRESULT result = 0;
  AskOwner(msg, wParam, lParam, result);
  return result;
}

extern "C" BOOL WINAPI PostMsgToOwner(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND owner = CurrentOwner(true);
  return owner && PostMessageA(owner, msg, wParam, lParam);
}

extern "C" BOOL WINAPI EngineIsPaused(void) {
  TAnswerReport report;
  return SendMsgToOwner(WM_QL_ISPAUSED, 0, 0) != 0;
}

extern "C" BOOL WINAPI PlainTextModeIsOn(void) {
  TAnswerReport report;
  return SendMsgToOwner(WM_QL_PLAINTEXTMODEISON, 0, 0) != 0;
}

extern "C" DWORD WINAPI GetCurrentProfileId(void) {
  TAnswerReport report;
  return static_cast<DWORD>(SendMsgToOwner(WM_QL_GETCURRENTPROFILEID, 0, 0));
}
