// RiverurovTestOwner.exe: a test owner in its own process.
// Options: --clips N, --big BYTES (size of clip 1's picture brick), --save-delay MS,
// --brick-delay MS (per brick data request), --memory-used N (the answer to 1227), --save-bricks
// (a save writes the bricks too), --shared-bricks (big bricks are answered from sections).
#include "tests/support/TestOwner.h"
#include "tests/system/riverurov/HelperArgs.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  testsupport::TestOwner owner(testsupport::MakeTestClips(
      helperargs::Number("--clips ", 5), helperargs::Number("--big ", 4096)));
  owner.saveDelayMs = helperargs::Number("--save-delay ", 0);
  owner.brickDelayMs = helperargs::Number("--brick-delay ", 0);
  owner.memoryUsedAnswer = static_cast<uint32_t>(helperargs::Number("--memory-used ", 0));
  owner.saveBricks = helperargs::Has("--save-bricks");
  if (helperargs::Has("--shared-bricks")) owner.ShareBigBricks();
  owner.quitOnDestroy = true;
  owner.Activate();
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
