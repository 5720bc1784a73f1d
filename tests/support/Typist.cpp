/*
 * Sets up the test side of the typing helper. The constructor creates a shared memory section
 * named uniquely for this object, starts Typist.exe with that name and the window bounds, and
 * waits until the helper marks the log ready or exits. Readers take the published event count with
 * acquire ordering, so every event written before that count is visible, and they read from
 * `base_` onward, which lets `Clear` hide old events without writing to shared memory. The free
 * functions send keyboard and mouse input through `SendInput`, which reaches whichever window is
 * in the foreground, so the typing window must have the focus first.
 */
#include "tests/support/Typist.h"

#include <atomic>
#include <cctype>

#include "tests/support/ProgramRunner.h"
#include "tests/support/TestPaths.h"

namespace testsupport {

namespace {

// The acquire load pairs with the helper publishing `eventCount` after writing the event. The
// clamp keeps a count larger than the array from ever indexing past `events`.
std::uint32_t PublishedCount(const TypistLog *log) {
  const std::uint32_t n = __atomic_load_n(&log->eventCount, __ATOMIC_ACQUIRE);
  return n > kTypistMaxEvents ? kTypistMaxEvents : n;
}

// These keys need `KEYEVENTF_EXTENDEDKEY`, or the scan code names the numeric keypad key instead
// (for example `VK_HOME` would arrive as keypad 7).
bool IsExtendedKey(WORD vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_RCONTROL: case VK_RMENU:
    case VK_DIVIDE: case VK_NUMLOCK: case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
    default:
      return false;
  }
}

bool SendKey(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  // The scan code is filled in as well as the virtual key, so receivers that decode the scan code
  // bits of `lParam` see a real value.
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  return SendInput(1, &input, sizeof input) == 1;
}

bool SendMouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  return SendInput(1, &input, sizeof input) == 1;
}

}  // namespace

Typist::Typist() : Typist(TypistOptions{}) {}

Typist::Typist(const TypistOptions &options) {
  // The process id keeps names distinct across processes and the counter keeps them distinct
  // within one process, giving names such as "QL Typist log 1234-0".
  static std::atomic<int> counter{0};
  const std::string name = "QL Typist log " + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(counter++);
  mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TypistLog),
                                name.c_str());
  // On any failure here `log_` stays null, so `Started` is false and every reader returns empty.
  if (!mapping_) return;
  void *view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(TypistLog));
  if (!view) return;
  log_ = static_cast<TypistLog *>(view);

  const std::string exe = TestExecutablesDir() + "\\Typist.exe";
  const RECT &b = options.bounds;
  std::string cmd = "\"" + exe + "\" --log \"" + name + "\" --bounds " + std::to_string(b.left) + " " +
                    std::to_string(b.top) + " " + std::to_string(b.right) + " " +
                    std::to_string(b.bottom);
  if (options.peekBeforeGet) cmd += " --peek";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // `cmd.data()` is passed because `CreateProcessA` needs a writable command line buffer.
  if (!CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) {
    // Clearing `pi_` keeps the destructor from closing handles that were never opened.
    pi_ = {};
    return;
  }
  // This returns early if the helper dies, so a crash does not cost the full 30 s. The result is
  // ignored; callers check `Started`.
  WaitUntil([&] {
    return __atomic_load_n(&log_->ready, __ATOMIC_ACQUIRE) == 1 ||
           WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0;
  }, 30000);
}

Typist::~Typist() {
  if (pi_.hProcess) {
    // `WM_CLOSE` gives the helper a normal exit. Only after 10 s is it terminated.
    if (HWND w = Window()) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi_.hProcess, 10000) != WAIT_OBJECT_0) {
      TerminateProcess(pi_.hProcess, 1);
      WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  if (log_) UnmapViewOfFile(log_);
  if (mapping_) CloseHandle(mapping_);
}

HWND Typist::Window() const {
  // The helper stores the handle as 32 bits in the shared log, so it is widened through
  // `uintptr_t`.
  return log_ ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(log_->window)) : nullptr;
}

bool Typist::Focus(DWORD timeoutMs) {
  const HWND w = Window();
  if (!w) return false;
  PostMessageA(w, kTypistTakeFocus, 0, 0);
  return WaitUntil([&] { return GetForegroundWindow() == w; }, timeoutMs);
}

