/*
 * Keeps one notification-area icon in step with the clips engine. TrayLookFor is a pure mapping
 * from a TTrayFacts snapshot to visibility, icon and tip, and CurrentTrayFacts fills that snapshot
 * from the engine, the clips window and settings. InitTrayIcon must run first: it stores the
 * owner, loads the icons and registers UpdateTrayIcon as the engine's state listener. The
 * file-wide g_tray record is then reused by every add, modify and delete.
 */
#include "app/QuillTray.h"

#include <shellapi.h>

#include <cstring>

#include "settings/props.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperWnd.h"

namespace {

struct TTrayState {
  HWND owner = nullptr;
  HICON icons[TrayIconKindCount]{};
  bool added = false;
  NOTIFYICONDATAA record{};
};
TTrayState g_tray;

}  // namespace

TTrayLook TrayLookFor(const TTrayFacts &f) {
  TTrayLook look;
  // A paused engine always shows its icon: it is the only sign that copies are not kept.
  look.Shown = f.ShowTrayIcon || f.Paused;
  const bool plainText = f.ProfileAppliesPlainText && f.PlainTextMode;
  // Paused wins over plain text, which wins over the profile. Example: profile 2 with plain-text
  // mode on, but a profile that does not apply it, gives the Coder icon.
  if (f.Paused)
    look.Icon = TrayIconPaused;
  else if (plainText)
    look.Icon = TrayIconPlainText;
  else if (f.ProfileId == 1)
    look.Icon = TrayIconDesigner;
  else if (f.ProfileId == 2)
    look.Icon = TrayIconCoder;
  else
    look.Icon = TrayIconDefault;

  std::string tip;
  if (!f.ClipsWindowExists) {
    tip = "Quillory: now initializing...";
  } else {
    // Example: paused with 5 clips gives "Paused, 5 clip(s) in stack"; the Shift hint is never
    // added while paused.
    if (f.Paused)
      tip = "Paused, ";
    else if (plainText)
      tip = "Plain text mode, ";
    tip += std::to_string(f.ClipCount);
    tip += " clip(s) in stack";
    if (f.ShowHoldShiftTip && !f.Paused) tip += ", hold [Shift] for preview...";
  }
  if (tip.size() > TrayTipChars) tip.resize(TrayTipChars);
  look.Tip = tip;
  return look;
}

TTrayFacts CurrentTrayFacts() {
  TTrayFacts f;
  f.ShowTrayIcon = ShowTrayIcon;
  f.Paused = clipper::Paused;
  f.PlainTextMode = clipper::PlainTextMode;
  f.ProfileAppliesPlainText = clipper::CurrentProfile.AppliesPlainText;
  f.ProfileId = clipper::CurrentProfile.Id;
  f.ClipsWindowExists = ClipperWnd != nullptr && ClipperWnd->Handle() != nullptr;
  f.ClipCount = ClipperWnd ? ClipperWnd->Count() : 0;
  f.ShowHoldShiftTip = ShowHoldShifTrayIconTip;
  return f;
}

void InitTrayIcon(HWND owner) {
  g_tray.owner = owner;
  HINSTANCE module = GetModuleHandleA(nullptr);
  for (int i = 0; i < TrayIconKindCount; ++i) {
    // Only empty slots are loaded, so calling InitTrayIcon again keeps the icons already loaded.
    if (!g_tray.icons[i])
      g_tray.icons[i] = static_cast<HICON>(LoadImageA(module, TrayIconResourceNames[i], IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  }
  // A new record starts as not known to the shell, so the next update adds the icon rather than
  // modifying it.
  g_tray.added = false;
  NOTIFYICONDATAA &r = g_tray.record;
  r = {};
  r.cbSize = NOTIFYICONDATAA_V1_SIZE;  // the 88-byte form every shell knows
  r.hWnd = owner;
  r.uID = TrayIconId;
  r.uFlags = TrayIconFlags;
  r.uCallbackMessage = 1124;
  clipper::SetStateListener(UpdateTrayIcon);
}

void UpdateTrayIcon() {
  if (!g_tray.owner) return;
  const TTrayLook look = TrayLookFor(CurrentTrayFacts());
  if (!look.Shown) {
    RemoveTrayIcon();
    return;
  }
  NOTIFYICONDATAA &r = g_tray.record;
  r.hIcon = g_tray.icons[look.Icon];
  // The buffer is zeroed first and at most 63 bytes are copied, so the tip stays terminated
  // whatever its length.
  std::memset(r.szTip, 0, sizeof r.szTip);
  std::memcpy(r.szTip, look.Tip.data(), std::min(look.Tip.size(), TrayTipChars));
  // A failed modify means the shell lost the icon (Explorer restarted, or it never was there):
  // add it again. The flag is set only when the shell took it.
  if (g_tray.added && Shell_NotifyIconA(NIM_MODIFY, &r)) return;
  g_tray.added = Shell_NotifyIconA(NIM_ADD, &r) != FALSE;
}

void TrayShellRestarted() {
  g_tray.added = false;
  UpdateTrayIcon();
}

void RemoveTrayIcon() {
  if (!g_tray.owner) return;
  if (g_tray.added) Shell_NotifyIconA(NIM_DELETE, &g_tray.record);
  g_tray.added = false;
}

bool TrayIconAdded() { return g_tray.added; }
