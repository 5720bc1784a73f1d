// Message boxes captioned "Quillory Vorn": a watcher thread finds them (in the test process or in
// a program under test), records their text and icon, and answers them with a chosen button, as a
// user would click it.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct SeenMessageBox {
  std::string text;
  bool warning = false, information = false, question = false, stop = false;
  std::vector<int> buttons;  // IDOK, IDYES, IDNO, ... present in the box
};

class MessageBoxWatcher {
 public:
  // processId 0: boxes of any process. answer: the button pressed (IDOK, IDYES, IDNO, ...); 0 leaves
  // the boxes open until SetAnswer gives one.
  // caption: the boxes watched for ("Quillory Vorn", or the folder's "Confirm please").
  explicit MessageBoxWatcher(DWORD processId = 0, int answer = IDOK, DWORD answerDelayMs = 0,
                             const char *caption = "Quillory Vorn");
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher &) = delete;
  MessageBoxWatcher &operator=(const MessageBoxWatcher &) = delete;

  void SetAnswer(int answer);
  std::vector<SeenMessageBox> Seen() const;
  std::vector<std::string> Texts() const;
  std::size_t Count() const;
  // Waits (pumping this thread's messages) until `count` boxes have been seen.
  bool WaitForCount(std::size_t count, DWORD timeoutMs = 15000) const;
  // The box now open and not yet answered (nullptr when none).
  HWND OpenBox() const;

 private:
  void Run();
  DWORD processId_;
  DWORD answerDelayMs_;
  std::string caption_;
  std::atomic<int> answer_;
  std::atomic<bool> stop_{false};
  std::atomic<HWND> open_{nullptr};
  mutable std::mutex mutex_;
  std::vector<SeenMessageBox> seen_;
  std::vector<HWND> handled_;
  std::thread thread_;
};

}  // namespace testsupport
