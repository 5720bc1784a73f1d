/*
 * FileDialogDriver drives a dialog from its own thread, started at construction. Run polls every
 * 50 ms for a visible #32770 window with the given title. It then either cancels the dialog or
 * types the name and clicks OK, and answers each prompt the dialog owns until the dialog closes or
 * timeoutMs passes. found_ and done_ report progress to the test thread, and prompts_ is guarded
 * by mutex_. FindTitled serves both searches: a dialog by title, or a prompt by owner.
 */
#include "tests/support/FileDialogs.h"

#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"

namespace testsupport {

namespace {

// The name box: a combo box (explorer style, id 1148) or an edit (id 1152).
constexpr int NameComboId = 1148;
// Used when the dialog has no combo box with NameComboId.
constexpr int NameEditId = 1152;
constexpr int MessageTextId = 0xFFFF;

struct DialogSearch {
  DWORD processId;
  const std::string *title;
  HWND owner;
  HWND found;
};

// Only visible #32770 windows are considered, and processId 0 accepts any process. When owner is
// set, the title is ignored and the window must be owned by that dialog.
BOOL CALLBACK FindTitled(HWND hwnd, LPARAM lParam) {
  auto *s = reinterpret_cast<DialogSearch *>(lParam);
  char cls[32] = "", caption[256] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  if (lstrcmpA(cls, "#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (s->processId && pid != s->processId) return TRUE;
  if (s->owner) {
    if (GetWindow(hwnd, GW_OWNER) != s->owner) return TRUE;
  } else {
    GetWindowTextA(hwnd, caption, sizeof caption);
    if (*s->title != caption) return TRUE;
  }
  s->found = hwnd;
  return FALSE;
}

std::string WindowText(HWND hwnd) {
  char text[2048] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

}  // namespace

HWND FindDialog(DWORD processId, const std::string &title) {
  DialogSearch s{processId, &title, nullptr, nullptr};
  EnumWindows(&FindTitled, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

FileDialogDriver::FileDialogDriver(DWORD processId, const std::string &title, const std::string &name,
                                   int promptAnswer, DWORD timeoutMs, const std::string &shot)
    : processId_(processId), title_(title), name_(name), shot_(shot), promptAnswer_(promptAnswer),
      timeoutMs_(timeoutMs) {
  // The thread starts in the body, after every member Run reads has been initialised.
  thread_ = std::thread([this] { Run(); });
}

// stop_ ends Run's loops at their next check, and the join keeps Run from using this object after
// it is destroyed.
FileDialogDriver::~FileDialogDriver() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool FileDialogDriver::WaitDone(DWORD timeoutMs) const {
  // True only when Run has finished and a dialog was found; a timeout or no dialog gives false.
  return WaitUntil([&] { return done_.load(); }, timeoutMs) && found_;
}

std::vector<std::string> FileDialogDriver::Prompts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prompts_;
}

void FileDialogDriver::Run() {
  const DWORD start = GetTickCount();
  HWND dialog = nullptr;
  while (!stop_ && GetTickCount() - start < timeoutMs_ && !(dialog = FindDialog(processId_, title_))) Sleep(50);
  if (!dialog) {
    done_ = true;
    return;
  }
  found_ = true;
  // Let the dialog finish filling its lists before typing into it.
  Sleep(300);
  if (!shot_.empty()) RequestScreenshot(shot_, 300);
  if (name_.empty()) {
    // With no name, the dialog is cancelled without typing anything.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  } else {
    HWND box = GetDlgItem(dialog, NameComboId);
    if (!box) box = GetDlgItem(dialog, NameEditId);
    // Steps before the last name a folder to go to, as a user types a folder and presses Enter.
    size_t from = 0;
    // For "dir\nfile.txt", "dir" is typed and OK is sent, followed by a 300 ms wait; then
    // "file.txt" is typed. Each line before the last is handled this way.
    for (size_t end; (end = name_.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string folder = name_.substr(from, end - from);
      SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      Sleep(300);
    }
    const std::string last = name_.substr(from);
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(last.c_str()));
    // The last OK is posted, not sent, so this thread is not blocked while the dialog shows a
    // modal prompt it must answer.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  }
  // Until the dialog is gone, answer each prompt it owns.
  while (!stop_ && IsWindow(dialog) && GetTickCount() - start < timeoutMs_) {
    // Searching by owner finds only prompts raised by this dialog.
    DialogSearch s{processId_, &title_, dialog, nullptr};
    EnumWindows(&FindTitled, reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        prompts_.push_back(WindowText(GetDlgItem(s.found, MessageTextId)));
      }
      PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(promptAnswer_, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(s.found, promptAnswer_)));
      while (IsWindow(s.found) && IsWindowVisible(s.found) && GetTickCount() - start < timeoutMs_) Sleep(30);
    }
    Sleep(30);
  }
  // done_ is set on each path out of Run, so WaitDone stops waiting.
  done_ = true;
}

}  // namespace testsupport
