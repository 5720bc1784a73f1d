// Registration with the shell: file types, verbs and namespace folders. Keys named without a
// root are under HKEY_CLASSES_ROOT; junctions and approvals are under HKEY_LOCAL_MACHINE.
// Every routine returns whether all of its writes (or deletes) succeeded.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

inline constexpr char ShellExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
inline constexpr char ShellApprovedKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// A string value as other programs may have stored it: read whole, also when it was written
// without its terminator, up to its first zero. nullopt when the key or value is missing.
std::optional<std::string> RegReadWholeString(HKEY root, const char *path, const char *name);

// The ProgID that the extension names now; nullopt when none (missing or empty default).
std::optional<std::string> ReadExtensionProgId(const char *extension);
// The command of the verb of the extension's current ProgID; nullopt when the ProgID, the verb
// or its command is missing.
std::optional<std::string> ReadVerbCommand(const char *extension, const char *verb);

// With respectOthers, an extension whose ProgID has a command for the verb is left alone when
// that ProgID is another one, or is this one with exactly this command. wrote (optional) tells
// whether anything was written.
bool RegisterFileType(const char *extension, const char *progId, const char *description,
                      bool respectOthers, const char *iconIndex, const char *iconFile,
                      const char *command, const char *verb, bool *wrote = nullptr);
// Removes the ProgID's tree, and the extension's only while it names that ProgID. Keys already
// absent count as removed.
bool UnregisterFileType(const char *extension, const char *progId);

bool RegisterVerb(const char *key, const char *verb, const char *caption, const char *command);

// "...\Explorer\<junction>\Namespace\<clsid>" under HKEY_LOCAL_MACHINE.
std::string NamespaceJunctionKey(const char *junction, const char *clsid);
bool RegisterNamespaceFolder(const char *clsid, const char *name, const char *junction,
                             const char *infoTip, DWORD attributes, const char *icon,
                             const char *server);
// The junction's tree, then the class tree; the approval stays. Absent keys count as removed.
bool UnregisterNamespaceFolder(const char *clsid, const char *junction);
// Only the folder's own key under the junction: the Namespace key and what else it holds stay.
bool RemoveNamespaceJunction(const char *clsid, const char *junction);

// Runs fn in every registry view a file browser reads the folder from: this process's own, and on
// 64-bit Windows the 64-bit one as well (a 32-bit writer's HKLM\Software and CLSID rows are
// invisible there). fn learns which; the result is whether every run succeeded.
bool InEveryShellView(const std::function<bool(bool view64)> &fn);
