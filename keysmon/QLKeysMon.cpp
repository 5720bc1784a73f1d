// QLKeysMon: system-wide keyboard and mouse hooks that forward input to one master window.
// The system loads this library into every process that receives input, so the hook path stays
// small: no allocation, no C++ runtime, only reads of the shared block and one sent message.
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

// Asks the master about one input event. A hung or slow master must never freeze the input of
// the whole desktop, so the wait is bounded; on a time-out the answer counts as 0.
bool MasterSaysSwallow(WPARAM wParam, LPARAM lParam) {
  const HWND master = FromBits<HWND>(Load(kMasterWindow));
  if (!master) return false;
  const UINT message = Load(kCallbackMessage);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(master, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                           keysmon::kMasterTimeoutMs, &answer))
    return false;
  return answer == 1;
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
    OpenBlock();
  } else if (reason == DLL_PROCESS_DETACH) {
    CloseBlock();
  }
  return TRUE;
}
