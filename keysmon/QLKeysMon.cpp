// QLKeysMon: system-wide keyboard and mouse hooks that forward input to one master window.
// The system loads this library into every process that receives input, so the hook path stays
// small: no allocation, no C++ runtime, only reads of the shared block and one message per event.
#include "common/mkbmonitor.h"
#include "keysmon/QLKeysMonBlock.h"

#include <cstddef>
#include <cstdint>

using keysmon::MonitorBlock;

namespace {

HMODULE g_module = nullptr;
// Per-copy state: the mapping, its view, and whether this copy may write it.
HANDLE g_mapping = nullptr;
unsigned char *g_view = nullptr;
bool g_writable = false;

constexpr std::size_t kKeyboardHook = offsetof(MonitorBlock, keyboardHook);
constexpr std::size_t kMouseHook = offsetof(MonitorBlock, mouseHook);
constexpr std::size_t kMasterWindow = offsetof(MonitorBlock, masterWindow);
constexpr std::size_t kMasterProcessId = offsetof(MonitorBlock, masterProcessId);
constexpr std::size_t kCallbackMessage = offsetof(MonitorBlock, callbackMessage);

// Other processes write the block while hooks read it: whole aligned words, never torn.
std::uint32_t Load(std::size_t offset) {
  return __atomic_load_n(reinterpret_cast<std::uint32_t *>(g_view + offset), __ATOMIC_ACQUIRE);
}

void Store(std::size_t offset, std::uint32_t value) {
  __atomic_store_n(reinterpret_cast<std::uint32_t *>(g_view + offset), value, __ATOMIC_RELEASE);
}

bool CanWrite() { return g_view && g_writable; }

std::uint32_t HandleBits(const void *handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

template <typename H>
H FromBits(std::uint32_t bits) {
  return reinterpret_cast<H>(static_cast<std::uintptr_t>(bits));
}

// Each notification is a send with a time-out to the master, bounded so that a hung or slow
// master never freezes the input of the whole desktop. A master that let one time out is most
// likely frozen (suspended, paging, stuck in a long wait) and would make every following key wait
// the whole bound too: until it answers again, this process passes input at once and only queues
// the notifications (SendMessageCallback), whose answers come back later. The state is this copy's
// own (the shared block stays as it is) and names the master and hooks it is about, so another
// master, a restart of the hooks or the master's end brings back the usual wait.
//
// What becomes of a notification whose send timed out before the master took it differs between
// systems: some still deliver it when the master wakes, others withdraw it. So the key that timed
// out is queued once more as a late notification for this library's copy in the master's process,
// which watches what the master's window receives: it hands the key to the master only if the
// master has not seen it. Every key arrives once and in order either way. A master window that
// is not watched (one bound from another process) is asked the slower way: a queued notification
// and a wait for its answer, which is never withdrawn.

// One wait for an answer, on the waiting thread's stack; the thread's innermost wait is in its TLS
// slot, and a wait that began while another was under way (a message handled during the wait
// took input) links to that one.
struct PendingAnswer {
  std::uint32_t cookie;
  bool answered;
  LRESULT result;
  PendingAnswer *outer;
};
DWORD g_waitSlot = TLS_OUT_OF_INDEXES;
// A wait that lasts longer than this asks whether the system counts the master as hung.
constexpr DWORD kFirstSliceMs = keysmon::kMasterTimeoutMs / 10;

std::uint32_t g_cookies = 0;  // numbers every notification of this process; never 0

struct Silence {
  std::uint32_t window;
  std::uint32_t processId;
  std::uint32_t message;
  std::uint32_t keyboardHook;
};
Silence g_silence{};
// The notification whose answer came too late while the master is silent; 0 while it answers.
std::uint32_t g_silentSince = 0;

std::uint32_t NextCookie() {
  std::uint32_t cookie = __atomic_add_fetch(&g_cookies, 1, __ATOMIC_RELAXED);
  if (cookie == 0) cookie = __atomic_add_fetch(&g_cookies, 1, __ATOMIC_RELAXED);
  return cookie;
}

void EndSilence(std::uint32_t since) {
  __atomic_compare_exchange_n(&g_silentSince, &since, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// Runs in the thread that sent the notification once the master has handled it.
VOID CALLBACK MasterAnswered(HWND, UINT, ULONG_PTR data, LRESULT result) {
  const std::uint32_t cookie = static_cast<std::uint32_t>(data);
  if (g_waitSlot != TLS_OUT_OF_INDEXES) {
    for (auto *wait = static_cast<PendingAnswer *>(TlsGetValue(g_waitSlot)); wait; wait = wait->outer) {
      if (wait->cookie != cookie) continue;
      wait->result = result;
      wait->answered = true;
      break;
    }
  }
  // The master handles this process's notifications in the order they were sent: an answer to the
  // one that came too late, or to any later one, says it is awake again.
  const std::uint32_t since = __atomic_load_n(&g_silentSince, __ATOMIC_ACQUIRE);
  if (since != 0 && static_cast<std::int32_t>(cookie - since) >= 0) EndSilence(since);
}

void BeginSilence(HWND master, UINT message, std::uint32_t since) {
  static bool pinned = false;
  if (!pinned) {
    // Answers come back to MasterAnswered in this process, possibly after the hooks are gone: the
    // library must stay loaded for them.
    HMODULE self = nullptr;
    pinned = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                reinterpret_cast<LPCSTR>(&MasterAnswered), &self) != FALSE;
  }
  g_silence = Silence{HandleBits(master), Load(kMasterProcessId), message, Load(kKeyboardHook)};
  __atomic_store_n(&g_silentSince, since, __ATOMIC_RELEASE);
}

// True while the master is silent and the state is still about this master and these hooks.
bool StillSilent(HWND master, UINT message) {
  const std::uint32_t since = __atomic_load_n(&g_silentSince, __ATOMIC_ACQUIRE);
  if (since == 0) return false;
  const Silence s = g_silence;
  const bool same = s.window == HandleBits(master) && s.message == message &&
                    s.processId == Load(kMasterProcessId) && s.keyboardHook == Load(kKeyboardHook);
  // In the master's own thread the master is plainly awake.
  const bool masterThread = s.processId == GetCurrentProcessId() &&
                            GetWindowThreadProcessId(master, nullptr) == GetCurrentThreadId();
  if (same && !masterThread) return true;
  EndSilence(since);
  return false;
}

// Late notifications: (stamp << 8 | key, keystroke flags) of a key whose send timed out, the stamp
// being when it was sent, in kStampUnitsPerSecond units, modulo 2^24 (more than two minutes).
constexpr std::uint64_t kStampUnitsPerSecond = 100000;
constexpr std::uint32_t kStampMask = 0xFFFFFF;

UINT LateMessage() {
  static UINT message = 0;
  if (message == 0) message = RegisterWindowMessageA(keysmon::kLateMessageName);
  return message;
}

// The performance counter in units that every process computes alike.
std::uint64_t Stamp() {
  static LONGLONG divisor = 0;
  if (divisor == 0) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    divisor = f.QuadPart / static_cast<LONGLONG>(kStampUnitsPerSecond);
    if (divisor < 1) divisor = 1;
  }
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<std::uint64_t>(t.QuadPart / divisor);
}

// Whether the master window is watched, remembered for one window and pair of hooks.
struct Watched {
  std::uint32_t window;
  std::uint32_t keyboardHook;
  bool watched;
};
Watched g_watched{};

bool IsWatched(HWND master) {
  const Watched known = g_watched;
  const std::uint32_t window = HandleBits(master);
  const std::uint32_t hook = Load(kKeyboardHook);
  if (known.window == window && known.keyboardHook == hook) return known.watched;
  const bool watched = GetPropA(master, keysmon::kWatchedPropName) != nullptr;
  g_watched = Watched{window, hook, watched};
  return watched;
}

// The system ends a send's wait about a millisecond after its time-out: asking for one less keeps
// the wait within the bound.
constexpr UINT kSendTimeoutMs = keysmon::kMasterTimeoutMs - 1;

// The usual question to a watched master: one send with a time-out.
bool AskWatchedMaster(HWND master, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t cookie) {
  const std::uint64_t sent = Stamp();
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutA(master, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs,
                          &answer))
    return answer == 1;
  if (GetLastError() != ERROR_TIMEOUT || !IsWindow(master)) return false;  // no master to tell
  BeginSilence(master, message, cookie);
  if (wParam <= 0xFF) {
    const WPARAM late = static_cast<WPARAM>((sent & kStampMask) << 8) | wParam;
    SendMessageCallbackA(master, LateMessage(), late, lParam, MasterAnswered, cookie);
  } else {
    SendMessageCallbackA(master, message, wParam, lParam, MasterAnswered, cookie);
  }
  return false;
}

// Asks the master about one input event; an answer that comes too late counts as 0.
bool MasterSaysSwallow(WPARAM wParam, LPARAM lParam) {
  const HWND master = FromBits<HWND>(Load(kMasterWindow));
  if (!master) return false;
  const UINT message = Load(kCallbackMessage);
  PendingAnswer wait{NextCookie(), false, 0, nullptr};
  if (StillSilent(master, message)) {
    SendMessageCallbackA(master, message, wParam, lParam, MasterAnswered, wait.cookie);
    return false;
  }
  if (IsWatched(master)) return AskWatchedMaster(master, message, wParam, lParam, wait.cookie);
  if (g_waitSlot == TLS_OUT_OF_INDEXES) return false;
  wait.outer = static_cast<PendingAnswer *>(TlsGetValue(g_waitSlot));
  TlsSetValue(g_waitSlot, &wait);
  // A window of this thread is called at once, and so is the callback.
  if (SendMessageCallbackA(master, message, wParam, lParam, MasterAnswered, wait.cookie)) {
    const DWORD start = GetTickCount();
    bool hung = false;
    for (DWORD elapsed = 0; !wait.answered && !hung && elapsed < keysmon::kMasterTimeoutMs;
         elapsed = GetTickCount() - start) {
      // MWMO_INPUTAVAILABLE: an answer that came before the wait began must not be slept through.
      const DWORD slice = elapsed == 0 ? kFirstSliceMs : keysmon::kMasterTimeoutMs - elapsed;
      MsgWaitForMultipleObjectsEx(0, nullptr, slice, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
      // Runs the callback, and whatever other threads send to this one meanwhile, as a send would.
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      // A master the system already counts as hung is not waited for at all.
      if (!wait.answered && GetTickCount() - start >= kFirstSliceMs) hung = IsHungAppWindow(master) != FALSE;
    }
    // The notification stays with the master; its late answer ends the silence.
    if (!wait.answered) BeginSilence(master, message, wait.cookie);
  }
  TlsSetValue(g_waitSlot, wait.outer);
  return wait.answered && wait.result == 1;
}

// In the master's process: the master window's procedure is wrapped while it is the master, to
// keep the last notifications it received and to take late ones.
struct Receipt {
  std::uint64_t stamp;
  WPARAM wParam;
  LPARAM lParam;
};
constexpr unsigned kReceipts = 32;
Receipt g_receipts[kReceipts]{};
unsigned g_nextReceipt = 0;

// Windows whose procedure is or was wrapped. An entry stays active while the wrapper is in the
// window's chain: one that another wrapper was put on top of stays until its window ends. An
// inactive entry still knows the procedure, for calls that began before the wrapper came off.
struct Wrapped {
  HWND window;
  WNDPROC original;
  bool unicode;
  bool active;
};
constexpr int kWrapped = 8;
Wrapped g_wrapped[kWrapped]{};
HWND g_watchedWindow = nullptr;  // the master window being watched
UINT g_watchedMessage = 0;
UINT g_lateMessage = 0;

Wrapped *FindWrapped(HWND window) {
  Wrapped *found = nullptr;
  for (Wrapped &w : g_wrapped)
    if (w.window == window && (!found || w.active)) found = &w;
  return found;
}

Wrapped *FreeEntry(HWND window) {
  Wrapped *found = nullptr;
  for (Wrapped &w : g_wrapped)
    if (!w.active && (!found || w.window == window || !w.window)) found = &w;
  return found;
}

LRESULT CallOriginal(const Wrapped &w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return w.unicode ? CallWindowProcW(w.original, hwnd, msg, wParam, lParam)
                   : CallWindowProcA(w.original, hwnd, msg, wParam, lParam);
}

void Receive(WPARAM wParam, LPARAM lParam) {
  g_receipts[g_nextReceipt++ % kReceipts] = Receipt{Stamp(), wParam, lParam};
}

// A key whose send timed out: the master may have taken it after all (its send waited too little,
// or the system still delivered it); otherwise it learns it now, in its place. After a wait longer
// than the stamps' range it is handed over whatever came before.
LRESULT TakeLate(const Wrapped &w, HWND hwnd, WPARAM late, LPARAM lParam) {
  const WPARAM key = late & 0xFF;
  const std::uint64_t now = Stamp();
  const std::uint64_t sent =
      now - ((static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(late >> 8)) & kStampMask);
  for (const Receipt &r : g_receipts)
    if (r.stamp >= sent && r.wParam == key && r.lParam == lParam) return 0;
  Receive(key, lParam);
  return CallOriginal(w, hwnd, g_watchedMessage, key, lParam);
}

LRESULT CALLBACK WatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void Unwrap(Wrapped &w) {
  const LONG_PTR current = w.unicode ? GetWindowLongPtrW(w.window, GWLP_WNDPROC)
                                     : GetWindowLongPtrA(w.window, GWLP_WNDPROC);
  if (current != reinterpret_cast<LONG_PTR>(&WatchProc)) return;  // wrapped again on top: stays
  if (w.unicode)
    SetWindowLongPtrW(w.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.original));
  else
    SetWindowLongPtrA(w.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.original));
  w.active = false;
}

