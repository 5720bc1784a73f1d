// Posting commands to the running instance's main window, from the program itself (command lines
// handed over) and from the folder's board views.
#pragma once
#include <windows.h>

// Class of the running instance's main window; a MainWnd handle of another class is not ours.
inline constexpr char QLMainWindowClassName[] = "TNotReallyWindow";

// Posts the message to the window named by MainWnd; false when MainWnd is 0, missing or names a
// window of another class. allowForeground: the instance may take the foreground.
bool PostToRunningInstance(UINT message, bool allowForeground = false);
