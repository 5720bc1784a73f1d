// The board form: a viewer of the clips stack inside the browser's window (a list of clips with a
// preview pane, or the collected text of the "Riverurov" board), its tool bar, the commands it
// merges into the browser's menu bar and the state it writes into the browser's status bar.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <memory>
#include <string>
#include <vector>

#include "common/QLProfiles.h"
#include "common/clipsRiverurov.h"
#include "common/QLProtocol.h"
#include "folder/QFBoardLogic.h"
#include "folder/QFViews.h"
#include "folder/QF_BoardDrag.h"

class TQuillBoard final : public TViewForm {
 public:
  TQuillBoard(int boardIndex, IShellBrowser *browser);
  ~TQuillBoard() override;
  bool Create(HWND parent) override;
  int BoardIndex() const { return boardIndex_; }
  bool TextMode() const { return textMode_; }

  enum class TPanel { None, Nothing, Text, Image, Error };

  // What tests look at.
  HWND ToolBarMain() const { return toolbar_; }
  HWND TheList() const { return list_; }
  HWND TheText() const { return memo_; }
  HWND Spliter() const { return splitter_; }
  HWND InfoPane() const { return pane_; }
  HWND ToolBarInfoPane() const { return paneToolbar_; }
  HWND ComboProfile() const { return combo_; }
  HWND PreviewTextWnd() const { return previewText_; }
  HWND PreviewErrorMsg() const { return errorMsg_; }
  HWND TheImg() const { return image_; }
  HWND StatusBar() const { return status_; }
  TPanel ShownPanel() const { return shown_; }
  bool Active() const { return active_; }
  bool Paused() const { return paused_; }
  bool PlainText() const { return plainText_; }
  uint32_t ProfileId() const { return profile_.Id; }
  bool DragClipsAsFiles() const { return dragAsFiles_; }
  bool Responding() const { return responding_; }
  bool ClipIsUsable() const;
  int SelectedRow() const;
  SIZE ImageSize() const { return imageSize_; }
  const std::vector<std::string> &ClipTexts() const { return clipTexts_; }
  TDropClipSrc *DragSource() const { return drag_.Source(); }
  TBoardDropTarget *DropTarget() const { return drag_.Target(); }
  bool DragPending() const { return dragPending_; }
  // Tool bar button ids (WM_COMMAND from the tool bar carries them with the bar as lParam).
  enum TButton : UINT {
    BtnLoadClip = 1001, BtnSaveClip, BtnDelete, BtnCopy, BtnPlainTextMode, BtnPauseRun, BtnStop,
    BtnHelp, BtnCloseInfo,
  };
  static const char *ButtonHint(UINT id, bool running);

  // Clipboard-format-independent operations, as the user reaches them.
  void ExecuteCommand(UINT id);

  // Loads the files in order, stopping at the first failure; the rows follow once, at the end.
  void LoadClipFiles(const std::vector<std::string> &files);

  // The text board (QF_TextBoard.cpp): what the user does with the collected text.
  void TextCopy();
  void TextDelete();
  void TextCut();
  void TextPaste();
  void TextSelectAll();
  HMENU MenuTheText() const { return menuTheText_; }
  bool MemoHoldsCollectedText() const { return textTaken_; }
  bool MemoHasUnwrittenEdits() const { return textDirty_; }
  bool MemoIsGrey() const { return textGrey_; }
  unsigned IgnoreBufChanged() const { return ignoreBufChanged_; }
  // The write-back waiting on this thread's timer belongs to this form.
  bool WriteBackPending() const;
  // Sent to the form by its memo and the write-back timer, so the work runs inside the form's
  // own handler: wParam an action, lParam the key.
  static constexpr UINT WMTextBoardAction = WM_APP + 0x518;

 protected:
  void HandleMessage(TMessage &msg) override;
  void WMInitBrowserControls_(TMessage &msg) override;
  void OnUIDeactivate() override;

 private:
  // Creation and layout.
  bool CreateControls();
  void LoadSettings();
  void Layout();
  int ToolbarHeight() const;
  int CloseButtonHeight() const;
  int MaxPaneHeight() const;
  void ApplyShownPaneHeight();
  void SaveViewSettings();

  // Notifications.
  void WMRiverurovActivated();
  void WMRiverurovDeactivated();
  void WMRiverurovBufChanged();
  void WMPauseStatusChanged(WPARAM wParam);
  void WMClipsStackChanged();
  void WMPlainTextModeChanged(WPARAM wParam);
  void WMProfileChanged(WPARAM wParam);
  void WMDragClipsAsFilesChanged(WPARAM wParam);

  // A pass: a run of requests that describes one state of the stack. It stops at the first
  // request the owner leaves unanswered, and when a nested pass (1330 sent while one of our
  // requests waits) or the form's destruction came in between.
  unsigned BeginPass();
  bool Current(unsigned pass) const { return pass == pass_ && alive_; }
  bool Answered(unsigned pass);
  void EndPass(unsigned pass);

