// Engine-wide state of the clips engine (the profile table is shared, in common/).
#pragma once
#include <cstdint>
#include <string>

#include "common/QLProfiles.h"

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
