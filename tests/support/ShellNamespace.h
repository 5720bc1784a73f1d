// What Wine's shell lists in its namespace, asked from the test process (COM initialised by the caller).
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

namespace testsupport {

struct ShellItem {
  std::string name;
  SFGAOF attributes = 0;
};

// The item of that display name in the folder, with its attributes.
std::optional<ShellItem> FindInFolder(IShellFolder *folder, const char *wanted);
std::optional<ShellItem> FindOnDesktop(const char *wanted = "Clipboard Vorn");
std::optional<ShellItem> FindInMyComputer(const char *wanted = "Clipboard Vorn");

}  // namespace testsupport
