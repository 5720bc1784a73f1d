// The clipboard viewer chain: passing a chain message on to the next viewer.
#pragma once
#include <windows.h>

// The next viewer may live in a hung program; the chain must not hang us. Nothing is sent when
// there is no next viewer.
void ForwardToNextViewer(HWND next, UINT msg, WPARAM wParam, LPARAM lParam);
