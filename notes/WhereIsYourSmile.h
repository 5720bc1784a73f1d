// TWhereIsYourSmile: the notes browser. It is created hidden at start-up, after the main window
// and before the clips window, and destroyed after the clips window. It shows one record of the
// open records file in a rich-text editor and owns the records store.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/QLWindow.h"
#include "engine/ClipperSelection.h"
#include "notes/RecentFiles.h"

inline constexpr char WhereIsYourSmileClassName[] = "TWhereIsYourSmile";
inline constexpr char NotesDesignCaption[] = "Records browser - Quillory";
// The editor's window property that leads its paste filter back to the window.
inline constexpr char NotesEditorProp[] = "QuilloryNotesWindow";
// Client size at design time and the smallest window.
inline constexpr int NotesClientWidth = 409;
inline constexpr int NotesClientHeight = 241;
inline constexpr int NotesMinWidth = 131;
inline constexpr int NotesMinHeight = 128;
inline constexpr int NotesDesignLeft = 461;
inline constexpr int NotesDesignTop = 237;

// Indexes of the menu image list MenuImages.
inline constexpr int MenuImageNote = 0;
inline constexpr int MenuImageTrashedNote = 1;
inline constexpr int MenuImageClearTrash = 2;
inline constexpr int MenuImageRestoreAll = 3;
inline constexpr int MenuImageCount = 12;

// The editor holds records of any length.
inline constexpr long NotesEditorTextLimit = 0x7FFFFFF0;
inline constexpr size_t NotesMenuHintChars = 1024;
// Items built at run time take the command ids above IDM_DYNAMIC_FIRST, up to 16 bits.
inline constexpr size_t MaxDynamicItems = 64000;
// How often a request that waits for a load, save or question looks again.
inline constexpr UINT PendingPollMs = 100;
// The hint of a record's menu item.
std::string NotesMenuHint(const std::string &text);

enum class TWindowState { Normal = 0, Minimized = 1, Maximized = 2 };

class TWhereIsYourSmile;
// A menu item's click handler; the item's tag is passed along.
using TNotesMenuHandler = std::function<void(int tag)>;

class TWhereIsYourSmile : public TWindow {
 public:
  TWhereIsYourSmile();
  ~TWhereIsYourSmile() override;
  // showAtStart: shown at creation instead of its stored visibility ("-OPEN").
  bool Create(bool showAtStart);

  // ---- operations other parts of the program call ----------------------------------------
  uint32_t NotesCount() const;
  uint32_t TrashCount() const;
  uint32_t CurrentNote() const;
  std::string GetNoteText(uint32_t position) const;
  void SelectNote(uint32_t position, bool keepEdits, bool bringToFront);
  bool AppendNote(const std::string &text);
  // An empty path asks for one with the open dialog.
  bool OpenNotesFile(const std::string &path, bool addExtension, bool bringToFront);
  // A new record holding the clipboard's text: at the end (a blank last record reused) or
  // before the current one. False when read-only, without text, or refused.
  bool NewRecordFromClipboard(bool atEnd);
  // Records the open notes file as the last opened one (and, unless hot, as the most recent).
  void AddRecent();
  const std::vector<std::string> &RecentFiles() const { return recent_.Entries(); }
  const std::vector<std::string> &HotFiles() const;
  void ShowInFront();
  std::string FileCaption(const std::string &path, bool withFlags) const;
  const std::string &NotesFilePath() const;
  const std::string &TrashFilePath() const;
  bool ReadOnly() const;
  // One item per record appended to `menu`, its image from `images` (nullptr: the window's own
  // MenuImages). The items' commands reach this window's WM_COMMAND whoever tracks the menu.
  void BuildNotesMenu(HMENU menu, int imageIndex, bool markCurrent, TNotesMenuHandler handler,
                      HIMAGELIST images = nullptr);
  void BuildTrashMenu(HMENU menu, bool withClear);
  // Empties a menu filled by the two above (its command ids are handed out again).
  void ClearDynamicItems(HMENU menu);
  // Message 1130 from the main window: an empty path brings the window to the front, a path opens
  // that file. While a load, a save or a question is under way the request waits for its end.
  void OpenFromCommandLine(const std::string &path);
  void SaveNow();

  // ---- controls (public for the tests) --------------------------------------------------
  HWND EditBox = nullptr;
  HWND StatusBar = nullptr;
  HWND ToolBar = nullptr;
  HWND HelpBar = nullptr;
  HMENU MainMenu = nullptr;
  HMENU NotesMenu = nullptr;
  HMENU PasteLockMenu = nullptr;
  bool ButtonEnabled(int id) const;
  bool ButtonDown(int id) const;
  std::string PageText() const;  // status bar panel 0
  std::string Caption() const;
  // The text and check marks of a menu built for a record or trash button (tests).
  std::string MenuItemHint(UINT command) const;

