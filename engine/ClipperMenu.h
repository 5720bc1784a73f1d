// The clips menu: one item per clip of the stack, for the tray menu and the notes browser.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>

struct TMultyClip;

// Image indices by content, in this order: text, rich text or HTML, picture, picture with text,
// sound, anything else, oversized, out of profile.
using TClipMenuImages = int[8];

// The image of a clip's item: the first rule that applies, from out of profile down to text.
int ClipMenuImage(const TMultyClip &clip, const TClipMenuImages &images);
// "[Clip]" followed by the clip's index.
std::string ClipMenuHint(uint32_t index);

// Gives the command id of the item about to be added for the clip at `index` (0: no command).
// Hints (ClipMenuHint) are made when an item is highlighted, not for every item of every build.
using TClipMenuCommand = std::function<UINT(uint32_t index)>;

// Appends one item per clip, top first (only clips with text when textOnly): caption the clip's
// text shortened to the default caption width, tag the index. The first item is checked while the
// engine runs and the live clipboard matches the profile. Returns the number of items added.
uint32_t FillClipsMenu(HMENU parent, const TClipMenuCommand &command, bool textOnly,
                       const TClipMenuImages &images, HIMAGELIST imageList);
