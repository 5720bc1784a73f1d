// The program's registration with the shell: its two file types, the command lines for other
// programs, and the clips folder with its junction on the Desktop or in My Computer.
#pragma once
#include <string>

#include "common/QLShellFolder.h"

inline constexpr char ClipsLibExtension[] = ".QuillClipsLib";
inline constexpr char ClipsLibProgId[] = "QuillClipsLibFile";
inline constexpr char ClipExtension[] = ".qlsi";
inline constexpr char ClipProgId[] = "QuillClipboardStackItem";
// SFGAO_FOLDER | SFGAO_HASSUBFOLDER
inline constexpr unsigned long FolderAttributes = 0xA0000000;

// Writes every registration for the running program, or for the program file at programPath;
// false when a write failed, or when the path is empty or cut (then nothing is written).
bool RegisterShellIntegration();
bool RegisterShellIntegrationFor(const std::string &programPath);
// Removes the file types (an extension only while it names our ProgID), the folder's class and
// its junction under both places; writes Installed = 0. False when a delete or write failed.
bool ClearShellIntegration();
