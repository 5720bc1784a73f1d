/*
 * Shows help through HTML Help from the file in the stored MainBinDir, with the desktop as owner.
 * Opening is skipped when the file is missing, and only opening sets the flag that lets closing
 * reach HTML Help.
 */
#include "common/QLHelp.h"

#include <windows.h>
#include <htmlhelp.h>

#include "common/QLCoreDefs.h"
#include "common/files.h"
#include "common/registry.h"

namespace {

bool helpOpened = false;

void OpenHelp(const std::string &target, const char *window, UINT command) {
  if (!FileExists(HelpFileName().c_str())) return;
  // The help window name follows '>': "full" when none or an empty one is given.
  const std::string text = target + ">" + (window && *window ? window : "full");
  helpOpened = true;
  HtmlHelpA(GetDesktopWindow(), text.c_str(), command, 0);
}

}  // namespace

std::string HelpFileName() {
  return RegReadStringDef(QLRootHKey, QLEngineKey, "MainBinDir", "") + "\\" + QLHelpFileName;
}

void ShowHelp() { OpenHelp(HelpFileName(), "full", HH_DISPLAY_TOC); }

void ShowHelpTopic(const char *topic, const char *window) {
  OpenHelp(HelpFileName() + "::" + (topic ? topic : ""), window, HH_DISPLAY_TOPIC);
}

void CloseAllHelp() {
  // Closing loads HTML Help; nothing to close when it never opened.
  if (helpOpened) HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  helpOpened = false;
}
