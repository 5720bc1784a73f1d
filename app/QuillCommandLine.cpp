// The command line: hand a command to the running instance, or prepare this process's start.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>

#include "app/Quill.h"
#include "app/QuillShell.h"
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/registry.h"
#include "QLVersion.h"
#include "engine/ClipperEngine.h"
#include "notes/RecordsFile.h"

namespace quill {

namespace {

constexpr char HomePageAddress[] = QL_HOMEPAGE;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The rest of the arguments as one file name: an unquoted path with blanks comes back whole.
std::string JoinFrom(const std::vector<std::string> &args, size_t first) {
  std::string joined;
  for (size_t i = first; i < args.size(); ++i) {
    if (i > first) joined += ' ';
    joined += args[i];
  }
  return joined;
}

// A name typed with a folder means a file seen from the folder it was typed in, not from the
// running instance's current folder (the program's). A bare name keeps its meaning unless
// bareToo: the notes window puts bare names in its folder, a clip file has no folder of its own.
std::string ExpandForHandOver(const std::string &name, bool bareToo) {
  if (name.empty()) return name;
  if (!bareToo && name.find_first_of("\\/:") == std::string::npos) return name;
  return FullPath(name);
}

// Posts 1024 and waits for the instance to end; false when it does not end in time or could not
// be asked at all.
bool UnloadRunningInstance() {
  bool ended = false;
  if (PostToRunningInstance(WM_QL_UNLOADAPP)) {
    const DWORD start = GetTickCount();
    while (InstanceIsRunning() && GetTickCount() - start < UnloadGiveUpMs) Sleep(50);
    ended = !InstanceIsRunning();
    if (!ended) return false;  // a hung instance: give up, and say so
  }
  const DWORD settle = GetTickCount();
  while (GetTickCount() - settle < UnloadSettleMs) Sleep(50);
  return ended;
}

}  // namespace

bool ProcessCommandLine(const std::vector<std::string> &args) {
  FirstUse = GetPropBool(QLEngineSubkey, "FirstUse", true);
  const std::string path = ProgramPath();
  MainBinDir = path.substr(0, path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\'));
  HandOverExitCode = 0;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string sw = Upper(args[i]);
    if (sw == "-DEBUG") {
      DebugMode = GetPropBool(QLEngineSubkey, "AllowDebug", false);
      if (DebugMode)
        MessageBoxA(nullptr, "Debugging...", QLMessageCaption,
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
      continue;
    }
    if (sw == "-INITREG") {
      // Silent, but an installer learns from the exit code whether everything was written.
      bool ok = RegWriteBool(QLRootHKey, QLEngineKey, "Installed", true, true);
      ok &= RegWriteBool(QLRootHKey, QLEngineKey, "FirstUse", true, true);
      ok &= RegisterShellIntegration();
      RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      HandOverExitCode = ok ? 0 : 1;
      return false;
    }
    if (sw == "-CLEARREG") {
      HandOverExitCode = ClearShellIntegration() ? 0 : 1;
      return false;
    }
    if (sw == "-BROWSE") {
      BrowseClipboardFolder();
      return false;
    }
    if (sw == "-HOMEPAGE") {
      ShellExecuteA(nullptr, "open", HomePageAddress, nullptr, nullptr, SW_SHOWNORMAL);
      return false;
    }
    if (sw == "-PAUSE") {
      if (!InstanceIsRunning()) return true;
      PostToRunningInstance(WM_QL_ONOFFPAUSE);
      return false;
    }
    if (sw == "-CONFIG") {
      if (!InstanceIsRunning()) {
        OpenOptionsAtStart = true;
        return true;
      }
      PostToRunningInstance(WM_QL_OPENOPTIONSDIALOG, true);
      return false;
    }
    if (sw == "-OPEN") {
      const std::string name = ExpandForHandOver(JoinFrom(args, i + 1), false);
      if (!InstanceIsRunning()) {
        if (!name.empty()) SetPropString(QLNotesSubkey, "NotesFilePath", name.c_str());
        ShowNotesAtStart = true;
        return true;
      }
      SetPropString(QLEngineSubkey, "CLCommandData", name.c_str());
      PostToRunningInstance(WM_QL_OPENNOTESFILEFROMCMDLINE, true);
      return false;
    }
    if (sw == "-LOADCLIP") {
      const std::string name = ExpandForHandOver(JoinFrom(args, i + 1), true);
      if (!InstanceIsRunning()) {
        clipper::CommandLineClipFile = name;
        return true;
      }
      SetPropString(QLEngineSubkey, "CLCommandData", name.c_str());
      PostToRunningInstance(WM_QL_LOADCLIPFILEFROMCMDLINE);
      return false;
    }
    if (sw == "-UNLOAD") {
      if (InstanceIsRunning() && !UnloadRunningInstance()) HandOverExitCode = 1;
      return false;
    }
  }
  return !InstanceIsRunning();
}

}  // namespace quill
