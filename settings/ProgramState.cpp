/*
 * Defines the run-wide flags declared in the header with their start values.
 */
#include "settings/ProgramState.h"

namespace quill {

std::string MainBinDir;
bool FirstUse = true;
bool DebugMode = false;
bool OpenOptionsAtStart = false;
bool ShowNotesAtStart = false;
bool Unloading = false;

}  // namespace quill
