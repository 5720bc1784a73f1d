#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/ProgramRunner.h"
#include "tests/support/TestPaths.h"

namespace testsupport {

void RequestScreenshot(const std::string &name, DWORD settleMs) {
  // Asks the host's watcher for a screenshot and waits for it, but only when both QL_SHOT_DIR and
  // QL_SHOT_WATCH are set. Any settle time comes first, with messages pumped, then the request
  // file goes next to the expected PNG.
  const char *dir = std::getenv("QL_SHOT_DIR");
  if (!dir || !std::getenv("QL_SHOT_WATCH")) return;
  if (settleMs) WaitUntil([] { return false; }, settleMs);  // pumps messages meanwhile
  const std::string base = HostToWinePath(dir) + "\\" + name;
  const std::string png = base + ".png";
  // The old PNG is deleted first, so the wait below only ends on a new one.
  DeleteFileA(png.c_str());
  if (FILE *f = std::fopen((base + ".request").c_str(), "w")) std::fclose(f);
  // Gives the watcher up to 20000 ms to create the PNG, and records a test failure with the name
  // otherwise.
  EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesA(png.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000))
      << name;
}

}  // namespace testsupport
