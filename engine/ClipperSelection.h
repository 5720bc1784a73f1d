// Keystroke selection: the key classes and the decision for one keystroke, free of windows so
// that the whole key logic can be checked with tables. The clips window applies the decisions
// (engine/ClipperSelectionWnd.cpp).
#pragma once
#include <cstdint>
#include <string>

struct TMultyClip;

namespace selection {

inline constexpr uint32_t VkMouseButton = 1;  // a button press arrives as this key with lParam 0
inline constexpr uint32_t VkTab = 9;
inline constexpr uint32_t VkEnter = 13;
inline constexpr uint32_t VkShift = 16;
inline constexpr uint32_t VkCtrl = 17;
inline constexpr uint32_t VkLeft = 37;
inline constexpr uint32_t VkRight = 39;
inline constexpr uint32_t VkInsert = 45;
inline constexpr uint32_t VkC = 67;
inline constexpr uint32_t VkV = 86;
inline constexpr uint32_t VkLeftShift = 160;
inline constexpr uint32_t VkRightShift = 161;

struct TListenSettings {
  bool Shift = true;
  bool Ctrl = true;
};

bool IsShiftCode(uint32_t vk);
bool IsListenedModifier(uint32_t vk, const TListenSettings &listen);
// Keys that commonly go with a held modifier without meaning a selection (Shift+arrows select
// text, Ctrl+C copies): they put the pop-up off instead of cancelling it.
bool IsNavigationKey(uint32_t vk, uint32_t heldModifier);
bool IsSelectionKey(uint32_t vk, uint32_t heldModifier);

// The wait after a navigation key, in milliseconds.
uint32_t LongDelay(uint32_t activationDelay);

// What the handler knows when a keystroke arrives.
struct TSelectionState {
  bool KeyHeld = false;
  uint32_t ListenedKey = 0;
  bool Armed = false;
  bool SelectionActive = false;
};

enum class TKeyAction {
  None,
  Arm,              // start the activation timer, set Armed and KeyHeld, remember the key
  EndSelection,     // EndSelection(Rearm)
  ReleaseModifier,  // EndSelection(false), clear KeyHeld
  PutOff,           // restart the activation timer with the long delay
  Next,
  Previous,
  ToggleBrowse,
  ActivateAndEnd,   // Enter: activate the item, then EndSelection(true)
  ActivateForPaste, // Insert or V: activate, the application gets the key and pastes
};

struct TKeyDecision {
  TKeyAction Action = TKeyAction::None;
  bool Rearm = false;  // for EndSelection
  long Result = 0;     // 1: the keystroke is swallowed
  bool operator==(const TKeyDecision &) const = default;
};

// The decision for one keystroke (lParam bit 31 set: released). The paused engine ignores all.
TKeyDecision DecideKey(const TSelectionState &state, uint32_t vk, uint32_t lParam,
                       const TListenSettings &listen, bool paused);

// Wrapping walk through `count` items; the index stays when there are fewer than two.
uint32_t NextIndex(uint32_t index, uint32_t count);
uint32_t PreviousIndex(uint32_t index, uint32_t count);

// Pop-up flags for a QuickViewPlacement value (the corner, or 0 beside the point), plus "stay".
int SelectionPopupFlags(int quickViewPlacement, bool withPicture);

// Texts of the pop-up.
inline constexpr char EmptyStackText[] =
    "[Info]Empty clipboard.\nThere is nothing to select from.";
inline constexpr char BlankPageText[] = "[Info]Selected page is empty or consists spaces only.";
inline constexpr uint32_t PreviewTextChars = 4096;

std::string ClipCaptionOf(const TMultyClip &clip, uint32_t index, uint32_t count);
std::string ClipTextOf(const TMultyClip &clip);
std::string PageCaption(const std::string &title, uint32_t page, uint32_t pageCount);
std::string PageText(const std::string &text);

// The pages of the open quick-notes file, for browsing them with Tab. The notes browser installs
// its source; without one there are no pages.
class TSelectionPages {
 public:
  virtual ~TSelectionPages() = default;
  virtual uint32_t PageCount() const = 0;
  virtual std::string Title() const = 0;
  virtual std::string PageText(uint32_t index) const = 0;
  // The beginning of a page, for the preview: a long page need not be copied whole.
  virtual std::string PagePreview(uint32_t index, uint32_t maxChars) const {
    return PageText(index).substr(0, maxChars);
  }
};
void SetSelectionPages(const TSelectionPages *pages);
const TSelectionPages *SelectionPages();

}  // namespace selection