void Unwatch() {
  const HWND window = g_watchedWindow;
  if (!window) return;
  g_watchedWindow = nullptr;
  RemovePropA(window, keysmon::kWatchedPropName);
  Wrapped *w = FindWrapped(window);
  if (w && w->active) Unwrap(*w);
}

LRESULT CALLBACK WatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Wrapped *w = FindWrapped(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wParam, lParam);  // cannot happen: wrapped windows are listed
  if (hwnd == g_watchedWindow && w->active) {
    if (msg == g_watchedMessage) Receive(wParam, lParam);
    else if (msg == g_lateMessage && g_lateMessage != 0) return TakeLate(*w, hwnd, wParam, lParam);
  }
  if (msg == WM_NCDESTROY && w->active) {
    if (hwnd == g_watchedWindow) Unwatch();
    if (w->active) Unwrap(*w);
    w->active = false;  // the window ends: its entry is free whatever is on top
  }
  return CallOriginal(*w, hwnd, msg, wParam, lParam);
}

// Watches a master window of this process; any other master is asked the slower way.
void Watch(HWND master, UINT message) {
  DWORD pid = 0;
  if (!master || !GetWindowThreadProcessId(master, &pid) || pid != GetCurrentProcessId()) {
    Unwatch();
    return;
  }
  if (master != g_watchedWindow) Unwatch();
  g_watchedMessage = message;
  g_lateMessage = LateMessage();
  if (master == g_watchedWindow) return;
  Wrapped *w = FindWrapped(master);
  if (!w || !w->active) {
    w = FreeEntry(master);
    if (!w) return;  // too many windows wrapped: not watched
    const bool unicode = IsWindowUnicode(master) != FALSE;
    const LONG_PTR original =
        unicode ? SetWindowLongPtrW(master, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc))
                : SetWindowLongPtrA(master, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc));
    if (!original) return;
    // The wrapper must outlive any unloading of this library while the window lives.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&WatchProc), &self);
    *w = Wrapped{master, reinterpret_cast<WNDPROC>(original), unicode, true};
  }
  g_watchedWindow = master;
  SetPropA(master, keysmon::kWatchedPropName, reinterpret_cast<HANDLE>(1));
}