  // ---- handlers, named after the buttons and menu items ------------------------------------
  void Clicked_BrowseLeft();
  void Clicked_BrowseRight();
  void Clicked_SelectNote();
  void Clicked_TheNote(int tag);
  void Clicked_NewNote();
  void Clicked_DelNote();
  void Clicked_Undelete();
  void Clicked_TrashedNote(int tag);
  void Clicked_RestoreAll();
  void Clicked_ClearTrashBasket();
  void Clicked_Cut();
  void Clicked_Copy();
  void Clicked_Paste();
  void Clicked_PasteLock();
  void Clicked_HelpContents();
  void Clicked_AutoPaste_Off();
  void Clicked_AutoPaste_Caret();
  void Clicked_AutoPaste_Top();
  void Clicked_AutoPaste_Bottom();
  void MIClicked_File();
  void MIClicked_OpenHotFile(int tag);
  void MIClicked_OpenRecentFile(int tag);
  void MIClicked_OpenFile();
  void MIClicked_Save();
  void MIClicked_SaveAs();
  void MIClicked_ClipsStackItem2NewRecord(int tag);
  void MIClicked_Close();
  void MIClicked_Edit();
  void MIClicked_Undo();
  void MIClicked_Records();
  void MIClicked_Dispose();
  void MIClicked_Clipboard();
  void MIClicked_RemoveLatestClip();
  void MIClicked_ClearClipsStack();
  void MIClicked_PlainTextMode();
  void MIClicked_Options();
  void MIClicked_HelpContents();
  void MIClicked_About();

  // ---- editor paste -----------------------------------------------------------------------
  void PastePlainText();
  void RefreshControls();
  void RefreshRecordButtons();
  void RefreshClipboardButtons();
  void SetAutoPasteMode(uint8_t mode);

  // Where "Options" is posted (the main window).
  HWND MainWindowHandle = nullptr;
  TWindowState RestoreState = TWindowState::Normal;
  HWND NextViewer = nullptr;
  uint8_t AutoPasteMode = 0;
  WNDPROC SavedEditProc = nullptr;

 protected:
  void Dispatch(TMessage &msg) override;

 private:
  friend class TNotesEditorLink;
  friend class TNotesPages;

  void OnCreate();
  void OnDestroy();
  void CreateControls();
  void LayoutControls();
  void RestorePlacement();
  void SavePlacement();
  void OnShowWindow(TMessage &msg);
  void OnClose();
  void OnSize(TMessage &msg);
  void WMCommand(TMessage &msg);
  void WMNotify(TMessage &msg);
  void WMInitMenuPopup(TMessage &msg);
  void WMChangeCBChain(TMessage &msg);
  void WMDrawClipboard(TMessage &msg);
  void WMGetMinMaxInfo(TMessage &msg);
  void RunPendingOpens();
  // The file dialogs, owned by this window; false when cancelled.
  bool RunOpenFileDlg(std::string &name);
  bool RunSaveFileDlg(std::string &name);
  // After every load: the recent list follows (an invalid file leaves it, in memory only).
  void NotesFileLoaded(const std::string &path, bool invalid);
  // Automatic pasting may take the clipboard's content now.
  bool AutoPasteAllowed() const;
  // The one way clipboard text enters a record: CF_TEXT read within its block, inserted at the
  // selection (placement 0) or as automatic pasting places it (1 caret, 2 top, 3 bottom).
  bool PasteClipboardText(uint8_t placement);
  bool Busy() const;
  // A message box of the window: no owner, task-modal, topmost, "Quillory Vorn".
  int AskOrTell(const char *text, UINT flags);

  // The editor.
  static LRESULT CALLBACK EditFilterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT EditFilter(UINT msg, WPARAM wParam, LPARAM lParam);
  bool EB_OnKeyDown(WPARAM key);
  void EB_OnChange();
  void EB_OnSelectionChange();
  std::string EditorText() const;
  std::string EditorTextPrefix(uint32_t maxChars) const;
  void SetEditorText(const std::string &text);
  bool EditorModified() const;
  bool EditorIsBlank() const;
  void SetEditorModified(bool modified);
  bool SelectionEmpty() const;
  bool ClipboardHasText() const;

  // Buttons and menus.
  void EnableButton(int id, bool enabled);
  void SetButtonDown(int id, bool down);
  void PopupBelowButton(HMENU menu, int buttonId);
  // A command id for an item of `menu` that reaches `handler` with `tag` (0 when none is left).
  UINT RegisterDynamicItem(HMENU menu, int tag, const std::string &hint, TNotesMenuHandler handler);
  UINT AddHandlerItem(HMENU menu, const std::string &caption, int tag, int imageIndex,
                      const std::string &hint, TNotesMenuHandler handler, HIMAGELIST images = nullptr);
  void EnableMenuCommand(UINT id, bool enabled);
  std::string FileCaptionNow() const { return FileCaption(NotesFilePath(), true); }
  void RenewCaption();

  // The store and the files.
  struct TImpl;
  TImpl *impl_;

  TRecentFiles recent_;
  bool showAtStart_ = false;
  // Loads, saves and questions in progress: requests from other processes wait for them.
  int busy_ = 0;
  std::deque<std::string> pendingOpens_;
  UINT_PTR pendingTimer_ = 0;
  HFONT font_ = nullptr;
  HIMAGELIST buttonImages_ = nullptr;
  HIMAGELIST menuImages_ = nullptr;
  struct TDynamicItem {
    HMENU menu;
    int tag;
    std::string hint;
    TNotesMenuHandler handler;
  };
  std::vector<TDynamicItem> dynamicItems_;
  std::vector<size_t> freeItems_;
  // The state the hidden window takes when it is first shown.
  TWindowState pendingState_ = TWindowState::Normal;
  bool swallowChar_ = false;

  class TBusy {
   public:
    explicit TBusy(TWhereIsYourSmile &w) : w_(w) { ++w_.busy_; }
    ~TBusy() { --w_.busy_; }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

   private:
    TWhereIsYourSmile &w_;
  };
};

namespace quill {
// The one notes browser of the process, set by the program body while the window exists.
extern TWhereIsYourSmile *NotesWindow;
}  // namespace quill
