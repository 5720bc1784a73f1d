// Unit Quill: the program body's routines around the hidden main window — single instance,
// hand-over of command lines to the running instance, auto-start and unloading.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "common/QLInstance.h"
#include "settings/ProgramState.h"

class TNotReallyWindow;

namespace quill {

extern HANDLE RunningMutex;
// Exit code of a process that only handed a command over (ProcessCommandLine returned false).
extern int HandOverExitCode;

extern TNotReallyWindow *MainWindow;

// How long "-UNLOAD" waits for a running instance to end before giving up.
inline constexpr DWORD UnloadGiveUpMs = 60000;
// The pause after the instance has gone, before "-UNLOAD" returns.
inline constexpr DWORD UnloadSettleMs = 5000;

std::string ProgramPath();
bool InstanceIsRunning();
// Decides from the arguments (without the program name) whether this process becomes the
// running instance; acts on the first switch found.
bool ProcessCommandLine(const std::vector<std::string> &args);
// Creates the running mutex; false when another instance created it first.
bool AppInit();
void RegisterRunningInstance(HWND mainWindow);
void UnregisterRunningInstance();
void SetAutoStart(bool on);
void UnloadApp();
// Ends the message loop; the windows are then destroyed in reverse order of creation.
void TerminateApplication();
// Destroys the clips window, the notes browser and the main window, in that order.
void DestroyApplicationWindows();

}  // namespace quill
