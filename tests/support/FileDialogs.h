// File dialogs of a program under test (or of the test process itself), driven from a thread of
// this process as a user would: found by title, a name typed into the name box, OK clicked, and
// a prompt the dialog raises (create? overwrite?) answered.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FileDialogDriver {
 public:
  // processId 0: a dialog of any process. name empty: the dialog is cancelled; "folder\nname": the
  // folder is typed and entered first (several names: each quoted, separated by blanks). promptAnswer: the
  // button pressed in a prompt box the dialog owns (IDYES, IDNO, ...).
  // shot: a screenshot of that name is taken once the dialog is found (nothing when empty).
  FileDialogDriver(DWORD processId, const std::string &title, const std::string &name,
                   int promptAnswer = IDYES, DWORD timeoutMs = 20000, const std::string &shot = "");
  ~FileDialogDriver();
  FileDialogDriver(const FileDialogDriver &) = delete;
  FileDialogDriver &operator=(const FileDialogDriver &) = delete;

  // Waits (pumping this thread's messages) until the dialog was found and has closed.
  bool WaitDone(DWORD timeoutMs = 20000) const;
  bool Found() const { return found_; }
  // Texts of the prompts answered.
  std::vector<std::string> Prompts() const;

 private:
  void Run();
  DWORD processId_;
  std::string title_, name_, shot_;
  int promptAnswer_;
  DWORD timeoutMs_;
  std::atomic<bool> found_{false}, done_{false}, stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> prompts_;
  std::thread thread_;
};

// The top-level dialog of the process with this title, visible (nullptr when none).
HWND FindDialog(DWORD processId, const std::string &title);

}  // namespace testsupport
