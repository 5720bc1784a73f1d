/*
 * ResetProgramRegistry deletes the program's machine key and its shell registrations (file types,
 * the folder's class, namespace entries, approval and autorun values), so every test starts from a
 * first start. Missing keys and values are ignored. ReadRawValue, KeyValues and KeyExists read
 * values as raw type and bytes for checks.
 */
#include "tests/support/RegistryRoot.h"

#include <shlwapi.h>

#include "common/QLCoreDefs.h"

namespace testsupport {

void ResetProgramRegistry() {
  // SHDeleteKeyA removes the whole subtree. A missing key only returns an error, which is ignored.
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, ProgramRoot);
  // Every start registers the program with the shell as well.
  const std::string classKey = std::string("CLSID\\") + QLFolderClsid;
  for (const char *key : {".QuillClipsLib", "QuillClipsLibFile", ".qlsi", "QuillClipboardStackItem",
                          classKey.c_str()})
    SHDeleteKeyA(HKEY_CLASSES_ROOT, key);
  for (const char *place : {"Desktop", "MyComputer"})
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\") +
                                      place + "\\Namespace\\" + QLFolderClsid).c_str());
  HKEY approved;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved", 0,
                    KEY_SET_VALUE, &approved) == ERROR_SUCCESS) {
    RegDeleteValueA(approved, QLFolderClsid);
    RegCloseKey(approved);
  }
  HKEY run;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                    KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
    RegDeleteValueA(run, "Quillory");
    RegCloseKey(run);
  }
}

std::optional<RawValue> ReadRawValue(HKEY root, const std::string &path, const char *name) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  RawValue value;
  DWORD size = 0;
  std::optional<RawValue> result;
  // The first query asks only for type and size, so the buffer can be sized.
  if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.resize(size);
    if (RegQueryValueExA(key, name, nullptr, &value.type,
                         reinterpret_cast<BYTE *>(value.bytes.data()), &size) == ERROR_SUCCESS) {
      // Trimmed to the size the second query reports, since the value may have changed between the
      // two calls.
      value.bytes.resize(size);
      result = value;
    }
  }
  RegCloseKey(key);
  return result;
}

std::map<std::string, RawValue> KeyValues(HKEY root, const std::string &path) {
  std::map<std::string, RawValue> values;
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return values;
  DWORD longestName = 0, longestData = 0;
  // The longest lengths reported exclude a terminator, hence the + 1 below.
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                   &longestData, nullptr, nullptr);
  std::string name(longestName + 1, '\0');
  std::string data(longestData + 1, '\0');
  // Ends at the first failure, whether ERROR_NO_MORE_ITEMS or a value that has grown past the
  // buffers since the query.
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, reinterpret_cast<BYTE *>(data.data()),
                      &dataSize) != ERROR_SUCCESS)
      break;
    // On return nameSize excludes the terminator, so the name is cut exactly; a duplicate name
    // would overwrite.
    values[name.substr(0, nameSize)] = RawValue{type, data.substr(0, dataSize)};
  }
  RegCloseKey(key);
  return values;
}

bool KeyExists(HKEY root, const std::string &path) {
  HKEY key;
  // Only KEY_QUERY_VALUE is asked for, so a key that exists but denies that access counts as
  // absent.
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace testsupport
