// TClipperWnd: the hidden window that owns the clips stack, sits in the clipboard viewer chain,
// answers the viewers' requests (relayed by Riverurov) and the keyboard monitor's keystrokes.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "common/QLWindow.h"
#include "engine/ClipperClip.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperStack.h"

inline constexpr char ClipperWndClassName[] = "TClipperWnd";
inline constexpr char ClipsStackFolderName[] = "ClipsStack";

class TClipperWnd : public TWindow {
 public:
  TClipperWnd() = default;
  ~TClipperWnd() override;

  // Creates the window; OnCreate runs inside. `programDir` is the program's folder without a
  // trailing backslash.
  bool Create(const std::string &programDir);

  // ---- stack operations (the tray menu, the keyboard selection and viewers use these) -------
  void CaptureNow();
  void RestoreTop();
  TMultyClip &PushClip() { return Stack.PushClip(); }
  void DeleteClip(uint32_t index) { Stack.DeleteClip(index); }
  void DropDuplicateOf(uint32_t index) { Stack.DropDuplicateOf(index); }
  void DropRejected(bool refresh);
  void StackChanged();
  void Select(uint32_t index);
  void ActivateSelected();
  void ClearStack(bool silent);
  void RemoveLatest();
  void Pause();
  void Resume();
  void SetPlainText(bool on);
  void SelectProfile(uint32_t id);
  void SetProfileQuietly(uint32_t id);
  bool ContentMatchesProfile() const;
  // Reads a clip file onto the top of the stack (engine/ClipFileWnd.cpp); a failed load changes
  // nothing on the stack.
  bool LoadClipFile(const std::string &path, bool putOnClipboard, bool showError);

  // ---- keystroke selection (engine/ClipperSelectionWnd.cpp) ---------------------------------
  void StartSelection();
  void EndSelection(bool rearm);
  void ShowCurrent();
  void Next();
  void Previous();
  void ToggleBrowse();
  void ActivateCurrent();
  // Also the tray menu's quick view, with its own point and flags.
  void ShowClipPopup(uint32_t index, int x, int y, int flags);
  std::string ClipCaption(uint32_t index) const;
  std::string ClipText(uint32_t index) const;

  uint32_t Count() const { return Stack.Count(); }
  TMultyClip *Clip(uint32_t index) const { return Stack.Clip(index); }

  // ---- state -----------------------------------------------------------------------------
  std::string ClipsStackDir;
  uint32_t ActivationCount = 0;
  bool KeyHeld = false;
  uint32_t ListenedKey = 0;
  UINT_PTR ActivationTimer = 0;
  bool Armed = false;
  bool BrowseStack = true;
  bool BrowsePages = false;
  uint32_t SelectedClip = 0;
  uint32_t SelectedPage = 0;
  HWND NextViewer = nullptr;
  bool OwnWrite = false;
  UINT_PTR RestoreTimer = 0;
  UINT_PTR CaptureTimer = 0;
  // Tries left when another program holds the clipboard open as the capture runs.
  int CaptureRetriesLeft = 0;
  // The clipboard sequence number of a private copy left uncaptured; 0 when none.
  DWORD PrivateSequence = 0;
  // A private copy is still what the clipboard holds: the engine leaves it alone.
  bool PrivateCopyShowing() const {
    return PrivateSequence != 0 && GetClipboardSequenceNumber() == PrivateSequence;
  }
  uint32_t SeekClip = 0;
  uint32_t SeekBrick = 0;
  TClipsStack Stack;

 protected:
  void Dispatch(TMessage &msg) override;

 private:
  void OnCreate();
  void OnDestroy();
  void WMChangeCBChain(TMessage &msg);
  void WMDrawClipboard(TMessage &msg);
  void WMKeystroke(TMessage &msg);  // engine/ClipperSelectionWnd.cpp
  void StartActivationTimer(uint32_t delayMs);
  // Moves the selection to another item of the browsed list and shows it.
  void MoveTo(uint32_t index);
  // Puts the selected clip on the clipboard; false when there is none.
  bool PutSelectedOnClipboard(bool *busy = nullptr);
  void RaiseSelectedForLater();
  // The rest of ActivateSelected: the clip goes to the top and viewers hear of it.
  void RaiseSelected();
  // Owner requests of the viewers.
  void WMGetClipsCount(TMessage &msg);
  void WMGetClipInfo(TMessage &msg);
  void WMGetMemoryUsed(TMessage &msg);
  void WMPlainTextModeIsOn(TMessage &msg);
  void WMDeleteClip(TMessage &msg);
  void WMActivateClip(TMessage &msg);
  void WMGetClipPreviewDIB(TMessage &msg);  // engine/imgmngr_clips.cpp
  void WMIsPaused(TMessage &msg);
  void WMGetCurrentProfileId(TMessage &msg);
  void WMSelectProfile(TMessage &msg);
  void WMGetBrickFormat(TMessage &msg);
  void WMGetBrickSize(TMessage &msg);
  void WMSeekBrick(TMessage &msg);
  void WMGetBrickData(TMessage &msg);
  void WMFindBrickFormat(TMessage &msg);
  void WMSaveClip(TMessage &msg);
  void WMLoadClip(TMessage &msg);

  enum class TCaptureOutcome { NotOpened, Refilled, Private, Captured };
  // CaptureNow's work while the clipboard is open.
  TCaptureOutcome CaptureOpenClipboard();
  void StartCaptureTimer();
  void StartRestoreTimer();
  void KillTimers();
  // Shows the selection pop-up again after the stack or the selected clip changed.
  void RefreshSelection() { ShowCurrent(); }

  bool created_ = false;
};

// OwnWrite set for one write or capture, and put back however the scope is left: a flag left
// set would stop every later capture.
class TOwnWriteScope {
 public:
  explicit TOwnWriteScope(bool &flag) : flag_(flag), outer_(flag) { flag = true; }
  ~TOwnWriteScope() { flag_ = outer_; }
  TOwnWriteScope(const TOwnWriteScope &) = delete;
  TOwnWriteScope &operator=(const TOwnWriteScope &) = delete;

 private:
  bool &flag_;
  bool outer_;
};

// The clip info record of request 1226 for one clip.
struct TClipInfoRecord;
void FillClipInfoRecord(const TMultyClip &clip, TClipInfoRecord &record);

// The one clips window of the program (null before it exists and after it is gone).
extern TClipperWnd *ClipperWnd;
