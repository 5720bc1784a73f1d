// The library's own registration of its class (the program writes the rest of the folder's keys).
#pragma once
#include <windows.h>

HRESULT RegisterFolderServer(HINSTANCE module);
HRESULT UnregisterFolderServer();
