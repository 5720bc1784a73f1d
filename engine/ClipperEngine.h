// Engine-wide state of the clips engine and the fixed table of profiles.
#pragma once
#include <cstdint>
#include <string>

struct TClipProfile {
  uint32_t Id;
  const char *MenuName;
  uint32_t RequiredContent;  // 0 any, 1 text, 2 picture
  uint32_t PreviewPrefers;   // clipboard format the preview tries first
  bool TextPreviewFirst;
  bool AppliesPlainText;
};

inline constexpr uint32_t ProfileCount = 3;
inline constexpr TClipProfile Profiles[ProfileCount] = {
    {0, "Default", 0, 8, true, true},
    {1, "Designer", 2, 8, false, false},
    {2, "Programmer", 1, 8, true, true},
};

namespace clipper {
extern bool Paused;
extern bool PlainTextMode;
extern bool SelectionActive;
extern TClipProfile CurrentProfile;
// A clip file named on the command line, loaded when the clips window is created.
extern std::string CommandLineClipFile;

// The engine tells whoever shows its state (the tray icon) through this one callback, so that
// it needs to know nothing above it. Null: nobody listens.
void SetStateListener(void (*listener)());
// Pause, plain-text mode, profile, clip count or the hold-Shift tip changed.
void StateChanged();
}  // namespace clipper
