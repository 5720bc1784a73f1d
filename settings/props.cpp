/*
 * Keeps each option in a process-wide variable whose start value comes from the defaults
 * namespace. Each value is stored in the registry under QLPropertiesKey of QLRootHKey, or in a
 * named subkey of it. LoadProperties overwrites the variables with the stored values and
 * SaveProperties writes them back. ApplyProperties passes the current values on to the running
 * program, through the registered tray refresh and SetJunctionPoint. JunctionPoint is loaded
 * through ReadJunctionPoint rather than from a Properties value, and SaveProperties never writes
 * it.
 */
#include "settings/props.h"

#include "common/QLCoreDefs.h"
#include "common/QLShellFolder.h"
#include "common/registry.h"

namespace defaults {
// These constants feed both the variables' initial values and ResetPropertiesToDefaults, so
// changing one here changes both.
constexpr int ClipperActivationDelay = 1200;
constexpr bool ListenForCtrl = true;
constexpr bool ListenForShift = true;
constexpr bool SaveClipsStack = true;
constexpr int SaveClipsMaxCount = 10;
constexpr bool LimitClipsSizeOnSave = true;
constexpr int SaveClipsMaxSize = 2;
constexpr bool ShowTrayIcon = true;
constexpr int OnDoubleClick = 4;
constexpr int QuickViewPlacement = 0;
constexpr float QVTimeMultiplier = 1.0f;
constexpr int QuickViewBackground = 1;
constexpr bool ShowHoldShifTrayIconTip = true;
constexpr bool SkipPrivateClips = true;
constexpr char JunctionPoint[] = "Desktop";
}  // namespace defaults

int ClipperActivationDelay = defaults::ClipperActivationDelay;
bool ListenForCtrl = defaults::ListenForCtrl;
bool ListenForShift = defaults::ListenForShift;
bool SaveClipsStack = defaults::SaveClipsStack;
int SaveClipsMaxCount = defaults::SaveClipsMaxCount;
bool LimitClipsSizeOnSave = defaults::LimitClipsSizeOnSave;
int SaveClipsMaxSize = defaults::SaveClipsMaxSize;
bool ShowTrayIcon = defaults::ShowTrayIcon;
int OnDoubleClick = defaults::OnDoubleClick;
int QuickViewPlacement = defaults::QuickViewPlacement;
float QVTimeMultiplier = defaults::QVTimeMultiplier;
int QuickViewBackground = defaults::QuickViewBackground;
bool ShowHoldShifTrayIconTip = defaults::ShowHoldShifTrayIconTip;
bool SkipPrivateClips = defaults::SkipPrivateClips;

std::string JunctionPoint = defaults::JunctionPoint;

namespace {

// Builds QLPropertiesKey, plus a backslash and the subkey when one is given. For example, subkey
// "X" yields QLPropertiesKey + "\X", and nullptr yields the Properties key itself.
std::string KeyPath(const char *subkey) {
  std::string path = QLPropertiesKey;
  if (subkey) {
    path += '\\';
    path += subkey;
  }
  return path;
}

}  // namespace

void SetPropBool(const char *subkey, const char *name, bool value) {
  RegWriteBool(QLRootHKey, KeyPath(subkey).c_str(), name, true, value);
}

void SetPropInt(const char *subkey, const char *name, int value) {
  RegWriteInt(QLRootHKey, KeyPath(subkey).c_str(), name, true, value);
}

void SetPropFloat(const char *subkey, const char *name, float value) {
  // The float is stored as a raw binary value. The assert pins its size to the 4 bytes that
  // GetPropFloat reads back.
  static_assert(sizeof(float) == 4);
  RegWriteBinary(QLRootHKey, KeyPath(subkey).c_str(), name, true, &value, sizeof value);
}

void SetPropString(const char *subkey, const char *name, const char *value) {
  RegWriteString(QLRootHKey, KeyPath(subkey).c_str(), name, true, value);
}

bool GetPropBool(const char *subkey, const char *name, bool def) {
  return RegReadBoolDef(QLRootHKey, KeyPath(subkey).c_str(), name, def);
}

int GetPropInt(const char *subkey, const char *name, int def) {
  return RegReadIntDef(QLRootHKey, KeyPath(subkey).c_str(), name, def);
}

float GetPropFloat(const char *subkey, const char *name, float def) {
  float value = 0;
  // Exactly sizeof(float) bytes are read into value. If the read fails, def is returned instead,
  // so a missing value yields the default.
  return RegReadBuffer(QLRootHKey, KeyPath(subkey).c_str(), name, sizeof value, &value) ? value : def;
}

std::string GetPropString(const char *subkey, const char *name, const char *def) {
  // A null default is passed as "", so a missing value then yields an empty string.
  return RegReadStringDef(QLRootHKey, KeyPath(subkey).c_str(), name, def ? def : "");
}

