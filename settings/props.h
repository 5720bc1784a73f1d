// Settings: the option variables with their defaults, and the routines that keep them in the
// registry under "...\Quillory\Properties".
#pragma once
#include <string>

// Option variables, process-wide. Their initial values are the defaults.
extern int ClipperActivationDelay;
extern bool ListenForCtrl;
extern bool ListenForShift;
extern bool SaveClipsStack;
extern int SaveClipsMaxCount;
extern bool LimitClipsSizeOnSave;
extern int SaveClipsMaxSize;
extern bool ShowTrayIcon;
extern int OnDoubleClick;
extern int QuickViewPlacement;
extern float QVTimeMultiplier;
extern int QuickViewBackground;
extern bool ShowHoldShifTrayIconTip;
// Copies other programs mark as private (passwords) are not kept.
extern bool SkipPrivateClips;

// Where the clips folder joins the shell namespace: "Desktop" or "MyComputer".
extern std::string JunctionPoint;

// subkey nullptr = the Properties key itself; otherwise its subkey of that name (created on write).
void SetPropBool(const char *subkey, const char *name, bool value);
void SetPropInt(const char *subkey, const char *name, int value);
void SetPropFloat(const char *subkey, const char *name, float value);
void SetPropString(const char *subkey, const char *name, const char *value);
bool GetPropBool(const char *subkey, const char *name, bool def);
int GetPropInt(const char *subkey, const char *name, int def);
float GetPropFloat(const char *subkey, const char *name, float def);
std::string GetPropString(const char *subkey, const char *name, const char *def);

void LoadProperties(bool apply);
void SaveProperties();
void ApplyProperties();
// The main window registers the tray's refresh here once it exists; ApplyProperties calls it.
void SetTrayRefresh(void (*refresh)());
// Written on its own: the keystroke selection switches the tip off for good.
void SaveShowHoldShiftTip();

// Puts every option variable back to its default (tests and a settings reset use it).
void ResetPropertiesToDefaults();
