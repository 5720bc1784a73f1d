#include "engine/ClipFileProgress.h"

#include <windows.h>

#include "app/props.h"

int SelectionPopupFlags(int quickViewPlacement) {
  int corner = 0;
  switch (quickViewPlacement) {
    case 1: corner = 2; break;   // top-left
    case 2: corner = 8; break;   // top-right
    case 3: corner = 4; break;   // bottom-left
    case 4: corner = 16; break;  // bottom-right
    default: break;
  }
  return corner + 64;  // stays while the mouse moves
}

// The pop-up window is not part of the program yet: progress is not shown until it is.
void ShowStackProgressPopup(const char *, const char *) {}
void HideStackProgressPopup() {}
