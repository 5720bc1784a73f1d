// The tray icon of the running instance: its picture and tip follow the engine's state.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

enum TTrayIconKind {
  TrayIconDefault = 0,
  TrayIconDesigner,
  TrayIconCoder,
  TrayIconPlainText,
  TrayIconPaused,
  TrayIconKindCount
};
inline constexpr const char *TrayIconResourceNames[TrayIconKindCount] = {
    "TrayIcon_Default", "TrayIcon_Designer", "TrayIcon_Coder", "TrayIcon_PlaneTextMode",
    "TrayIcon_Paused"};

inline constexpr UINT TrayIconId = 0;
inline constexpr UINT TrayIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;  // 7
// The tip buffer of the 88-byte record: 63 characters and the terminator.
inline constexpr size_t TrayTipChars = 63;

// What the icon depends on.
struct TTrayFacts {
  bool ShowTrayIcon = true;
  bool Paused = false;
  bool PlainTextMode = false;
  bool ProfileAppliesPlainText = true;
  uint32_t ProfileId = 0;
  bool ClipsWindowExists = false;
  uint32_t ClipCount = 0;
  bool ShowHoldShiftTip = true;
};

// What the icon shows for those facts.
struct TTrayLook {
  bool Shown = false;
  TTrayIconKind Icon = TrayIconDefault;
  std::string Tip;  // at most TrayTipChars
};

TTrayLook TrayLookFor(const TTrayFacts &facts);
// The facts of the running engine and settings.
TTrayFacts CurrentTrayFacts();

// The owner window of the icon: loads the icons once. Before this, UpdateTrayIcon does nothing.
void InitTrayIcon(HWND owner);
// Brings the tray icon and its tip up to date with the engine's state. Called by the main
// window at creation, by ApplyProperties and by the clips engine after every change of count,
// pause, plain-text mode or profile.
void UpdateTrayIcon();
// The shell's notification area was (re)created: the icon is gone and must be added again.
void TrayShellRestarted();
// Removes the icon (destruction of the main window).
void RemoveTrayIcon();
// The icon currently exists, as far as this program knows.
bool TrayIconAdded();
