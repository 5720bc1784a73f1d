#include "app/QuillShell.h"

#include "app/Quill.h"
#include "app/props.h"
#include "common/QLCoreDefs.h"

// The file types, command lines and the folder's junction join these with the shell
// integration; the program folder is what the help file and the folder library need now.
void RegisterShellIntegration() {
  SetPropString(QLEngineSubkey, "MainBinDir", quill::MainBinDir.c_str());
}

void ClearShellIntegration() { SetPropBool(QLEngineSubkey, "Installed", false); }

void BrowseClipboardFolder() {}
