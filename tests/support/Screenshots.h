// Screenshots asked for by a test: a watcher loop on the host (tools/popup-shots.sh) turns a
// request file in $QL_SHOT_DIR into a PNG of the display.
#pragma once
#include <windows.h>

#include <string>

namespace testsupport {

// Asks for $QL_SHOT_DIR/<name>.png after settleMs and waits for it (a test failure when it does not
// come). Does nothing unless QL_SHOT_WATCH says a watcher runs.
void RequestScreenshot(const std::string &name, DWORD settleMs = 0);

}  // namespace testsupport
