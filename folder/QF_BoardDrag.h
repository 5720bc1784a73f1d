// Drag-and-drop of the board: a clip dragged out of the list (its formats, plain text, or a clip
// file), and clip files dropped onto the list.
#pragma once
#include <windows.h>
#include <oleidl.h>

#include <memory>
#include <string>
#include <vector>

#include "common/QLProtocol.h"
#include "folder/DropSource.h"

// Bricks larger than the engine ever keeps are not asked for.
inline constexpr DWORD MaxDragBrickBytes = 8u * 1024 * 1024;
// A clip file read back for "FileContents": far above any clip the engine keeps.
inline constexpr DWORD MaxDragFileBytes = 256u * 1024 * 1024;

inline constexpr char DragSaveFailedText[] =
    "Can not perform save clip operation.\n\rPlease try again or try another device (path, filename).";
inline constexpr char DragReadFailedText[] =
    "Error detected while saving the clip.\n\rSaved file may be corrupted. Please, try to save it again.";

// The day's next default clip file name; every call advances the stored counter.
std::string TakeNextClipFileName();

// Fills the drag source with one clip of the owner's stack and renders its formats from the owner
// when a target asks, straight into the block the target gets. It remembers the clip's info
// record: when the index names another clip by the time a format is asked for (a copy, a delete
// or a duplicate removal moved the stack), nothing is rendered.
class TDropClipSrc final : public TDropSource {
 public:
  enum TCursorKind { CursorPlainText, CursorAsFile, CursorPlainTextAsFile, CursorKinds };
  // With the owner's reference (drop it with Free).
  static TDropClipSrc *Create(void *ownerForm);

  // False when the clip's info record could not be had (no drag then) or it offers nothing.
  bool PrepareClip(int clipIndex, bool plainText, bool asFiles);
  int ClipIndex() const { return clipIndex_; }
  HCURSOR Cursor(TCursorKind kind) const { return cursors_[kind]; }
  HCURSOR ChosenCursor() const { return cursor_; }

 protected:
  HRESULT DoGetData(const FORMATETC &format, STGMEDIUM &medium) override;

 private:
  explicit TDropClipSrc(void *ownerForm);
  ~TDropClipSrc() override = default;
  void CursorHandler(DWORD effect, bool &useDefaultCursors);
  bool StillTheClip();
  // The first brick of that format as PrepareClip found it (what FindBrickFormat answers), or -1.
  LONG BrickOf(UINT format) const;
  HRESULT RenderBrick(const FORMATETC &format, LONG brick, STGMEDIUM &medium);
  HRESULT RenderDescriptor(STGMEDIUM &medium);
  HRESULT RenderContents(STGMEDIUM &medium);

  HCURSOR cursors_[CursorKinds] = {};
  int clipIndex_ = -1;
  HCURSOR cursor_ = nullptr;
  bool hasInfo_ = false;
  std::unique_ptr<TClipInfoRecord> info_;
  std::unique_ptr<TClipInfoRecord> check_;
  // Format and index of each format's first brick: while the clip is the same its bricks are,
  // so a render needs no request to find its brick.
  std::vector<std::pair<UINT, DWORD>> bricks_;
};

// The list as a drop target for files (CF_HDROP): Drop only takes the names and tells the form
// by a posted message, so the dragging program never waits on the owner or its message box.
class TBoardDropTarget final : public IDropTarget, TRefCounted<TBoardDropTarget> {
 public:
  TBoardDropTarget(HWND notify, UINT message) : notify_(notify), message_(message) {}
  static const QITAB *QiTable() {
    static const QITAB table[] = {QITABENT(TBoardDropTarget, IDropTarget), {nullptr, 0}};
    return table;
  }
  QF_IUNKNOWN_METHODS

  STDMETHODIMP DragEnter(IDataObject *data, DWORD keys, POINTL at, DWORD *effect) override;
  STDMETHODIMP DragOver(DWORD keys, POINTL at, DWORD *effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject *data, DWORD keys, POINTL at, DWORD *effect) override;

  // The names of the drops not yet loaded, in order; emptied.
  std::vector<std::vector<std::string>> TakeDrops();

 private:
  friend class TRefCounted<TBoardDropTarget>;
  ~TBoardDropTarget() = default;
  HWND notify_;
  UINT message_;
  bool accept_ = false;
  std::vector<std::vector<std::string>> drops_;
};

// The file names of a CF_HDROP block, read within its bounds (ANSI or wide names).
std::vector<std::string> FileNamesOfDrop(const void *block, size_t size);

// What the board form holds of the drag-and-drop: the drag source, and the list's registration.
class TBoardDragDrop {
 public:
  TBoardDragDrop() = default;
  ~TBoardDragDrop();
  TBoardDragDrop(const TBoardDragDrop &) = delete;
  TBoardDragDrop &operator=(const TBoardDragDrop &) = delete;

  void Create(void *form, HWND formWnd, HWND list, UINT dropMessage);
  // Before the list goes: the registration is revoked and the owner's reference dropped.
  void Detach();
  TDropClipSrc *Source() const { return source_; }
  TBoardDropTarget *Target() const { return target_.Get(); }

 private:
  TDropClipSrc *source_ = nullptr;
  TComPtr<TBoardDropTarget> target_;
  HWND registered_ = nullptr;
};

// Posted to the form by its drop target.
inline constexpr UINT WMLoadDroppedFiles = WM_APP + 0x160;
