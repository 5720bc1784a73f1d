/*
 * Writes and removes the program's shell registration in the registry. RegisterShellIntegration
 * takes the running module's path and hands it to RegisterShellIntegrationFor. That function
 * derives the program folder and a quoted program path, and builds every command line, icon path
 * and folder server path from those two. Both the register and clear paths fold each step's result
 * into one flag with &=, so every step is still tried after an earlier one fails. The shell is
 * told of changed associations only after all writes.
 */
#include "app/QuillShell.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "app/Quill.h"
#include "common/QLCoreDefs.h"
#include "common/registry.h"
#include "common/registry_shell.h"

namespace {

constexpr char FolderInfoTip[] =
    "Allows manage (preview, select, save, restore etc.) many copied to clipboard items and "
    "control clips processing at runtime";
constexpr char OptionsVerbCaption[] = "Quillory Vorn options";

std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

// Wine delivers these to the calling process only; Windows to every open file browser.
void NotifyAssociationsChanged() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

// The junction place that is not the current one: Desktop gives My Computer, and My Computer or
// any other value gives Desktop.
const char *OtherPlace(const std::string &junction) {
  return junction == JunctionDesktop ? JunctionMyComputer : JunctionDesktop;
}

}  // namespace

bool RegisterShellIntegration() { return RegisterShellIntegrationFor(quill::ProgramPath()); }

bool RegisterShellIntegrationFor(const std::string &programPath) {
  // Example: C:\Apps\Quill.exe gives the folder C:\Apps and the Pause command "C:\Apps\Quill.exe"
  // -PAUSE. A path without a backslash returns false before any write.
  const size_t cut = programPath.find_last_of('\\');
  if (programPath.empty() || cut == std::string::npos) return false;
  const std::string folder = programPath.substr(0, cut);
  const std::string program = Quoted(programPath);

  bool ok = RegWriteString(QLRootHKey, QLEngineKey, "MainBinDir", true, folder.c_str());
  ok &= RegWriteString(QLRootHKey, QLCLCommandsKey, "Pause", true, (program + " -PAUSE").c_str());
  ok &= RegWriteString(QLRootHKey, QLCLCommandsKey, "Options", true, (program + " -CONFIG").c_str());
  ok &= RegWriteString(QLRootHKey, QLCLCommandsKey, "Unload", true, (program + " -UNLOAD").c_str());

  // Filled in by RegisterFileType; the association notice below is sent only when either comes
  // back true.
  bool wroteRecords = false, wroteClip = false;
  ok &= RegisterFileType(ClipsLibExtension, ClipsLibProgId, "Quillory Custom Records", true, "0",
                         (folder + "\\ClipsLib.ico").c_str(), (program + " -OPEN %1").c_str(),
                         "open", &wroteRecords);
  ok &= RegisterFileType(ClipExtension, ClipProgId, "Clipboard saved item", true, "0",
                         (folder + "\\TheClip.ico").c_str(), (program + " -LOADCLIP %1").c_str(),
                         "open", &wroteClip);

  const std::string classKey = std::string("CLSID\\") + QLFolderClsid;
  const std::string junction = ReadJunctionPoint();
  // The 64-bit file browser loads the 64-bit build of the folder from the x64 subfolder.
  ok &= InEveryShellView([&](bool view64) {
    const std::string server = folder + (view64 ? "\\x64\\QuillFolder.dll" : "\\QuillFolder.dll");
    bool done = RegisterNamespaceFolder(QLFolderClsid, FolderName, junction.c_str(), FolderInfoTip,
                                        FolderAttributes, programPath.c_str(), server.c_str());
    done &= RegisterVerb(classKey.c_str(), "options", OptionsVerbCaption, (program + " -CONFIG").c_str());
    return done;
  });
  // Last: the shell may look at everything as soon as it hears of the change.
  if (wroteRecords || wroteClip) NotifyAssociationsChanged();
  return ok;
}

bool ClearShellIntegration() {
  const std::string junction = ReadJunctionPoint();
  // The lambda's view flag is ignored: the same class id and junction places are removed in each
  // view.
  bool ok = InEveryShellView([&](bool) {
    // Both places are named by our class id: a junction left in the other place is ours too.
    bool done = RemoveNamespaceJunction(QLFolderClsid, OtherPlace(junction));
    done &= UnregisterNamespaceFolder(QLFolderClsid, junction.c_str());
    return done;
  });
  ok &= UnregisterFileType(ClipsLibExtension, ClipsLibProgId);
  ok &= UnregisterFileType(ClipExtension, ClipProgId);
  ok &= RegWriteBool(QLRootHKey, QLEngineKey, "Installed", true, false);
  NotifyAssociationsChanged();
  NotifyJunctionPlaces();
  return ok;
}
