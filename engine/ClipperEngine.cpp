/*
 * Holds the engine-wide flags and profile, and passes each state change to the one registered
 * listener, if any.
 */
#include "engine/ClipperEngine.h"

namespace clipper {
bool Paused = false;
bool PlainTextMode = false;
bool SelectionActive = false;
TClipProfile CurrentProfile = Profiles[0];
std::string CommandLineClipFile;

namespace {
void (*g_stateListener)() = nullptr;
}

void SetStateListener(void (*listener)()) { g_stateListener = listener; }

void StateChanged() {
  if (g_stateListener) g_stateListener();
}

}  // namespace clipper
