#include "app/QuillTray.h"

// The notification-area icon arrives with the tray window; until then there is nothing to show.
void UpdateTrayIcon() {}
