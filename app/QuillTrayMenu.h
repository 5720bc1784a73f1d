// The tray icon's pop-up menu: a table of items rebuilt at every pop-up, the clips and records
// submenus, and the preview of the highlighted item after a pause (the menu's hints).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

struct TMultyClip;

// Command ids of the tray menu. The notes browser's record items use ids from 1000 up.
enum TTrayCommand : UINT {
  MI_Help = 100,
  MI_NotesToPaste,
  MI_QuickNotes,
  MI_ClipsToPaste,
  MI_BrowseClipboard,
  MI_Options,
  MI_Profile,
  MI_DefaultProfile,
  MI_DesignerProfile,
  MI_CoderProfile,
  MI_ClearClipsStack,
  MI_RemoveLatestClip,
  MI_PlainTextOnly,
  MI_Pause,
  MI_Play,
  MI_Unload,
  MI__1, MI__2, MI__3, MI_4, MI_5,  // separators
  MItemp_BrowseRecords = 200,
  MItemp_FixNewRecord,
  MItemp_NewFromClipboard,
  MItemp_TheNote,
  MItemp_NoteToPaste,
  MItemp_ClipToPaste,
  TrayClipCommandFirst = 300,  // + the item's place in the clips submenu
  TrayCommandLimit = 1000,
};

// What decides the items' states (rebuild steps 3 and 7 to 10).
struct TTrayMenuFacts {
  bool Paused = false;
  bool PlainTextMode = false;
  bool ProfileAppliesPlainText = true;
  uint32_t ProfileId = 0;
  uint32_t ClipCount = 0;
  uint32_t NotesCount = 0;
  bool ReadOnly = false;
  bool ClipboardHasText = false;
};
struct TTrayItemState {
  bool Present = true;
  bool Enabled = true;
  bool Checked = false;
  bool operator==(const TTrayItemState &) const = default;
};
TTrayItemState TrayItemState(UINT command, const TTrayMenuFacts &facts);
TTrayMenuFacts CurrentTrayMenuFacts();

// One row of the menu table.
struct TTrayMenuRow {
  UINT Id;
  UINT Parent;  // 0: the top level
  const char *Caption;  // nullptr: a separator
  int Image;
};
extern const TTrayMenuRow TrayMenuRows[];
extern const size_t TrayMenuRowCount;
const TTrayMenuRow *TrayMenuTemplate(UINT id);

// Images of the clips submenu by content (text, rich text, picture, ...).
inline constexpr int TrayClipImages[8] = {32, 33, 34, 35, 36, 37, 38, 39};
inline constexpr int TrayMenuImageCount = 40;

// Hint-preview timings.
inline constexpr UINT HintPollMs = 50;
inline constexpr DWORD HintFirstDelayMs = 750;
inline constexpr DWORD HintNextDelayMs = 150;
inline constexpr UINT HintHideMs = 200;
// Placement flags of a hint preview for a QuickViewPlacement value (out of range acts as 0).
int HintPopupFlags(int quickViewPlacement, int kind);

class TTrayMenu {
 public:
  ~TTrayMenu();
  void Init(HWND owner);
  void Done();

  // Message 1126: builds the menu and tracks it at the cursor; a second call while it is open
  // does nothing.
  void Popup();
  bool Busy() const { return busy_; }
  HMENU Menu() const { return menu_; }
  // Builds the menu afresh (the previous one is freed).
  void Rebuild();
  // Runs the item of a command id; false for an unknown id.
  bool RunCommand(UINT command);
  // WM_MENUSELECT while the menu is open.
  void MenuSelect(WPARAM wParam, LPARAM lParam);
  // The application's hint event.
  void OnHint(const std::string &hint);
  // The hint of an item, made when it is highlighted; "" for items without one.
  std::string HintOf(UINT command) const;
  HIMAGELIST Images() const { return images_; }

  // Click handlers of the generated items.
  void MIClicked_TheNote(int tag);
  void MIClicked_NoteToPaste(int tag);
  void MIClicked_ClipToPaste(uint32_t item);

 private:
  struct TClipItem {
    const TMultyClip *Clip = nullptr;
    uint32_t Checksum = 0;
    uint32_t TotalSize = 0;
    uint32_t Kinds = 0;
  };
  // Where the clip an item showed stands now; false when it is gone.
  bool ClipIndexOf(uint32_t item, uint32_t &index) const;
  void AddRow(HMENU parent, const TTrayMenuRow &row, const TTrayMenuFacts &facts);
  void FreeMenu();
  void StopHintTimers();
  void HintShowTick();
  static void OnHintShowTimer(void *self);
  static void OnHintHideTimer(void *self);

  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
  HMENU notesMenu_ = nullptr;
  HMENU notesToPasteMenu_ = nullptr;
  HIMAGELIST images_ = nullptr;
  bool busy_ = false;
  std::vector<TClipItem> clipItems_;

  UINT_PTR hintShowTimer_ = 0;
  UINT_PTR hintHideTimer_ = 0;
  DWORD hintDeadline_ = 0;
  std::string hintText_;
  int hintKind_ = 0;
  UINT hintCommand_ = 0;
  POINT hintPoint_{};
};
