// The tray icon of the running instance.
#pragma once

// Brings the tray icon and its tip up to date with the engine's state. Called by the main
// window at creation and by the clips engine after every change of count, pause, plain-text
// mode or profile.
void UpdateTrayIcon();
