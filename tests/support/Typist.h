// The typing application: Typist.exe, a focused window in its own process that records the keyboard
// and mouse messages it receives, and pastes CF_TEXT on Shift+Insert or Ctrl+V like an editor.
// It writes what it received into a named shared log that the test reads; SendInput helpers type
// keys and click as a user would.
#pragma once
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// Layout of the shared log (written only by Typist.exe).
inline constexpr std::uint32_t kTypistMagic = 0x54595031;  // "TYP1"
inline constexpr std::uint32_t kTypistMaxEvents = 8192;
inline constexpr std::uint32_t kTypistTextBytes = 65536;
// Event kind of a paste: wParam is the offset of the pasted text in the text area, lParam its length.
inline constexpr std::uint32_t kTypistPasted = WM_PASTE;

#pragma pack(push, 1)
struct TypistEvent {
  std::uint32_t message;  // WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, ..., or kTypistPasted
  std::uint32_t wParam;
  std::uint32_t lParam;
  std::uint32_t reserved;
  std::int64_t qpc;  // QueryPerformanceCounter when the window procedure saw it
};
struct TypistLog {
  std::uint32_t magic;
  std::uint32_t ready;      // 1 once the window exists and has asked for the focus
  std::uint32_t window;     // the typing window
  std::uint32_t processId;
  std::uint32_t eventCount;  // published after the event is written
  std::uint32_t textUsed;
  std::uint32_t reserved[2];
  TypistEvent events[kTypistMaxEvents];
  char text[kTypistTextBytes];
};
#pragma pack(pop)
static_assert(sizeof(TypistEvent) == 24);

// Messages the test posts to the typing window.
inline constexpr UINT kTypistTakeFocus = WM_APP + 1;

struct TypistOptions {
  // Peek at each message with PM_NOREMOVE before taking it, as some programs do.
  bool peekBeforeGet = false;
  RECT bounds{200, 150, 520, 390};  // screen rectangle of the window
};

class Typist {
 public:
  Typist();
  explicit Typist(const TypistOptions &options);
  ~Typist();  // closes the window and waits for the process (kills it after a while)
  Typist(const Typist &) = delete;
  Typist &operator=(const Typist &) = delete;

  bool Started() const { return log_ != nullptr && log_->ready == 1; }
  HWND Window() const;
  DWORD ProcessId() const { return pi_.dwProcessId; }
  HANDLE Process() const { return pi_.hProcess; }
  // Asks the window to become the foreground window and waits until it is.
  bool Focus(DWORD timeoutMs = 10000);
  POINT Center() const;  // of the window, in screen coordinates

  // What arrived since the last Clear.
  std::size_t EventCount() const;
  std::vector<TypistEvent> Events() const;
  std::vector<TypistEvent> Events(UINT message) const;
  std::string Chars() const;                 // the WM_CHAR characters in order
  std::vector<std::string> Pastes() const;   // each paste's CF_TEXT
  bool WaitForEvents(std::size_t count, DWORD timeoutMs = 10000) const;
  bool WaitForMessage(UINT message, std::size_t count, DWORD timeoutMs = 10000) const;
  bool WaitForChars(const std::string &text, DWORD timeoutMs = 10000) const;
  void Clear();
  // The raw log, for timing.
  const TypistLog *Log() const { return log_; }

 private:
  HANDLE mapping_ = nullptr;
  TypistLog *log_ = nullptr;
  std::uint32_t base_ = 0;
  PROCESS_INFORMATION pi_{};
};

// Input as a user makes it, through SendInput (it goes to the foreground window).
bool KeyDown(WORD vk);
bool KeyUp(WORD vk);
bool TapKey(WORD vk);
// Presses the keys in order and releases them in reverse (Chord({VK_SHIFT, VK_INSERT})).
bool Chord(std::initializer_list<WORD> keys);
// Taps the virtual keys of letters and digits ('A'..'Z', '0'..'9'; lower case letters too).
bool TypeKeys(const std::string &keys);
bool MoveMouseTo(POINT screen);
enum class MouseButton { Left, Right, Middle };
bool MouseButtonDown(MouseButton button);
bool MouseButtonUp(MouseButton button);
bool Click(MouseButton button, POINT screen);

}  // namespace testsupport
