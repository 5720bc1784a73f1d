#include "notes/WhereIsYourSmile.h"

#include "app/Quill.h"

TWhereIsYourSmile::~TWhereIsYourSmile() { DestroyWnd(); }

bool TWhereIsYourSmile::Create(bool /*showAtStart*/) {
  // The records browser's controls and records store fill this window with the notes.
  return CreateWnd(WhereIsYourSmileClassName, "Records browser - Quillory", WS_OVERLAPPEDWINDOW,
                   0, 461, 237, 417, 275);
}

void TWhereIsYourSmile::Dispatch(TMessage &msg) {
  switch (msg.Msg) {
    case WM_CLOSE:
      // Closing hides the browser; it lives as long as the program.
      ShowWindow(Handle(), SW_HIDE);
      msg.Result = 0;
      return;
    case WM_DESTROY:
      if (quill::NotesWindow == this) quill::NotesWindow = nullptr;
      msg.Result = 0;
      return;
    default:
      DefaultHandler(msg);
  }
}
