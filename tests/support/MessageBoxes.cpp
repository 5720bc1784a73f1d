/*
 * The watcher thread polls the top-level windows about every 20 ms for visible dialog-class
 * windows whose caption matches exactly and, unless processId is 0, whose process matches. It
 * records the text, icon and buttons of each box once, keyed by handle in handled_. When an answer
 * is set, it posts a click on that button to the last box found. Handles leave handled_ once their
 * window is gone or hidden, so a reused handle is recorded again. Seen and Count read the records
 * under mutex_.
 */
#include "tests/support/MessageBoxes.h"

#include <algorithm>

#include "tests/support/ProgramRunner.h"

namespace testsupport {

namespace {

constexpr int MessageTextId = 0xFFFF;  // the static control holding a message box's text

// The filter EnumWindows passes to Collect, and the boxes Collect finds.
struct Search {
  DWORD processId;
  const char *caption;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM lParam) {
  auto *search = reinterpret_cast<Search *>(lParam);
  char cls[32] = "", caption[64] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  // "#32770" is the system dialog class that message boxes use.
  if (lstrcmpA(cls, "#32770") != 0) return TRUE;
  GetWindowTextA(hwnd, caption, sizeof caption);
  if (lstrcmpA(caption, search->caption) != 0 || !IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // processId 0 accepts boxes of any process.
  if (search->processId && pid != search->processId) return TRUE;
  search->found.push_back(hwnd);
  return TRUE;
}

// The icon of a message box is a static control showing one of the system's icons.
void ReadIcon(HWND box, SeenMessageBox &seen) {
  // Windows numbers the icon control 0x14, Wine 1088.
  HICON shown = nullptr;
  // The first control that shows an icon wins.
  for (int id : {0x0014, 1088})
    if (HWND iconControl = GetDlgItem(box, id))
      if ((shown = reinterpret_cast<HICON>(SendMessageA(iconControl, STM_GETICON, 0, 0)))) break;
  if (!shown) return;
  // With a null instance, LoadIcon returns the shared system icons, so comparing handles is
  // enough. At most one flag is set, and none for any other icon.
  seen.warning = shown == LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WARNING));
  seen.information = shown == LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION));
  seen.question = shown == LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_QUESTION));
  seen.stop = shown == LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_HAND));
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(DWORD processId, int answer, DWORD answerDelayMs, const char *caption)
    : processId_(processId), answerDelayMs_(answerDelayMs), caption_(caption ? caption : ""), answer_(answer) {
  thread_ = std::thread([this] { Run(); });
}

MessageBoxWatcher::~MessageBoxWatcher() {
  // stop_ is checked once per pass and during the wait after an answer, so the join can take up to
  // one pass, answer delay included.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void MessageBoxWatcher::SetAnswer(int answer) { answer_ = answer; }

std::vector<SeenMessageBox> MessageBoxWatcher::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

std::vector<std::string> MessageBoxWatcher::Texts() const {
  std::vector<std::string> texts;
  for (const SeenMessageBox &s : Seen()) texts.push_back(s.text);
  return texts;
}

std::size_t MessageBoxWatcher::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_.size();
}

bool MessageBoxWatcher::WaitForCount(std::size_t count, DWORD timeoutMs) const {
  // Polls Count every 10 ms through WaitUntil, which pumps this thread's messages between checks.
  return WaitUntil([&] { return Count() >= count; }, timeoutMs);
}

HWND MessageBoxWatcher::OpenBox() const { return open_.load(); }

void MessageBoxWatcher::Run() {
  while (!stop_) {
    Search search{processId_, caption_.c_str(), {}};
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
    HWND current = nullptr;
    for (HWND box : search.found) {
      bool known;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        known = std::find(handled_.begin(), handled_.end(), box) != handled_.end();
      }
      if (!known) {
        SeenMessageBox seen;
        // The text control may still be filled in: give the box a moment.
        Sleep(50);
        char text[4096] = "";
        GetDlgItemTextA(box, MessageTextId, text, sizeof text);
        seen.text = text;
        ReadIcon(box, seen);
        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
          if (GetDlgItem(box, id)) seen.buttons.push_back(id);
        std::lock_guard<std::mutex> lock(mutex_);
        handled_.push_back(box);
        seen_.push_back(seen);
      }
      // current ends as the last matching box in enumeration order; only that one is answered this
      // pass.
      current = box;
    }
    // Null when no box matched this pass.
    open_ = current;
    {
      // A closed box's handle may come back for the next box.
      std::lock_guard<std::mutex> lock(mutex_);
      handled_.erase(std::remove_if(handled_.begin(), handled_.end(),
                                    [](HWND h) { return !IsWindow(h) || !IsWindowVisible(h); }),
                     handled_.end());
    }
    // Read once, so a SetAnswer during this pass cannot change the button half-way.
    const int answer = answer_;
    if (current && answer) {
      if (answerDelayMs_) Sleep(answerDelayMs_);
      // Posted, as a click would be, with the button's handle, so the watcher is never blocked by
      // the box's thread.
      PostMessageA(current, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(current, answer)));
      // Wait for it to go before looking again.
      for (int i = 0; i < 200 && IsWindow(current) && IsWindowVisible(current) && !stop_; ++i) Sleep(10);
    }
    Sleep(20);
  }
}

}  // namespace testsupport
