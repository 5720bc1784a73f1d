#include "folder/QFRegister.h"

#include <cstring>
#include <string>

#include "common/QLCoreDefs.h"

namespace {

const std::string ClassKey = std::string("CLSID\\") + QLFolderClsid;
const std::string ServerKey = ClassKey + "\\InprocServer32";
constexpr REGSAM WriteAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

bool SetString(HKEY key, const char *name, const std::string &value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

// The file name as loaded; its short form when it has a blank and short names exist.
bool ServerPath(HINSTANCE module, std::string &out) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;  // cut: it would name another file
  out.assign(path, n);
  if (out.find(' ') == std::string::npos) return true;
  char shortPath[MAX_PATH];
  const DWORD s = GetShortPathNameA(path, shortPath, sizeof shortPath);
  if (s > 0 && s < sizeof shortPath) out.assign(shortPath, s);
  return true;
}

}  // namespace

HRESULT RegisterFolderServer(HINSTANCE module) {
  std::string path;
  if (!ServerPath(module, path)) return E_FAIL;
  HKEY classKey = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ClassKey.c_str(), 0, nullptr, 0, WriteAccess, nullptr,
                      &classKey, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  // The program's registration names the folder here: keep its name.
  bool ok = true;
  if (RegQueryValueExA(classKey, nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND)
    ok = SetString(classKey, nullptr, "");
  HKEY serverKey = nullptr;
  if (ok && RegCreateKeyExA(classKey, "InprocServer32", 0, nullptr, 0, WriteAccess, nullptr,
                            &serverKey, nullptr) == ERROR_SUCCESS) {
    ok = SetString(serverKey, nullptr, path) && SetString(serverKey, "ThreadingModel", "Apartment");
    RegCloseKey(serverKey);
  } else {
    ok = false;
  }
  RegCloseKey(classKey);
  return ok ? S_OK : E_FAIL;
}

HRESULT UnregisterFolderServer() {
  // Single-key deletes: a class key that still holds the program's subkeys stays.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ServerKey.c_str());
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ClassKey.c_str());
  return S_OK;
}