// Only HC_ACTION is the keystroke being taken from the queue. HC_NOREMOVE comes from a peek that
// leaves it there, and the same keystroke comes again with HC_ACTION: forwarding both would show
// the master every key twice.
LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HC_ACTION || !g_view) return CallNextHookEx(nullptr, code, wParam, lParam);
  const LRESULT result = MasterSaysSwallow(wParam, lParam) ? -1 : 0;
  CallNextHookEx(FromBits<HHOOK>(Load(kKeyboardHook)), code, wParam, lParam);
  return result;
}

LRESULT CALLBACK MouseProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0) return CallNextHookEx(nullptr, code, wParam, lParam);
  if (code == HC_ACTION && g_view &&
      (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN))
    MasterSaysSwallow(1, 0);  // the answer does not matter: mouse input always passes
  CallNextHookEx(g_view ? FromBits<HHOOK>(Load(kMouseHook)) : nullptr, code, wParam, lParam);
  return 0;
}

// A master that ended without Finalize (crash, kill) leaves its hooks behind. True only when the
// stored master process is known and certainly gone.
bool MasterProcessGone() {
  const DWORD pid = Load(kMasterProcessId);
  if (pid == 0 || pid == GetCurrentProcessId()) return false;
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

void RemoveHooks() {
  const std::uint32_t keyboard = Load(kKeyboardHook);
  if (keyboard == 0) return;
  UnhookWindowsHookEx(FromBits<HHOOK>(keyboard));
  Store(kKeyboardHook, 0);
  const std::uint32_t mouse = Load(kMouseHook);
  if (mouse != 0) UnhookWindowsHookEx(FromBits<HHOOK>(mouse));
  Store(kMouseHook, 0);
}

void ClearMaster() {
  Store(kMasterWindow, 0);  // first: the hooks look at the window before anything else
  Store(kMasterProcessId, 0);
  Store(kCallbackMessage, 0);
}

void OpenBlock() {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(MonitorBlock), keysmon::kBlockName);
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  void *view = nullptr;
  bool writable = false;
  if (mapping) {
    view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(MonitorBlock));
    writable = view != nullptr;
  } else {
    // A process with fewer rights than the master may still read the block; its hooks need no more.
    mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, keysmon::kBlockName);
    existed = true;
    if (mapping) view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(MonitorBlock));
  }
  if (!view) {
    if (mapping) CloseHandle(mapping);
    return;
  }
  g_mapping = mapping;
  g_view = static_cast<unsigned char *>(view);
  g_writable = writable;
  if (!existed && writable) *reinterpret_cast<MonitorBlock *>(g_view) = MonitorBlock{};
}

