/*
 * Keeps the folder's shell junction in one of two places. Each change removes the other place,
 * writes the chosen one, stores the choice under the Engine key and then notifies the Desktop and
 * My Computer. The stored choice also decides the path the file browser opens.
 */
#include "common/QLShellFolder.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "common/QLCoreDefs.h"
#include "common/registry.h"
#include "common/registry_shell.h"

std::string JunctionOrDefault(const std::string &stored) {
  return stored == JunctionMyComputer ? JunctionMyComputer : JunctionDesktop;
}

std::string ReadJunctionPoint() {
  return JunctionOrDefault(RegReadStringDef(QLRootHKey, QLEngineKey, "JunctionPoint", JunctionDesktop));
}

void SetJunctionPoint(const std::string &junction) {
  // Any other text returns before touching the registry.
  if (junction != JunctionDesktop && junction != JunctionMyComputer) return;
  InEveryShellView([&](bool) {
    // Both places are named by our class id, so whatever is there in the other place is ours.
    RemoveNamespaceJunction(QLFolderClsid, junction == JunctionDesktop ? JunctionMyComputer : JunctionDesktop);
    // Writes FolderName as the default value of the junction key. The write's result is what the
    // lambda returns.
    return RegWriteString(HKEY_LOCAL_MACHINE, NamespaceJunctionKey(junction.c_str(), QLFolderClsid).c_str(),
                          nullptr, true, FolderName);
  });
  RegWriteString(QLRootHKey, QLEngineKey, "JunctionPoint", true, junction.c_str());
  // Runs after the store, so browsers refresh against the new setting.
  NotifyJunctionPlaces();
}

void NotifyJunctionPlaces() {
  // Wine delivers these to the calling process only; Windows to every open file browser.
  for (int place : {CSIDL_DESKTOP, CSIDL_DRIVES}) {
    LPITEMIDLIST pidl = nullptr;
    // The item list is freed with CoTaskMemFree only when it was returned.
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, place, &pidl)) && pidl) {
      SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST, pidl, nullptr);
      CoTaskMemFree(pidl);
    }
  }
}

void BrowseClipboardFolder() {
  std::string parameters = "/e,";
  // With Desktop the parameters are "/e,::{folder}"; with My Computer they are "/e,::{My
  // Computer}\::{folder}".
  if (ReadJunctionPoint() == JunctionMyComputer) parameters += std::string("::") + MyComputerClsid + "\\";
  parameters += std::string("::") + QLFolderClsid;
  ShellExecuteA(nullptr, "open", "explorer", parameters.c_str(), nullptr, SW_SHOW);
}
