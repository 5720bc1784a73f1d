// RiverurovTestViewer.exe: a test viewer in its own process.
// Options: --fetch-1330, --fetch-1328, --clips N and --big BYTES (the owner's data set),
// --fire-back SEED (requests fired back at the owner from each 1330).
#include "tests/support/TestViewer.h"
#include "tests/system/riverurov/HelperArgs.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  testsupport::TestViewerOptions options;
  options.fetchOnStackChanged = helperargs::Has("--fetch-1330");
  options.fetchOnTextChanged = helperargs::Has("--fetch-1328");
  options.clips = helperargs::Number("--clips ", 5);
  options.bigBrickBytes = helperargs::Number("--big ", 4096);
  options.fireBackSeed = helperargs::Number("--fire-back ", 0);
  testsupport::TestViewer viewer(options);
  viewer.quitOnDestroy = true;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
