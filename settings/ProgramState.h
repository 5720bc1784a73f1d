// What the command line and the first start decided for this run; read by every layer above.
#pragma once
#include <string>

namespace quill {

// Folder of the program file, without a trailing backslash.
extern std::string MainBinDir;
extern bool FirstUse;
extern bool DebugMode;
extern bool OpenOptionsAtStart;
extern bool ShowNotesAtStart;
// Set when the program begins to end; menu commands then run nothing.
extern bool Unloading;

}  // namespace quill
