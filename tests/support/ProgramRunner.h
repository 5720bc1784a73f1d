// Starting and stopping a whole program under test, in its own copy of the program folder.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace testsupport {

// Polls cond every pollMs until it holds or timeoutMs pass; pumps this thread's messages meanwhile.
bool WaitUntil(const std::function<bool()> &cond, DWORD timeoutMs, DWORD pollMs = 10);
bool NamedMutexExists(const char *name);
// A top-level window of the given class that belongs to the process (nullptr when none).
HWND FindProcessWindow(DWORD processId, const char *className);

struct RunResult {
  bool finished = false;  // false: still running at the time-out (then killed)
  DWORD exitCode = 0;
  DWORD elapsedMs = 0;
};
// Runs exe with args and waits for it to end; in workDir (empty: the exe's folder).
RunResult RunAndWait(const std::string &exe, const std::string &args, DWORD timeoutMs,
                     const std::string &workDir = "");

class ProgramUnderTest {
 public:
  // Copies the built deliverables (exe, dll, help and icon files) into a fresh folder.
  explicit ProgramUnderTest(const std::string &tag = "app");
  ~ProgramUnderTest();
  ProgramUnderTest(const ProgramUnderTest &) = delete;
  ProgramUnderTest &operator=(const ProgramUnderTest &) = delete;

  const std::string &Dir() const { return dir_; }
  std::string ExePath() const { return dir_ + "\\Quillory.exe"; }

  // Starts Quillory.exe with args; true once its main window exists. It runs in workDir (empty:
  // the program folder).
  bool Start(const std::string &args = "", DWORD timeoutMs = 20000, const std::string &workDir = "");
  // Asks the program to end as the tray menu would (message 1024 to the main window), waits for
  // the process to end and kills it after the time-out. True when it ended by itself.
  bool Stop(DWORD timeoutMs = 20000);
  void Kill();
  bool IsRunning() const;
  DWORD ProcessId() const { return pi_.dwProcessId; }
  HANDLE Process() const { return pi_.hProcess; }
  DWORD ExitCode() const;
  HWND MainWindow() const;
  // Runs a second Quillory.exe from the same folder and waits for it to end; it runs in workDir
  // (empty: the program folder).
  RunResult RunSecondInstance(const std::string &args, DWORD timeoutMs = 30000,
                              const std::string &workDir = "") const;

 private:
  void CloseHandles();
  std::string dir_;
  PROCESS_INFORMATION pi_{};
};

}  // namespace testsupport
