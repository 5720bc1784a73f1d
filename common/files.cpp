/*
 * Thin Win32 wrappers for existence checks, opening files, trimming paths and single-call reads
 * and writes.
 */
#include "common/files.h"

#include <cstring>

namespace {

// FindFirstFileA also matches wildcards, so a pattern counts as existing when any entry matches;
// the search handle is closed at once and only the entry's data is kept.
bool FindEntry(const char *name, WIN32_FIND_DATAA &data) {
  if (!name) return false;
  HANDLE find = FindFirstFileA(name, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

}  // namespace

bool FileExists(const char *name) {
  WIN32_FIND_DATAA data;
  return FindEntry(name, data);
}

bool DirectoryExists(const char *name) {
  WIN32_FIND_DATAA data;
  return FindEntry(name, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CanOpenFile(const char *name, bool truncate) {
  // OPEN_ALWAYS creates a missing file, so a successful check may leave an empty file behind.
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

HANDLE OpenFile(const char *name, bool readOnly) {
  if (readOnly)
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// E.g. "C:\dir\file.txt" becomes "C:\dir"; the returned pointer is the caller's own text.
char *CutAtLastBackslash(char *text) {
  if (!text) return nullptr;
  char *last = strrchr(text, '\\');
  if (!last) return nullptr;
  *last = '\0';
  return text;
}

bool WriteBlock(HANDLE file, const void *buffer, DWORD count) {
  DWORD done = 0;
  return WriteFile(file, buffer, count, &done, nullptr) != FALSE;
}

bool ReadBlock(HANDLE file, void *buffer, DWORD count) {
  DWORD done = 0;
  return ReadFile(file, buffer, count, &done, nullptr) != FALSE;
}
