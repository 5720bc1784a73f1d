// Menu and text routines shared by the menus of the tray, the clips engine and the notes window.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>

#include "common/routines_text.h"

// Width in pixels for shortening menu captions. 200 until the main window sets two sevenths of
// the screen width (RefreshDefaultCaptionWidth) at its creation and on display changes.
int DefaultCaptionWidth();
void SetDefaultCaptionWidth(int width);
void RefreshDefaultCaptionWidth();

// The menu font of the non-client metrics: created on first use, deleted when the program ends.
HFONT MenuFont();

// Inserts an item at `position` (by position; -1 or past the end appends). The item carries
// `tag` as its item data and `command` as its id (0: no click handler). With imageIndex >= 0
// and an image list, the item shows that image; bitmaps are shared per list and index, so
// menus of thousands of items stay within the GDI limits. Returns false when nothing was added.
bool AddMenuItem(HMENU parent, int position, std::string_view caption, bool isDefault,
                 UINT_PTR tag, UINT command, int imageIndex, HIMAGELIST images = nullptr);
bool AddMenuSeparator(HMENU parent, int position);
// Removes and frees every item of the menu, submenus depth first.
void ClearSubmenu(HMENU menu);
// The tag AddMenuItem stored; byPosition picks the item by position instead of by command id.
UINT_PTR MenuItemTag(HMENU menu, UINT item, bool byPosition);

// The caption a menu shows for a text: its first non-blank line, "&" doubled, cut with "..." to
// fit `width` pixels in MenuFont (0: the default width); ten spaces for a blank text.
std::string ShortenCaption(std::string_view text, int width = 0);

// Puts the text (up to its first zero) on the clipboard as CF_TEXT. The block is filled before
// the clipboard is touched: on any failure the clipboard keeps what it had and false comes back.
bool PutTextOnClipboard(std::string_view text, HWND owner, bool emptyFirst);