POINT Typist::Center() const {
  RECT r{};
  // With no window, `GetWindowRect` fails, `r` stays zero and the result is (0,0).
  GetWindowRect(Window(), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::size_t Typist::EventCount() const { return log_ ? PublishedCount(log_) - base_ : 0; }

std::vector<TypistEvent> Typist::Events() const {
  std::vector<TypistEvent> events;
  if (!log_) return events;
  const std::uint32_t n = PublishedCount(log_);
  // Copies events from `base_` up to the snapshot `n`. Events published later appear on the next
  // call.
  for (std::uint32_t i = base_; i < n; ++i) events.push_back(log_->events[i]);
  return events;
}

std::vector<TypistEvent> Typist::Events(UINT message) const {
  std::vector<TypistEvent> events;
  for (const TypistEvent &e : Events())
    if (e.message == message) events.push_back(e);
  return events;
}

std::string Typist::Chars() const {
  std::string text;
  // Each `WM_CHAR` `wParam` is cut to a single byte.
  for (const TypistEvent &e : Events(WM_CHAR)) text += static_cast<char>(e.wParam);
  return text;
}

std::vector<std::string> Typist::Pastes() const {
  std::vector<std::string> pastes;
  for (const TypistEvent &e : Events(kTypistPasted)) {
    // The bounds test uses a subtraction so that offset plus length cannot overflow. For example,
    // offset 65000 with length 1000 gives 1000 > 536, so that paste is skipped.
    if (e.wParam > kTypistTextBytes || e.lParam > kTypistTextBytes - e.wParam) continue;
    pastes.emplace_back(log_->text + e.wParam, e.lParam);
  }
  return pastes;
}

bool Typist::WaitForEvents(std::size_t count, DWORD timeoutMs) const {
  return WaitUntil([&] { return EventCount() >= count; }, timeoutMs, 1);
}

bool Typist::WaitForMessage(UINT message, std::size_t count, DWORD timeoutMs) const {
  return WaitUntil([&] { return Events(message).size() >= count; }, timeoutMs, 1);
}

bool Typist::WaitForChars(const std::string &text, DWORD timeoutMs) const {
  // Compares lengths only; the caller still has to check the content.
  return WaitUntil([&] { return Chars().size() >= text.size(); }, timeoutMs, 1);
}

void Typist::Clear() {
  if (log_) base_ = PublishedCount(log_);
}

bool KeyDown(WORD vk) { return SendKey(vk, false); }
bool KeyUp(WORD vk) { return SendKey(vk, true); }
bool TapKey(WORD vk) { return KeyDown(vk) && KeyUp(vk); }

bool Chord(std::initializer_list<WORD> keys) {
  bool ok = true;
  // `KeyDown` is evaluated before `&& ok`, so every key is still pressed after an earlier failure.
  for (WORD vk : keys) ok = KeyDown(vk) && ok;
  // Releases the keys in reverse order even if some presses failed, so no key is left held down.
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) ok = KeyUp(*it) && ok;
  return ok;
}

bool TypeKeys(const std::string &keys) {
  bool ok = true;
  for (char c : keys)
    ok = TapKey(static_cast<WORD>(std::toupper(static_cast<unsigned char>(c)))) && ok;
  return ok;
}

bool MoveMouseTo(POINT screen) {
  // Absolute coordinates are in 0..65535 over the primary screen.
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // Maps pixels onto 0..65535, rounding. With w = 1920: x = 1919 gives (1919*65535+960)/1919 =
  // 65535, and x = 0 gives 0.
  const LONG x = static_cast<LONG>((screen.x * 65535LL + w / 2) / (w - 1));
  const LONG y = static_cast<LONG>((screen.y * 65535LL + h / 2) / (h - 1));
  return SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
}

bool MouseButtonDown(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return SendMouse(MOUSEEVENTF_LEFTDOWN);
    case MouseButton::Right: return SendMouse(MOUSEEVENTF_RIGHTDOWN);
    case MouseButton::Middle: return SendMouse(MOUSEEVENTF_MIDDLEDOWN);
  }
  // Reached only for a value outside the enum.
  return false;
}

bool MouseButtonUp(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return SendMouse(MOUSEEVENTF_LEFTUP);
    case MouseButton::Right: return SendMouse(MOUSEEVENTF_RIGHTUP);
    case MouseButton::Middle: return SendMouse(MOUSEEVENTF_MIDDLEUP);
  }
  return false;
}

bool Click(MouseButton button, POINT screen) {
  // Short-circuit evaluation means the button is not pressed if the move fails, and not released
  // if the press fails.
  return MoveMouseTo(screen) && MouseButtonDown(button) && MouseButtonUp(button);
}

}  // namespace testsupport
