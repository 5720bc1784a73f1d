/*
 * Decides, without touching any window, what one keystroke means for the clip selection, and
 * builds the pop-up's captions and texts. DecideKey sorts the key with the modifier, navigation
 * and selection tests and returns an action for the clips window to apply. The page source is a
 * pointer installed from outside and read back through SelectionPages.
 */
#include "engine/ClipperSelection.h"

#include "common/routines_text.h"
#include "engine/ClipperClip.h"

namespace selection {

namespace {
constexpr uint32_t ReleasedBit = 0x80000000u;
constexpr uint32_t VkPageUp = 33;
constexpr uint32_t VkDown = 40;
const TSelectionPages *g_pages = nullptr;
}  // namespace

bool IsShiftCode(uint32_t vk) { return vk == VkShift || vk == VkLeftShift || vk == VkRightShift; }

bool IsListenedModifier(uint32_t vk, const TListenSettings &listen) {
  // Only the generic Ctrl code: the left and right ones come with keys that are no modifiers
  // for us (AltGr arrives as right Alt with left Ctrl).
  return (listen.Shift && IsShiftCode(vk)) || (listen.Ctrl && vk == VkCtrl);
}

bool IsNavigationKey(uint32_t vk, uint32_t heldModifier) {
  // 33 to 40 are the Windows codes from Page Up through Down, so the arrows, Home, End and the
  // page keys all count. Ctrl+C counts only while Ctrl is the held key.
  if (vk == VkTab || vk == VkCtrl || (vk >= VkPageUp && vk <= VkDown)) return true;
  return vk == VkC && heldModifier == VkCtrl;
}

bool IsSelectionKey(uint32_t vk, uint32_t heldModifier) {
  if (vk == VkTab || vk == VkEnter || vk == VkLeft || vk == VkRight) return true;
  if (IsShiftCode(heldModifier)) return vk == VkInsert;
  if (heldModifier == VkCtrl) return vk == VkV;
  return false;
}

uint32_t LongDelay(uint32_t activationDelay) {
  // Widened to 64 bits so a large delay cannot overflow; e.g. 400 ms gives 400*5/4 + 500 = 1000
  // ms.
  return static_cast<uint32_t>(static_cast<uint64_t>(activationDelay) * 5 / 4) + 500;
}

TKeyDecision DecideKey(const TSelectionState &state, uint32_t vk, uint32_t lParam,
                       const TListenSettings &listen, bool paused) {
  if (paused) return {};
  const bool released = (lParam & ReleasedBit) != 0;
  // A listened modifier arms when nothing is held and is ignored on auto-repeat. It ends the
  // selection when a different listened modifier joins. Only releasing the remembered key ends the
  // selection and clears the hold.
  if (IsListenedModifier(vk, listen)) {
    if (released) {
      if (state.KeyHeld && vk == state.ListenedKey) return {TKeyAction::ReleaseModifier};
      return {};
    }
    if (!state.KeyHeld) return {TKeyAction::Arm};
    if (vk == state.ListenedKey) return {};  // auto-repeat of the held key
    return {TKeyAction::EndSelection, false};
  }
  if (released) return {};
  const uint32_t held = state.KeyHeld ? state.ListenedKey : 0;
  const bool navigation = IsNavigationKey(vk, held);
  // This is checked before the selection test, so Tab while armed puts the pop-up off rather than
  // toggling browse.
  if (state.Armed && navigation) return {TKeyAction::PutOff};
  if (!state.SelectionActive || !IsSelectionKey(vk, held))
    return {TKeyAction::EndSelection, navigation};
  switch (vk) {
    case VkRight: return {TKeyAction::Next, false, 1};
    case VkLeft: return {TKeyAction::Previous, false, 1};
    case VkTab: return {TKeyAction::ToggleBrowse, false, 1};
    case VkEnter: return {TKeyAction::ActivateAndEnd, false, 1};
    // Result 0 lets Insert or V through, so the application pastes the clip just put on the
    // clipboard.
    default: return {TKeyAction::ActivateForPaste, false, 0};
  }
}

uint32_t NextIndex(uint32_t index, uint32_t count) {
  if (count < 2) return index;
  return index + 1 >= count ? 0 : index + 1;
}

uint32_t PreviousIndex(uint32_t index, uint32_t count) {
  if (count < 2) return index;
  // Index 0 wraps to the last item, and so does an index past count; e.g. with count 3, index 0
  // gives 2.
  return index == 0 || index > count ? count - 1 : index - 1;
}

int SelectionPopupFlags(int quickViewPlacement, bool withPicture) {
  int corner = 0;
  switch (quickViewPlacement) {
    case 1: corner = 2; break;
    case 2: corner = 8; break;
    case 3: corner = 4; break;
    case 4: corner = 16; break;
    default: break;
  }
  // E.g. placement 3 with a picture gives 4 + 64 + 256 = 324. An unknown placement leaves only 64
  // plus the picture bit.
  return corner + 64 + (withPicture ? 256 : 0);
}

std::string ClipCaptionOf(const TMultyClip &clip, uint32_t index, uint32_t count) {
  std::string caption = "Clip " + std::to_string(index + 1) + " of " + std::to_string(count);
  // Oversized is tested first, so a clip with both flags is captioned oversized; e.g. index 0 of 5
  // with 3 bricks gives "Clip 1 of 5 (3 formats)".
  if (clip.Flags & ClipFlagOversized) return caption + " (oversized)";
  if (clip.Flags & ClipFlagOutOfProfile) return caption + " (out of profile)";
  return caption + " (" + std::to_string(clip.BrickCount) + " formats)";
}

std::string ClipTextOf(const TMultyClip &clip) {
  if (clip.Flags & ClipFlagOversized)
    return "[Error]Currently allocated on clipboard clip is too big to be stored in the clips "
           "stack. But you can paste it by Ctrl+V or other usual method.\n\nAlso you can "
           "increase size limin in options depending on computer's performance.";
  if (clip.Flags & ClipFlagOutOfProfile)
    return "[Info]Currently allocated on clipboard clip do not match selected profile. It was "
           "not added to clips stack but stay on clipboard and available to paste.";
  if (clip.SpacesOnly)
    return "[Info]Textual content of this clip consists only spaces or other invisible symbols. "
           "So there is nothing to preview visualy.";
  return "[Clip]" + clip.Text.substr(0, PreviewTextChars);
}

std::string PageCaption(const std::string &title, uint32_t page, uint32_t pageCount) {
  return title + " - page " + std::to_string(page + 1) + " of " + std::to_string(pageCount);
}

std::string PageText(const std::string &text) {
  const std::string shown = text.substr(0, PreviewTextChars);
  if (IsBlankText(shown)) return BlankPageText;
  return "[Text]" + shown;
}

// The pointer is stored as given; null leaves no pages.
void SetSelectionPages(const TSelectionPages *pages) { g_pages = pages; }
const TSelectionPages *SelectionPages() { return g_pages; }

}  // namespace selection