  void RefreshAll(bool fetch);
  bool ReadEngineState(unsigned pass);
  bool RebuildClipList(unsigned pass);
  bool RefreshPreview(bool fetch, bool force, unsigned pass);
  void ReloadCollectedText();
  // Text board (QF_TextBoard.cpp).
  struct TMemoSnapshot {
    std::string Text;
    bool Taken = false;
    TCollectedTextState Base{};
  };
  void InitTextBoard(const char *startText);
  void FinishTextBoard();
  void ShowMemoPlaceholder(const char *text);
  TMemoSnapshot SaveMemo();
  void RestoreMemo(const TMemoSnapshot &saved);
  std::string MemoText() const;
  void SetMemoText(const std::string &text, bool keepSelection);
  void MergeCollectedText();
  void ShowCollectedLength(DWORD length);
  COLORREF MemoTextColor() const;
  void ScheduleWriteBack(UINT delay);
  void WriteBackNow();
  // Before the memo stops showing its edits: written back, or kept to be written later.
  void WriteOrKeepEdits();
  void OpenTextMenu(POINT screen);
  void TextBoardAction(WPARAM action, LPARAM key);
  static bool MemoMessage(TQuillBoard *self, HWND memo, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result);
  static void CALLBACK WriteBackTimerProc(HWND, UINT, UINT_PTR id, DWORD);
  void UpdateButtons();
  void UpdateMenuStates();
  void UpdateStatusBar(unsigned pass);
  void SetStatus(const std::string &part0, const std::string &part1);

  void ShowPanel(TPanel panel);
  void ShowError(const char *text);
  void ShowTextPreview(int row);
  void DrawPicture(bool fetched);
  void OnSelectionChanged();
  void SelectRow(int row, bool focus);

  // Commands.
  void DeleteSelected();
  void ActivateSelected();
  void SaveSelected();
  void LoadFromFiles();
  bool LoadBatch(const std::vector<std::string> &files);
  void PlainTextToggle();
  void Pause();
  void Run();
  void Stop();
  void PauseOrRun();
  void SelectProfile(int id);
  void ShowPreviewPane(bool show);
  void ToggleGridLines();
  void ToggleToolbar();
  void ToggleDragAsFiles();
  void OpenListMenu(POINT screen);
  bool StartMainProgram(const std::string &parameters);
  int RowOfKey(uint64_t key, int around) const;

  // The list's mouse handlers: where a drag of the selected clip starts.
  void ListMouseDown(POINT pt);
  void ListMouseUp();
  // True when a drag ran: the form may be gone after it.
  bool ListMouseMove(POINT pt, bool ctrl);
  bool StartClipDrag(int row, bool asFiles);
  // Files dropped on the list: loaded once the drop has returned.
  void LoadDroppedFiles();

  // Splitter.
  void SplitterDown(POINT client);
  void SplitterMove(POINT client);
  void SplitterUp();

  void OnControlCommand(HWND control, WORD code, WORD id);
  void OnNotify(NMHDR *header, TMessage &msg);
  void OnMenuSelect(TMessage &msg);

  static LRESULT CALLBACK ChildProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

  int boardIndex_;
  std::string boardName_;
  bool textMode_ = false;
  DWORD viewerId_ = 0;
  bool alive_ = true;
  bool active_ = false;
  bool paused_ = false;
  bool plainText_ = false;
  TClipProfile profile_ = Profiles[0];
  bool responding_ = true;
  unsigned pass_ = 0;
  bool rebuilding_ = false;
  bool loadingFiles_ = false;
  // Files dropped or chosen while others still load: loaded after them, in their turn.
  std::vector<std::vector<std::string>> pendingLoads_;
  bool changedWhileLoading_ = false;
  std::vector<std::string> clipTexts_;
  std::vector<uint64_t> rowKeys_;
  std::vector<TClipRow> newRows_;
  std::vector<std::string> newTexts_;
  std::vector<uint64_t> newKeys_;
  bool activateRequested_ = false;
  unsigned ignoreBufChanged_ = 0;
  // Text board: the memo took in the collected text (else it shows a placeholder), the state of
  // the collected text it is based on, edits not yet written back, grey text while inactive.
  bool textTaken_ = false;
  TCollectedTextState textBase_{};
  bool textDirty_ = false;
  bool textGrey_ = true;
  bool swallowChar_ = false;
  HMENU menuTheText_ = nullptr;
  HWND status_ = nullptr;
  bool dragAsFiles_ = false;
  bool gridLines_ = true;
  bool toolbarVisible_ = true;
  bool paneVisible_ = true;
  int storedPaneHeight_ = 64;
  int paneHeight_ = 64;
  bool splitterDragging_ = false;
  int splitterStartY_ = 0;
  int splitterStartHeight_ = 0;
  bool dragPending_ = false;
  int dragRow_ = -1;
  POINT dragPoint_{};
  TBoardDragDrop drag_;

  // The selected clip's last fetched records, and whose they are.
  std::unique_ptr<TClipInfoRecord> clipInfo_;
  std::unique_ptr<uint8_t[]> preview_;
  std::unique_ptr<TClipInfoRecord> rowInfo_;  // reused by the rebuild
  bool infoFetched_ = false;
  bool previewFetched_ = false;
  int shownWidth_ = 0;
  SIZE imageSize_{0, 0};
  HBITMAP imageBitmap_ = nullptr;

  HFONT font_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND combo_ = nullptr;
  HWND list_ = nullptr;
  HWND memo_ = nullptr;
  HWND splitter_ = nullptr;
  HWND pane_ = nullptr;
  HWND paneToolbar_ = nullptr;
  HWND previewNothing_ = nullptr;
  HWND previewText_ = nullptr;
  HWND previewImg_ = nullptr;
  HWND image_ = nullptr;
  HWND previewError_ = nullptr;
  HWND errorImg_ = nullptr;
  HWND errorMsg_ = nullptr;
  TPanel shown_ = TPanel::None;
  HIMAGELIST toolbarImages_ = nullptr;
  HIMAGELIST clipIcons_ = nullptr;
  HIMAGELIST closeGlyph_ = nullptr;
  HICON errorIcon_ = nullptr;
  HMENU menuTheList_ = nullptr;
};
