// What the parts of Riverurov use of each other: the owner link and the viewer table.
#pragma once
#include <windows.h>

namespace riverurov {

// The active owner's window, or nullptr. An owner whose window is gone is forgotten (and the
// viewers are told) the first time that is noticed.
HWND CurrentOwner(bool checkAlive);
// Sends a request to the owner with the bound its kind deserves; false when there is no owner
// or it did not answer in time.
bool AskOwner(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result);
// Viewer requests report, on return, whether an owner failed to answer one of their requests:
// GetLastError() is ERROR_TIMEOUT then, and 0 after answers (or with no owner at all), so a
// viewer can tell "no answer" from an answer of 0 or FALSE. Put one at the top of each export.
class TAnswerReport {
 public:
  TAnswerReport();
  ~TAnswerReport();
  TAnswerReport(const TAnswerReport &) = delete;
  TAnswerReport &operator=(const TAnswerReport &) = delete;

 private:
  bool outer_;
};

// Posts or sends to every registered viewer, never holding a lock meanwhile; viewers whose
// windows are gone are dropped.
void NotifyViewers(UINT msg, WPARAM wParam, LPARAM lParam, bool send);
// The owner's process calls this; collected text from it may be skipped once.
bool CallerIsOwnerProcess();

}  // namespace riverurov
