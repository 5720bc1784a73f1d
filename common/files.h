// File routines: thin wrappers that report success as a boolean and never raise.
#pragma once
#include <windows.h>

bool FileExists(const char *name);
bool DirectoryExists(const char *name);
// Opens for read and write (creating a missing file; truncating when asked) and closes at once.
bool CanOpenFile(const char *name, bool truncate);
// Read-only: GENERIC_READ, OPEN_EXISTING. Otherwise read/write, OPEN_ALWAYS. Shares reading.
HANDLE OpenFile(const char *name, bool readOnly);
// Cuts the text at its last backslash, in place; nullptr when there is none.
char *CutAtLastBackslash(char *text);
// One WriteFile/ReadFile call; the transferred count is not compared.
bool WriteBlock(HANDLE file, const void *buffer, DWORD count);
bool ReadBlock(HANDLE file, void *buffer, DWORD count);
