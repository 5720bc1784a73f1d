/*
 * Builds the clips menu from the clips window's stack. Each clip becomes one item whose image
 * comes from its flags and kinds. The pause state, the live clipboard's match with the profile and
 * the private copy decide whether the first added item is checked.
 */
#include "engine/ClipperMenu.h"

#include "common/routines.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperWnd.h"

// Flags are tested before kinds, so an oversized clip with text still shows the oversized image;
// e.g. Kinds 3 (text and picture) gives images[3].
int ClipMenuImage(const TMultyClip &clip, const TClipMenuImages &images) {
  const uint32_t kinds = clip.Kinds;
  if (clip.Flags & ClipFlagOutOfProfile) return images[7];
  if (clip.Flags & ClipFlagOversized) return images[6];
  if (kinds & KindSound) return images[4];
  const bool textual = (kinds & (KindText | KindRichText | KindHtml)) != 0;
  if ((kinds & KindPicture) && textual) return images[3];
  if (kinds & KindPicture) return images[2];
  if (kinds & (KindRichText | KindHtml)) return images[1];
  if (kinds & KindText) return images[0];
  return images[5];
}

std::string ClipMenuHint(uint32_t index) { return "[Clip]" + std::to_string(index); }

uint32_t FillClipsMenu(HMENU parent, const TClipMenuCommand &command, bool textOnly,
                       const TClipMenuImages &images, HIMAGELIST imageList) {
  if (!ClipperWnd || !parent) return 0;
  const uint32_t count = ClipperWnd->Count();
  const bool checkFirst =
      !clipper::Paused && count > 0 && ClipperWnd->ContentMatchesProfile() && !ClipperWnd->PrivateCopyShowing();
  const int width = DefaultCaptionWidth();
  uint32_t added = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const TMultyClip *clip = ClipperWnd->Clip(i);
    if (!clip || (textOnly && !(clip->Kinds & KindText))) continue;
    const UINT id = command ? command(i) : 0;
    // The position is read before each add, so items go after whatever the parent already holds,
    // and the check below targets the item just added.
    const int position = GetMenuItemCount(parent);
    if (!AddMenuItem(parent, position, ShortenCaption(clip->Text, width), false, i, id,
                     ClipMenuImage(*clip, images), imageList))
      continue;
    if (added == 0 && checkFirst)
      CheckMenuItem(parent, static_cast<UINT>(position), MF_BYPOSITION | MF_CHECKED);
    ++added;
  }
  return added;
}
