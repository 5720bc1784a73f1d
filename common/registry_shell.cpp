/*
 * Registers and removes shell file types, verbs and namespace folders in the registry view the
 * thread has chosen, through RegViewAccess. Readers use RegReadWholeString, which copes with
 * values other programs wrote. Writers go through RegWriteString and RegWriteInt, creating keys as
 * needed, and fold each write's result in with &=, so one failure does not skip the remaining
 * writes. Removals count an already absent key as success. InEveryShellView repeats a caller's
 * work in the 64-bit view when a 32-bit build runs on 64-bit Windows.
 */
#include "common/registry_shell.h"

#include <vector>

#include "common/registry.h"

namespace {

const HKEY CR = HKEY_CLASSES_ROOT;
const HKEY LM = HKEY_LOCAL_MACHINE;

bool KeyPresent(HKEY root, const char *path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | RegViewAccess(), &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Deleting what is not there is no failure.
bool DeleteTreeIfPresent(HKEY root, const char *path) {
  // A failed delete still counts as success when the key is absent afterwards.
  return RegDeleteKeyTree(root, path) || !KeyPresent(root, path);
}

std::string VerbCommandKey(const std::string &progId, const char *verb) {
  return progId + "\\shell\\" + verb + "\\command";
}

}  // namespace

std::optional<std::string> RegReadWholeString(HKEY root, const char *path, const char *name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | RegViewAccess(), &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::string> result;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size);
  // Another program may change the value between the two calls: ask again for the new size.
  for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
    // E.g. a 5-byte value "hello" stored with no zero gets a sixth, zero byte here, so the string
    // stops there.
    std::vector<char> text(size + 1, '\0');  // room for a terminator the writer left out
    DWORD got = size;
    rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(text.data()), &got);
    // The value grew after the size query: got now holds its new size and the loop retries, with
    // at most four reads in all.
    if (rc == ERROR_MORE_DATA) {
      size = got;
      rc = ERROR_SUCCESS;
      continue;
    }
    // Built from the text up to its first zero, so a value with embedded zeros yields only its
    // first part.
    if (rc == ERROR_SUCCESS) result = std::string(text.data());
    break;
  }
  RegCloseKey(key);
  return result;
}

std::optional<std::string> ReadExtensionProgId(const char *extension) {
  auto progId = RegReadWholeString(CR, extension, nullptr);
  // An empty default names no ProgID; reading on would land on HKCR's own "shell" key.
  if (!progId || progId->empty()) return std::nullopt;
  return progId;
}

std::optional<std::string> ReadVerbCommand(const char *extension, const char *verb) {
  const auto progId = ReadExtensionProgId(extension);
  if (!progId) return std::nullopt;
  auto command = RegReadWholeString(CR, VerbCommandKey(*progId, verb).c_str(), nullptr);
  if (!command || command->empty()) return std::nullopt;
  return command;
}

bool RegisterFileType(const char *extension, const char *progId, const char *description,
                      bool respectOthers, const char *iconIndex, const char *iconFile,
                      const char *command, const char *verb, bool *wrote) {
  if (wrote) *wrote = false;
  if (respectOthers) {
    const auto current = ReadExtensionProgId(extension);
    const auto currentCommand = ReadVerbCommand(extension, verb);
    // Returns true without writing and leaves wrote false. When this ProgID is named but with a
    // different command, the code falls through and rewrites the registration.
    if (current && currentCommand && (*current != progId || *currentCommand == command))
      return true;
  }
  if (wrote) *wrote = true;
  const std::string progKey = progId;
  bool ok = RegWriteString(CR, extension, nullptr, true, progId);
  ok &= RegWriteString(CR, VerbCommandKey(progKey, verb).c_str(), nullptr, true, command);
  if (description) ok &= RegWriteString(CR, progId, nullptr, true, description);
  if (iconFile) {
    // A quoted path, then an optional index: iconFile C:\q.exe with index 2 gives "C:\q.exe",2.
    std::string icon = std::string("\"") + iconFile + "\"";
    if (iconIndex) icon += std::string(",") + iconIndex;
    ok &= RegWriteString(CR, (progKey + "\\DefaultIcon").c_str(), nullptr, true, icon.c_str());
  }
  return ok;
}

bool UnregisterFileType(const char *extension, const char *progId) {
  bool ok = true;
  const auto current = RegReadWholeString(CR, extension, nullptr);
  // Compared with the stored default as read, so an extension that names another ProgID keeps its
  // key.
  if (current && *current == progId) ok &= DeleteTreeIfPresent(CR, extension);
  ok &= DeleteTreeIfPresent(CR, progId);
  return ok;
}

bool RegisterVerb(const char *key, const char *verb, const char *caption, const char *command) {
  const std::string verbKey = std::string(key) + "\\shell\\" + verb;
  bool ok = true;
  if (caption) ok &= RegWriteString(CR, verbKey.c_str(), nullptr, true, caption);
  ok &= RegWriteString(CR, (verbKey + "\\command").c_str(), nullptr, true, command);
  return ok;
}

std::string NamespaceJunctionKey(const char *junction, const char *clsid) {
  return std::string(ShellExplorerKey) + "\\" + junction + "\\Namespace\\" + clsid;
}

bool RegisterNamespaceFolder(const char *clsid, const char *name, const char *junction,
                             const char *infoTip, DWORD attributes, const char *icon,
                             const char *server) {
  const std::string classKey = std::string("CLSID\\") + clsid;
  bool ok = RegWriteString(CR, classKey.c_str(), nullptr, true, name);
  if (infoTip) ok &= RegWriteString(CR, classKey.c_str(), "InfoTip", true, infoTip);
  if (server) {
    const std::string serverKey = classKey + "\\InProcServer32";
    ok &= RegWriteString(CR, serverKey.c_str(), nullptr, true, server);
    // Apartment threading is written for every in-process server registered here.
    ok &= RegWriteString(CR, serverKey.c_str(), "ThreadingModel", true, "Apartment");
  }
  if (icon) ok &= RegWriteString(CR, (classKey + "\\DefaultIcon").c_str(), nullptr, true, icon);
  // Written through RegWriteInt, so the attributes are stored as 4 REG_NONE bytes.
  ok &= RegWriteInt(CR, (classKey + "\\ShellFolder").c_str(), "Attributes", true,
                    static_cast<int>(attributes));
  ok &= RegWriteString(LM, NamespaceJunctionKey(junction, clsid).c_str(), nullptr, true, name);
  // The approval is a value named by the CLSID under the shared Approved key, so the key deletes
  // in UnregisterNamespaceFolder leave it in place.
  ok &= RegWriteString(LM, ShellApprovedKey, clsid, true, name);
  return ok;
}

bool RemoveNamespaceJunction(const char *clsid, const char *junction) {
  return DeleteTreeIfPresent(LM, NamespaceJunctionKey(junction, clsid).c_str());
}

bool UnregisterNamespaceFolder(const char *clsid, const char *junction) {
  bool ok = RemoveNamespaceJunction(clsid, junction);
  ok &= DeleteTreeIfPresent(CR, (std::string("CLSID\\") + clsid).c_str());
  return ok;
}

bool InEveryShellView(const std::function<bool(bool view64)> &fn) {
  // This process's own view always runs first. The 64-bit rerun happens only in a 32-bit build on
  // 64-bit Windows, inside a TRegistryView scope that restores the thread's view when it ends.
  bool ok = fn(false);
#ifndef _WIN64
  if (WindowsHas64BitView()) {
    TRegistryView view(KEY_WOW64_64KEY);
    ok &= fn(true);
  }
#endif
  return ok;
}
