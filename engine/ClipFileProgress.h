// Where the stack routines' progress goes: the pop-up window, at the keyboard selection's place.
#pragma once

// Shows `body` ("[Info]Progress: N%") under `title`, without image or footer and with no hide
// timer, at the point and with the flags of the keyboard selection's pop-up.
void ShowStackProgressPopup(const char *title, const char *body);
void HideStackProgressPopup();
// The keyboard selection's pop-up flags for QuickViewPlacement: corner (or 0) + 64.
int SelectionPopupFlags(int quickViewPlacement);