void CloseBlock() {
  if (!g_view) return;
  UnmapViewOfFile(g_view);
  CloseHandle(g_mapping);
  g_view = nullptr;
  g_mapping = nullptr;
  g_writable = false;
}

}  // namespace

extern "C" void WINAPI Initialize(void) {
  if (CanWrite()) __atomic_store_n(g_view + offsetof(MonitorBlock, initialised), 1, __ATOMIC_RELEASE);
}

extern "C" void WINAPI Finalize(void) {
  StopMonitoring();
  if (CanWrite()) __atomic_store_n(g_view + offsetof(MonitorBlock, initialised), 0, __ATOMIC_RELEASE);
}

extern "C" void WINAPI StartMonitoring(void) {
  if (!CanWrite()) return;
  if (Load(kKeyboardHook) != 0) {
    if (!MasterProcessGone()) return;  // one pair of hooks system-wide
    // Where the system did not take the dead master's hooks with it, they still forward every
    // key: remove them before installing our own.
    RemoveHooks();
    ClearMaster();
  }
  const HHOOK keyboard = SetWindowsHookExA(WH_KEYBOARD, KeyboardProc, g_module, 0);
  if (!keyboard) return;  // still not monitoring: a later call tries again
  Store(kKeyboardHook, HandleBits(keyboard));
  Store(kMouseHook, HandleBits(SetWindowsHookExA(WH_MOUSE, MouseProc, g_module, 0)));
}

extern "C" void WINAPI StopMonitoring(void) {
  if (CanWrite()) RemoveHooks();
}

extern "C" void WINAPI SetCallback(HWND master, UINT message) {
  if (!CanWrite()) return;
  // Window last, so that a hook never pairs the new window with an old message number.
  Watch(master, message);
  Store(kCallbackMessage, message);
  Store(kMasterProcessId, GetCurrentProcessId());
  Store(kMasterWindow, HandleBits(master));
}

extern "C" void WINAPI ClearCallback(void) {
  if (!CanWrite()) return;
  ClearMaster();
  Unwatch();
}

extern "C" HWND WINAPI GetMasterWindow(void) {
  return g_view ? FromBits<HWND>(Load(kMasterWindow)) : nullptr;
}

extern "C" DWORD WINAPI GetMasterProcessID(void) { return g_view ? Load(kMasterProcessId) : 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
    g_waitSlot = TlsAlloc();
    OpenBlock();
  } else if (reason == DLL_PROCESS_DETACH) {
    CloseBlock();
    if (g_waitSlot != TLS_OUT_OF_INDEXES) TlsFree(g_waitSlot);
  }
  return TRUE;
}
