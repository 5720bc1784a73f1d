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

// Every notification is handed to the master with SendMessageCallback and the hooked thread waits
// for the answer up to the bound. Unlike a send with a time-out, a notification that the master has
// not taken yet is never withdrawn when the wait ends: a master that wakes late still sees every
// key, once and in order.
//
// A master that let one answer come too late is most likely frozen (suspended, paging, stuck in a
// long wait), and would make every following key wait the whole bound too. Until it answers again,
// this process passes input at once and only queues the notifications. The state is this copy's
// own (the shared block stays as it is) and names the master and hooks it is about, so another
// master, a restart of the hooks or the master's end brings back the usual wait.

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

// Asks the master about one input event. A hung or slow master must never freeze the input of
// the whole desktop, so the wait is bounded; an answer that comes too late counts as 0.
bool MasterSaysSwallow(WPARAM wParam, LPARAM lParam) {
  const HWND master = FromBits<HWND>(Load(kMasterWindow));
  if (!master) return false;
  const UINT message = Load(kCallbackMessage);
  PendingAnswer wait{NextCookie(), false, 0, nullptr};
  if (StillSilent(master, message)) {
    SendMessageCallbackA(master, message, wParam, lParam, MasterAnswered, wait.cookie);
    return false;
  }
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
  Store(kCallbackMessage, message);
  Store(kMasterProcessId, GetCurrentProcessId());
  Store(kMasterWindow, HandleBits(master));
}

extern "C" void WINAPI ClearCallback(void) {
  if (CanWrite()) ClearMaster();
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
