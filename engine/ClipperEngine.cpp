#include "engine/ClipperEngine.h"

namespace clipper {
bool Paused = false;
bool PlainTextMode = false;
bool SelectionActive = false;
TClipProfile CurrentProfile = Profiles[0];
std::string CommandLineClipFile;
}  // namespace clipper
