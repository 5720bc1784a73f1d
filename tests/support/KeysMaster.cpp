/*
 * Hosts a master window on a thread of its own and records what it receives. The constructor
 * starts the thread, which creates an ANSI or Unicode window and runs its message loop. Proc
 * stores each message_ notification in received_ under mutex_, together with the result of
 * answer_, and wakes any WaitForCount. Run hands a function to that thread through a sent message,
 * so Bind and Unbind call the exports on the window's thread. Hang parks that thread on release_
 * until Release. MonitorBlockView maps the named shared block read-only and copies it out.
 */
#include "tests/support/KeysMaster.h"

#include <chrono>
#include <cstring>

#include "common/mkbmonitor.h"

namespace testsupport {

namespace {
// The function lives in the caller of Run; this is valid only because SendMessageA does not return
// until Proc has called it.
constexpr UINT kRunMessage = WM_APP + 10;   // lParam: const std::function<void()> *
constexpr UINT kHangMessage = WM_APP + 11;  // lParam: event to set once hanging
constexpr char kMasterClass[] = "QLTestKeysMaster";
constexpr wchar_t kUnicodeMasterClass[] = L"QLTestKeysMasterW";
}  // namespace

KeysMaster::KeysMaster(UINT message, bool unicode) : message_(message), unicode_(unicode) {
  // Manual-reset and created signalled, so the window thread never blocks until Hang resets it.
  release_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, ready] { ThreadMain(ready); });
  // ready is set once window_ has been assigned, or once creation has failed, so Window() is final
  // when the constructor returns; the wait is capped at 30 s.
  WaitForSingleObject(ready, 30000);
  CloseHandle(ready);
}

KeysMaster::~KeysMaster() {
  // A hung thread would never take the message sent by Run or act on WM_CLOSE, so the hang is
  // released first.
  Release();
  if (window_) {
    if (bound_) {
      Run([this] {
        // Cleared only while the registered master window is still this one, so a master that has
        // taken over since keeps its callback.
        if (GetMasterWindow() == window_) ClearCallback();
      });
      Unbind();
    }
    // WM_CLOSE makes DefWindowProc destroy the window; WM_DESTROY posts the quit message that ends
    // the loop, so the join below returns.
    PostMessageA(window_, WM_CLOSE, 0, 0);
  }
  if (thread_.joinable()) thread_.join();
  CloseHandle(release_);
}

void KeysMaster::ThreadMain(HANDLE ready) {
  // Registering a class again fails harmlessly when a second master does it.
  if (unicode_) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kUnicodeMasterClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, kUnicodeMasterClass, L"Keys master", WS_OVERLAPPED, 0, 0, 10, 10,
                              nullptr, nullptr, wc.hInstance, this);
  } else {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kMasterClass;
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, kMasterClass, "Keys master", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, wc.hInstance, this);
  }
  SetEvent(ready);
  // If creation failed, the thread ends at once and Window() stays null.
  if (!window_) return;
  MSG msg;
  // GetMessageA returns 0 on WM_QUIT and -1 on error, and both end the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

LRESULT CALLBACK KeysMaster::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the this passed to CreateWindowEx. It is kept in GWLP_USERDATA, so
  // messages that arrive before it see a null self.
  if (msg == WM_NCCREATE) {
    const auto *cs = reinterpret_cast<const CREATESTRUCTA *>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto *self = reinterpret_cast<KeysMaster *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && msg == self->message_) {
    // answer_ runs under mutex_, so an Answer must not call Received, Count, Clear or SetAnswer:
    // the mutex is not recursive.
    std::unique_lock lock(self->mutex_);
    const LRESULT answer = self->answer_ ? self->answer_(wParam, lParam) : 0;
    self->received_.push_back(Keystroke{wParam, lParam, answer});
    self->changed_.notify_all();
    return answer;
  }
  switch (msg) {
    case kRunMessage:
      (*reinterpret_cast<const std::function<void()> *>(lParam))();
      return 0;
    case kHangMessage:
      // Neither returns nor takes messages until released, as a hung program.
      SetEvent(reinterpret_cast<HANDLE>(lParam));
      // Blocks inside the window procedure, so neither posted nor sent messages are handled until
      // release_ is set.
      WaitForSingleObject(self->release_, INFINITE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  // The default handling follows the window's character set, so a Unicode window gets
  // DefWindowProcW.
  return IsWindowUnicode(hwnd) ? DefWindowProcW(hwnd, msg, wParam, lParam)
                               : DefWindowProcA(hwnd, msg, wParam, lParam);
}

void KeysMaster::Run(const std::function<void()> &fn) {
  // Called from another thread, this blocks until Proc has run fn. Called on the window's own
  // thread, Proc runs directly.
  SendMessageA(window_, kRunMessage, 0, reinterpret_cast<LPARAM>(&fn));
}

void KeysMaster::Bind() {
  Run([this] {
    Initialize();
    StartMonitoring();
    SetCallback(window_, message_);
  });
  // bound_ is set only after the exports have returned on the window thread; the destructor uses
  // it to decide whether to unbind.
  bound_ = true;
}

void KeysMaster::Unbind() {
  Run([] {
    StopMonitoring();
    Finalize();
  });
  bound_ = false;
}

void KeysMaster::SetAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<Keystroke> KeysMaster::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t KeysMaster::Count() const {
  std::lock_guard lock(mutex_);
  return received_.size();
}

bool KeysMaster::WaitForCount(std::size_t count, DWORD timeoutMs) const {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups; on timeout the result is the predicate's last
  // value.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return received_.size() >= count; });
}

void KeysMaster::Clear() {
  std::lock_guard lock(mutex_);
  received_.clear();
}

void KeysMaster::Hang() {
  HANDLE hanging = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Reset before posting, so the handler really blocks.
  ResetEvent(release_);
  // Posted, not sent: a sent message would block this thread as well. Waiting on hanging means the
  // window thread is parked when Hang returns.
  PostMessageA(window_, kHangMessage, 0, reinterpret_cast<LPARAM>(hanging));
  WaitForSingleObject(hanging, 30000);
  CloseHandle(hanging);
}

void KeysMaster::Release() { SetEvent(release_); }

MonitorBlockView::MonitorBlockView() {
  // Opening by name fails until someone has created the block. Valid() then stays false.
  mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, keysmon::kBlockName);
  if (mapping_) view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, sizeof(keysmon::MonitorBlock));
}

MonitorBlockView::~MonitorBlockView() {
  if (view_) UnmapViewOfFile(view_);
  if (mapping_) CloseHandle(mapping_);
}

keysmon::MonitorBlock MonitorBlockView::Read() const {
  keysmon::MonitorBlock block{};
  // Without a view, Read returns a zeroed block and Bytes returns an empty string.
  if (view_) std::memcpy(&block, view_, sizeof block);
  return block;
}

std::string MonitorBlockView::Bytes() const {
  return view_ ? std::string(static_cast<const char *>(view_), sizeof(keysmon::MonitorBlock))
               : std::string();
}

}  // namespace testsupport
