/*
 * Puts the stack routines' progress in the pop-up: SelectionPopupFlags maps QuickViewPlacement to
 * a corner value plus 64, and ShowStackProgressPopup uses those flags at three quarters of the
 * screen width.
 */
#include "engine/ClipFileProgress.h"

#include <windows.h>

#include "pictures/intheair.h"
#include "settings/props.h"

int SelectionPopupFlags(int quickViewPlacement) {
  int corner = 0;
  switch (quickViewPlacement) {
    case 1: corner = 2; break;   // top-left
    case 2: corner = 8; break;   // top-right
    case 3: corner = 4; break;   // bottom-left
    case 4: corner = 16; break;  // bottom-right
    // Any other placement, 0 included, leaves corner at 0, so the flags are 64 alone.
    default: break;
  }
  return corner + 64;  // stays while the mouse moves
}

void ShowStackProgressPopup(const char *title, const char *body) {
  const int x = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
  ShowPopup(x, 3, nullptr, body, title, nullptr, 0, SelectionPopupFlags(QuickViewPlacement));
}

void HideStackProgressPopup() { HidePopup(); }
