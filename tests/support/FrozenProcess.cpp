/*
 * Suspends the threads of another process from construction until Thaw or destruction, keeping
 * each opened handle in threads_. A zero id or this process's own id suspends nothing. Thaw
 * resumes and closes every held handle and clears the list, so a later Thaw or the destructor does
 * nothing more.
 */
#include "tests/support/FrozenProcess.h"

#include <tlhelp32.h>

#include <algorithm>

namespace testsupport {

namespace {
// Ids of the process's threads at this moment.
std::vector<DWORD> ThreadIds(DWORD processId) {
  std::vector<DWORD> ids;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == processId) ids.push_back(entry.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}
}  // namespace

FrozenProcess::FrozenProcess(DWORD processId) {
  if (processId == 0 || processId == GetCurrentProcessId()) return;
  // A thread started while the others were being suspended is caught by the next pass.
  std::vector<DWORD> done;
  // At most three passes are made, and a pass that finds no new id ends the loop early. Each id is
  // tried only once: a thread that could not be opened or suspended is not retried and never
  // enters threads_.
  for (int pass = 0; pass < 3; ++pass) {
    bool found = false;
    for (DWORD id : ThreadIds(processId)) {
      if (std::find(done.begin(), done.end(), id) != done.end()) continue;
      done.push_back(id);
      found = true;
      const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, id);
      if (!thread) continue;
      // SuspendThread reports failure as (DWORD)-1, and the handle is then closed at once.
      if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
        CloseHandle(thread);
        continue;
      }
      threads_.push_back(thread);
    }
    if (!found) break;
  }
}

FrozenProcess::~FrozenProcess() { Thaw(); }

void FrozenProcess::Thaw() {
  for (HANDLE thread : threads_) {
    ResumeThread(thread);
    CloseHandle(thread);
  }
  threads_.clear();
}

}  // namespace testsupport
