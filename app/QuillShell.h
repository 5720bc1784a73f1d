// The program's registration with the shell (file types, command lines, the clips folder).
#pragma once

void RegisterShellIntegration();
void ClearShellIntegration();
void BrowseClipboardFolder();
