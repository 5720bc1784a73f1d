// Program body of Quillory: hand the command over or become the running instance, create the
// windows in their order, run the message loop, destroy the windows in reverse order.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/NotReallyWindow.h"
#include "app/PropsWnd.h"
#include "app/Quill.h"
#include "engine/ClipperWnd.h"
#include "notes/WhereIsYourSmile.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  if (!quill::ProcessCommandLine(args)) return quill::HandOverExitCode;
  if (!quill::AppInit()) return 0;

  TNotReallyWindow mainWindow;
  TWhereIsYourSmile notesWindow;
  TClipperWnd clipperWnd;
  quill::MainWindow = &mainWindow;
  if (!mainWindow.Create()) return 1;
  quill::NotesWindow = &notesWindow;
  notesWindow.MainWindowHandle = mainWindow.Handle();
  notesWindow.Create(quill::ShowNotesAtStart);
  clipperWnd.Create(quill::MainBinDir);
  if (quill::OpenOptionsAtStart) OpenOptionsDialog(0);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (OptionsDialogMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  quill::DestroyApplicationWindows();
  return 0;
}
