// Starting and killing KeysMaster.exe (tests/support/processes/KeysMasterMain.cpp).
#include "tests/support/KeysMaster.h"
#include "tests/support/TestPaths.h"

namespace testsupport {

KeysMasterProcess::~KeysMasterProcess() { Kill(); }

bool KeysMasterProcess::Start(DWORD timeoutMs) {
  // The name joins this process's id with the tick count, so test processes running side by side,
  // or starts repeated in one run, do not share an event.
  const std::string readyName = "QL keys master ready " + std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(GetTickCount());
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
  const std::string exe = TestExecutablesDir() + "\\KeysMaster.exe";
  std::string cmd = "\"" + exe + "\" \"" + readyName + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  bool started = false;
  if (CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) {
    HANDLE both[] = {ready, pi_.hProcess};
    // True only when ready (index 0) is signalled. A child that exits first, or a timeout, gives
    // false, but pi_ keeps the handles so Kill still cleans up.
    started = WaitForMultipleObjects(2, both, FALSE, timeoutMs) == WAIT_OBJECT_0;
  } else {
    pi_ = {};
  }
  CloseHandle(ready);
  return started;
}

void KeysMasterProcess::Kill() {
  if (!pi_.hProcess) return;
  TerminateProcess(pi_.hProcess, 9);
  WaitForSingleObject(pi_.hProcess, 10000);
  CloseHandle(pi_.hProcess);
  CloseHandle(pi_.hThread);
  // Clearing pi_ makes a second Kill, such as the destructor's, return at once.
  pi_ = {};
}

}  // namespace testsupport