void LoadProperties(bool apply) {
  JunctionPoint = ReadJunctionPoint();

  // Each read passes the variable's current value as its default. A value missing from the
  // registry therefore leaves the variable unchanged, for example at its default after
  // ResetPropertiesToDefaults.
  ClipperActivationDelay = GetPropInt(nullptr, "ClipperActivationDelay", ClipperActivationDelay);
  ListenForCtrl = GetPropBool(nullptr, "ListenForCtrl", ListenForCtrl);
  ListenForShift = GetPropBool(nullptr, "ListenForShift", ListenForShift);
  SaveClipsStack = GetPropBool(nullptr, "SaveClipsStack", SaveClipsStack);
  SaveClipsMaxCount = GetPropInt(nullptr, "SaveClipsMaxCount", SaveClipsMaxCount);
  LimitClipsSizeOnSave = GetPropBool(nullptr, "LimitClipsSizeOnSave", LimitClipsSizeOnSave);
  SaveClipsMaxSize = GetPropInt(nullptr, "SaveClipsMaxSize", SaveClipsMaxSize);
  ShowTrayIcon = GetPropBool(nullptr, "ShowTrayIcon", ShowTrayIcon);
  OnDoubleClick = GetPropInt(nullptr, "OnDoubleClick", OnDoubleClick);
  QuickViewPlacement = GetPropInt(nullptr, "QuickViewPlacement", QuickViewPlacement);
  QVTimeMultiplier = GetPropFloat(nullptr, "QVTimeMultiplier", QVTimeMultiplier);
  QuickViewBackground = GetPropInt(nullptr, "QuickViewBackground", QuickViewBackground);
  SkipPrivateClips = GetPropBool(nullptr, "SkipPrivateClips", SkipPrivateClips);
  ShowHoldShifTrayIconTip = GetPropBool(nullptr, "ShowHoldShifTrayIconTip", ShowHoldShifTrayIconTip);

  // With apply false, only the variables change; the caller must call ApplyProperties later for
  // the program to follow them.
  if (apply) ApplyProperties();
}

void SaveProperties() {
  SetPropInt(nullptr, "ClipperActivationDelay", ClipperActivationDelay);
  SetPropBool(nullptr, "ListenForCtrl", ListenForCtrl);
  SetPropBool(nullptr, "ListenForShift", ListenForShift);
  SetPropBool(nullptr, "SaveClipsStack", SaveClipsStack);
  SetPropInt(nullptr, "SaveClipsMaxCount", SaveClipsMaxCount);
  SetPropBool(nullptr, "LimitClipsSizeOnSave", LimitClipsSizeOnSave);
  SetPropInt(nullptr, "SaveClipsMaxSize", SaveClipsMaxSize);
  SetPropBool(nullptr, "ShowTrayIcon", ShowTrayIcon);
  SetPropInt(nullptr, "OnDoubleClick", OnDoubleClick);
  SetPropInt(nullptr, "QuickViewPlacement", QuickViewPlacement);
  SetPropFloat(nullptr, "QVTimeMultiplier", QVTimeMultiplier);
  SetPropInt(nullptr, "QuickViewBackground", QuickViewBackground);
  SetPropBool(nullptr, "SkipPrivateClips", SkipPrivateClips);
  // The tip flag is written by its own routine, so that value name is written in one place only.
  SaveShowHoldShiftTip();
}

void SaveShowHoldShiftTip() {
  SetPropBool(nullptr, "ShowHoldShifTrayIconTip", ShowHoldShifTrayIconTip);
}

namespace {
// Stays null until SetTrayRefresh is called; until then ApplyProperties skips the tray.
void (*g_trayRefresh)() = nullptr;
}

void SetTrayRefresh(void (*refresh)()) { g_trayRefresh = refresh; }

void ApplyProperties() {
  if (g_trayRefresh) g_trayRefresh();
  SetJunctionPoint(JunctionPoint);
}

// Only the variables change here: nothing is written to the registry and nothing is applied until
// the caller runs SaveProperties or ApplyProperties.
void ResetPropertiesToDefaults() {
  ClipperActivationDelay = defaults::ClipperActivationDelay;
  ListenForCtrl = defaults::ListenForCtrl;
  ListenForShift = defaults::ListenForShift;
  SaveClipsStack = defaults::SaveClipsStack;
  SaveClipsMaxCount = defaults::SaveClipsMaxCount;
  LimitClipsSizeOnSave = defaults::LimitClipsSizeOnSave;
  SaveClipsMaxSize = defaults::SaveClipsMaxSize;
  ShowTrayIcon = defaults::ShowTrayIcon;
  OnDoubleClick = defaults::OnDoubleClick;
  QuickViewPlacement = defaults::QuickViewPlacement;
  QVTimeMultiplier = defaults::QVTimeMultiplier;
  QuickViewBackground = defaults::QuickViewBackground;
  ShowHoldShifTrayIconTip = defaults::ShowHoldShifTrayIconTip;
  SkipPrivateClips = defaults::SkipPrivateClips;
  JunctionPoint = defaults::JunctionPoint;
}
