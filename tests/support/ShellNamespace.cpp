/*
 * Finds an item by exact, case-sensitive display name in a shell folder: the desktop, or My
 * Computer bound from the desktop through its CSIDL_DRIVES location. The first match is returned
 * with the folder and has-subfolders attributes the folder reports for it. The caller must have
 * initialised COM.
 */
#include "tests/support/ShellNamespace.h"

#include <shlwapi.h>

namespace testsupport {

std::optional<ShellItem> FindInFolder(IShellFolder *folder, const char *wanted) {
  IEnumIDList *items = nullptr;
  if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items) != S_OK || !items)
    return std::nullopt;
  std::optional<ShellItem> found;
  LPITEMIDLIST child = nullptr;
  // Enumeration stops at the first match, and every enumerated ID is freed, matched or not.
  while (!found && items->Next(1, &child, nullptr) == S_OK) {
    STRRET ret{};
    char name[MAX_PATH] = {};
    if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &ret)) &&
        SUCCEEDED(StrRetToBufA(&ret, child, name, sizeof name)) && lstrcmpA(name, wanted) == 0) {
      // The attributes start as the mask asked for; GetAttributesOf keeps those that hold, and a
      // failure leaves 0.
      ShellItem item{name, SFGAO_FOLDER | SFGAO_HASSUBFOLDER};
      LPCITEMIDLIST one = child;
      if (FAILED(folder->GetAttributesOf(1, &one, &item.attributes))) item.attributes = 0;
      found = item;
    }
    CoTaskMemFree(child);
  }
  items->Release();
  return found;
}

std::optional<ShellItem> FindOnDesktop(const char *wanted) {
  IShellFolder *desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return std::nullopt;
  auto found = FindInFolder(desktop, wanted);
  desktop->Release();
  return found;
}

std::optional<ShellItem> FindInMyComputer(const char *wanted) {
  IShellFolder *desktop = nullptr, *drives = nullptr;
  // Each step runs only if the one before succeeded; whatever was obtained is freed below either
  // way.
  LPITEMIDLIST pidl = nullptr;
  std::optional<ShellItem> found;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidl)) &&
      SUCCEEDED(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&drives)))) {
    found = FindInFolder(drives, wanted);
    drives->Release();
  }
  if (pidl) CoTaskMemFree(pidl);
  if (desktop) desktop->Release();
  return found;
}

}  // namespace testsupport
