/*
 * Implements the board list's drag-and-drop in both directions. PrepareClip fills TDropClipSrc
 * with the formats of one stack clip and keeps that clip's info record. Each later DoGetData
 * re-reads the record through StillTheClip before it renders a brick, a one-entry file group
 * descriptor, or the clip saved to a temporary file and read back. TBoardDropTarget accepts only
 * CF_HDROP: it parses the names with FileNamesOfDrop, queues them and posts a message, and the
 * form then drains the queue through TakeDrops in LoadDroppedFiles. TBoardDragDrop owns the source
 * and the list's registration, and its Detach must run while the list window still exists.
 */
#include "folder/QF_BoardDrag.h"

#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "common/QLCoreDefs.h"
#include "common/clipsRiverurov.h"
#include "common/registry.h"
#include "folder/QFBoardLogic.h"
#include "folder/QFServer.h"
#include "folder/QF_Board.h"
#include "pictures/imgmngr_core.h"

// RenderDescriptor fills a block of exactly sizeof(FILEGROUPDESCRIPTORA) bytes holding one entry,
// so these checks fix the ANSI layout it writes: a 336-byte structure with the first name at byte
// 76.
static_assert(sizeof(FILEGROUPDESCRIPTORA) == 336);
static_assert(offsetof(FILEGROUPDESCRIPTORA, fgd[0].cFileName) == 76);

namespace {

// The engine never holds more formats per clip than it captures; a larger count is not trusted.
constexpr DWORD MaxBricksAsked = 1024;
// Caps the names taken from one CF_HDROP block, so an oversized list stops at 65536 entries
// instead of growing the vector without bound.
constexpr size_t MaxDroppedNames = 65536;

// Shows the box with no owner window, task-modal and topmost, because the drag's errors arise
// while the target, not this form, has the mouse.
void DragMessage(const char *text) {
  MessageBoxA(nullptr, text, QLMessageCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
}

// Must be called straight after an owner request, before any other API call can overwrite the last
// error; a timeout there means the owner did not answer.
bool OwnerSilent() { return GetLastError() == ERROR_TIMEOUT; }

// Same clip: the facts and the text (bytes past the text's end are whatever the buffer held).
bool SameClip(const TClipInfoRecord &a, const TClipInfoRecord &b) {
  // Everything before Text is compared byte for byte. The text is compared only up to its
  // terminator, bounded by ClipInfoTextLastByte, so two reads of the same clip are equal even if
  // stale bytes follow the text. For example, "ab\0x" and "ab\0y" both give length 2 and compare
  // equal.
  if (std::memcmp(&a, &b, offsetof(TClipInfoRecord, Text)) != 0) return false;
  const size_t la = strnlen(a.Text, ClipInfoTextLastByte - offsetof(TClipInfoRecord, Text));
  const size_t lb = strnlen(b.Text, ClipInfoTextLastByte - offsetof(TClipInfoRecord, Text));
  return la == lb && std::memcmp(a.Text, b.Text, la) == 0;
}

// Owns a temporary file's path and deletes the file when it goes out of scope, unless Forget
// cleared the path first. It is not copyable, so the file is deleted at most once.
class TTempFile {
 public:
  explicit TTempFile(std::string path) : path_(std::move(path)) {}
  ~TTempFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  TTempFile(const TTempFile &) = delete;
  TTempFile &operator=(const TTempFile &) = delete;
  const std::string &Path() const { return path_; }
  // Once a handle that deletes it at its closing is open.
  void Forget() { path_.clear(); }

 private:
  std::string path_;
};

// A read straight into pages never touched costs several times more than the read itself (the
// kernel faults them in one by one in the middle of its copy); one write per page first is cheap.
void TouchPages(uint8_t *bytes, DWORD size) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  // Falls back to 4096 when the page size comes back as 0; with a step of 0 the loop below would
  // never end.
  const DWORD page = system.dwPageSize ? system.dwPageSize : 4096;
  // The volatile store keeps the compiler from dropping writes that the following ReadFile
  // overwrites anyway.
  for (DWORD at = 0; at < size; at += page) static_cast<volatile uint8_t *>(bytes)[at] = 0;
}

// The temporary file goes with its handle's closing, which the target need not wait for: deleting
// a file of some megabytes just written takes milliseconds. The thread keeps this code loaded.
DWORD WINAPI CloseInBackground(void *file) {
  HMODULE self = nullptr;
  // Takes the module handle without adding a reference, because CloseLater already added the one
  // that FreeLibraryAndExitThread releases here.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&CloseInBackground), &self);
  CloseHandle(static_cast<HANDLE>(file));
  // Releases the module reference and ends the thread in one call, so the module cannot be
  // unloaded while this thread's code still runs; the return is never reached.
  FreeLibraryAndExitThread(self, 0);
  return 0;
}

// Passes the handle to a new thread together with a module reference taken here. If the reference
// cannot be taken or the thread does not start, the handle is closed on this thread instead, and a
// reference already taken is released first.
void CloseLater(HANDLE file) {
  HMODULE self = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&CloseInBackground),
                         &self)) {
    if (HANDLE thread = CreateThread(nullptr, 0, &CloseInBackground, file, 0, nullptr)) {
      CloseHandle(thread);
      return;
    }
    FreeLibrary(self);
  }
  CloseHandle(file);
}

}  // namespace

// Reads the stored date and index, lets NextClipFileName derive the next name from today's day
// number, and writes the returned pair back before returning the name. The next call therefore
// starts from this call's index.
std::string TakeNextClipFileName() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const TClipFileName next =
      NextClipFileName(DayNumber(now.wYear, now.wMonth, now.wDay),
                       RegReadIntDef(QLRootHKey, QLBoardsKey, "LastClipFilenameDate", 0),
                       RegReadIntDef(QLRootHKey, QLBoardsKey, "LastClipFilenameIndex", 0));
  RegWriteInt(QLRootHKey, QLBoardsKey, "LastClipFilenameIndex", true, next.Index);
  RegWriteInt(QLRootHKey, QLBoardsKey, "LastClipFilenameDate", true, next.Date);
  return next.Name;
}

// ---- TDropClipSrc -----------------------------------------------------------------------------

TDropClipSrc *TDropClipSrc::Create(void *ownerForm) { return new (std::nothrow) TDropClipSrc(ownerForm); }

// Offers only the copy effect. The three cursors come from the server module's resources; a cursor
// that fails to load stays null, and CursorHandler then falls back to the default cursors.
TDropClipSrc::TDropClipSrc(void *ownerForm)
    : TDropSource(ownerForm), info_(new TClipInfoRecord{}), check_(new TClipInfoRecord{}) {
  OnFeedback = [this](TDropSource *, DWORD effect, bool &useDefaultCursors) {
    CursorHandler(effect, useDefaultCursors);
  };
  Dragtypes = DragTypeBit(dtCopy);
  SetImages(nullptr);
  const HINSTANCE instance = qfserver::Instance();
  cursors_[CursorPlainText] = LoadCursorA(instance, "DragDropCursor_PlainText");
  cursors_[CursorAsFile] = LoadCursorA(instance, "DragDropCursor_asFile");
  cursors_[CursorPlainTextAsFile] = LoadCursorA(instance, "DragDropCursor_PlainText_asFile");
}

// First clears every piece of earlier state, so a failed call leaves no formats and hasInfo_
// false, and DoGetData then renders nothing. It records the first brick of each format in bricks_.
// In plain-text mode it offers only CF_TEXT and CF_UNICODETEXT, plus the two file formats when
// asFiles is set.
bool TDropClipSrc::PrepareClip(int clipIndex, bool plainText, bool asFiles) {
  clipIndex_ = clipIndex;
  cursor_ = nullptr;
  ClearFormats();
  bricks_.clear();
  hasInfo_ = false;
  if (clipIndex < 0) return false;
  const DWORD clip = static_cast<DWORD>(clipIndex);
  if (!GetClipInfo(clip, info_.get())) return false;
  hasInfo_ = true;
  // BrickCount comes from the owner and is capped at MaxBricksAsked; the loop also stops once
  // MaxDragFormats formats are offered.
  const DWORD bricks = std::min<DWORD>(info_->BrickCount, MaxBricksAsked);
  for (DWORD b = 0; b < bricks && FormatCount() < MaxDragFormats; ++b) {
    const UINT format = GetBrickFormat(clip, b);
    // A timeout aborts the whole preparation, since the bricks already listed may not all belong
    // to one clip state.
    if (OwnerSilent()) {
      ClearFormats();
      hasInfo_ = false;
      return false;
    }
    // 0 is no format (an invalid index or a silent owner), and a clipboard format is 16 bits.
    if (format == 0 || format > 0xFFFF) continue;
    if (BrickOf(format) < 0) bricks_.emplace_back(format, b);
    // Metafiles are offered as TYMED_ENHMF and everything else as HGLOBAL; lindex -1 asks for the
    // whole content.
    if (!plainText || format == CF_TEXT || format == CF_UNICODETEXT)
      AddFormat(static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1,
                format == CF_ENHMETAFILE ? TYMED_ENHMF : TYMED_HGLOBAL);
  }
  if (asFiles) {
    // With lindex 0, these two server formats form the file pair that DoGetData sends to
    // RenderContents (format 0) and RenderDescriptor (format 1).
    AddFormat(static_cast<CLIPFORMAT>(qfserver::ClipboardFormat(0)), nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL);
    AddFormat(static_cast<CLIPFORMAT>(qfserver::ClipboardFormat(1)), nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL);
  }
  // The cursor follows the two flags. With neither flag set, cursor_ stays null and the default
  // drag cursors are used.
  if (asFiles && plainText)
    cursor_ = cursors_[CursorPlainTextAsFile];
  else if (plainText)
    cursor_ = cursors_[CursorPlainText];
  else if (asFiles)
    cursor_ = cursors_[CursorAsFile];
  // The formats must all be that clip's: the stack may have moved while they were asked for.
  if (!StillTheClip()) {
    ClearFormats();
    hasInfo_ = false;
    return false;
  }
  // Returns false when nothing was offered, for example plain text asked for a clip with no text
  // brick and without files.
  return FormatCount() > 0;
}

// Replaces the default cursors only for the copy effect, and only when PrepareClip chose a cursor.
void TDropClipSrc::CursorHandler(DWORD effect, bool &useDefaultCursors) {
  useDefaultCursors = true;
  if ((effect & DROPEFFECT_COPY) && cursor_) {
    useDefaultCursors = false;
    SetCursor(cursor_);
  }
}

// Scans bricks_ linearly; it holds at most one entry per format, because PrepareClip adds an entry
// only when BrickOf finds none.
LONG TDropClipSrc::BrickOf(UINT format) const {
  for (const auto &[f, index] : bricks_)
    if (f == format) return static_cast<LONG>(index);
  return -1;
}

// Reads the record of clipIndex_ again into check_ and compares it with the one PrepareClip
// stored. A failed read counts as another clip, so nothing is rendered.
bool TDropClipSrc::StillTheClip() {
  if (!hasInfo_ || clipIndex_ < 0) return false;
  if (!GetClipInfo(static_cast<DWORD>(clipIndex_), check_.get())) return false;
  return SameClip(*info_, *check_);
}

HRESULT TDropClipSrc::DoGetData(const FORMATETC &format, STGMEDIUM &medium) {
  // Resets medium first, so every failing return hands back an empty medium. Checks run in order:
  // aspect and offered format, then clip identity, then the medium the target accepts.
  medium = STGMEDIUM{};
  if (format.dwAspect != DVASPECT_CONTENT || !Offers(format)) return DV_E_FORMATETC;
  if (!StillTheClip()) return DV_E_FORMATETC;
  const UINT cf = format.cfFormat;
  const LONG brick = BrickOf(cf);
  // Renders a brick only when the target accepts the medium it is stored in: TYMED_ENHMF for
  // metafiles, TYMED_HGLOBAL for all others.
  if (brick >= 0 && (cf == CF_ENHMETAFILE ? (format.tymed & TYMED_ENHMF) != 0 : (format.tymed & TYMED_HGLOBAL) != 0))
    return RenderBrick(format, brick, medium);
  if (cf == qfserver::ClipboardFormat(1) && (format.tymed & TYMED_HGLOBAL)) return RenderDescriptor(medium);
  if (cf == qfserver::ClipboardFormat(0) && (format.tymed & TYMED_HGLOBAL)) return RenderContents(medium);
  return DV_E_FORMATETC;
}

HRESULT TDropClipSrc::RenderBrick(const FORMATETC &format, LONG brick, STGMEDIUM &medium) {
  const DWORD clip = static_cast<DWORD>(clipIndex_);
  const DWORD size = GetBrickSize(clip, static_cast<DWORD>(brick));
  // OwnerSilent is checked directly after GetBrickSize. A size of 0 or above MaxDragBrickBytes (8
  // MiB) fails before anything is allocated.
  if (OwnerSilent() || size == 0 || size > MaxDragBrickBytes) return E_FAIL;
  // Rendered straight into the block the target gets; not zeroed first, as every byte is written
  // (or the block freed).
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size);
  if (!block) return E_OUTOFMEMORY;
  void *bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  // GetBrickData writes exactly size bytes into the locked block.
  const BOOL read = GetBrickData(clip, static_cast<DWORD>(brick), size, bytes);
  // A change of the stack during the read would have given another clip's bytes.
  if (!read || !StillTheClip()) {
    GlobalUnlock(block);
    GlobalFree(block);
    return E_FAIL;
  }
  // For any format other than a metafile, the unlocked block itself is the medium, and the
  // receiver owns it from here on.
  if (format.cfFormat != CF_ENHMETAFILE) {
    GlobalUnlock(block);
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    return S_OK;
  }
  // Metafile bytes may come from any clip file: checked before the system reads them.
  imgcore::TEmfHeader header;
  HENHMETAFILE metafile = nullptr;
  // CheckEmf runs before SetEnhMetaFileBits builds the metafile. The block is freed in both cases,
  // and the target receives only the metafile handle.
  if (imgcore::CheckEmf(static_cast<const uint8_t *>(bytes), size, header) == imgcore::TEmfCheck::Ok)
    metafile = SetEnhMetaFileBits(size, static_cast<const BYTE *>(bytes));
  GlobalUnlock(block);
  GlobalFree(block);
  if (!metafile) return E_FAIL;
  medium.tymed = TYMED_ENHMF;
  medium.hEnhMetaFile = metafile;
  return S_OK;
}

HRESULT TDropClipSrc::RenderDescriptor(STGMEDIUM &medium) {
  // Builds a descriptor with one entry from zeroed memory. A dwFlags of 0 marks none of the
  // optional fields as valid. The name is a fresh default clip file name plus ".qlsi", cut to
  // MAX_PATH by lstrcpynA, and every call uses up one counter value.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT | GMEM_SHARE, sizeof(FILEGROUPDESCRIPTORA));
  if (!block) return E_OUTOFMEMORY;
  auto *descriptor = static_cast<FILEGROUPDESCRIPTORA *>(GlobalLock(block));
  descriptor->cItems = 1;
  descriptor->fgd[0].dwFlags = 0;
  const std::string name = TakeNextClipFileName() + ".qlsi";
  lstrcpynA(descriptor->fgd[0].cFileName, name.c_str(), MAX_PATH);
  GlobalUnlock(block);
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  return S_OK;
}

// Saves the clip to a new temporary file, reopens it as delete-on-close, reads it whole into a
// fixed block and hands that block over. The file disappears when its handle is closed on a
// background thread.
HRESULT TDropClipSrc::RenderContents(STGMEDIUM &medium) {
  char folder[MAX_PATH] = "";
  char name[MAX_PATH] = "";
  const DWORD folderLength = GetTempPathA(MAX_PATH, folder);
  // GetTempPathA returns the needed length when the buffer is too small, so MAX_PATH or more means
  // the folder did not fit. With uUnique 0, GetTempFileNameA creates the empty file, which
  // TTempFile deletes on every failure from here on.
  if (folderLength == 0 || folderLength >= MAX_PATH || !GetTempFileNameA(folder, "", 0, name)) {
    DragMessage(DragSaveFailedText);
    return DV_E_FORMATETC;
  }
  // Deleted on every path.
  TTempFile temp(name);
  if (!SaveClip(static_cast<DWORD>(clipIndex_), temp.Path().c_str())) {
    DragMessage(DragSaveFailedText);
    return DV_E_FORMATETC;
  }
  // Saved while the stack moved: it may hold another clip.
  if (!StillTheClip()) return DV_E_FORMATETC;
  // DELETE access is required for FILE_FLAG_DELETE_ON_CLOSE. Sharing only read access keeps other
  // openers from writing the file while it is read.
  HANDLE file = CreateFileA(temp.Path().c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // Once the open succeeds, closing the handle deletes the file, so TTempFile must not delete it
  // as well. If the open failed, TTempFile still deletes the file on return.
  if (file != INVALID_HANDLE_VALUE) temp.Forget();
  LARGE_INTEGER size{};
  // The size must be positive and at most MaxDragFileBytes (256 MiB), which also keeps the DWORD
  // cast below exact.
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) || size.QuadPart <= 0 ||
      size.QuadPart > MaxDragFileBytes) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DragMessage(DragReadFailedText);
    return E_FAIL;
  }
  const DWORD total = static_cast<DWORD>(size.QuadPart);
  // With GMEM_FIXED, GlobalLock returns the block's own address, which is then touched and read
  // into.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_SHARE, total);
  if (!block) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  auto *bytes = static_cast<uint8_t *>(GlobalLock(block));
  TouchPages(bytes, total);
  DWORD done = 0;
  // ReadFile may return fewer bytes than asked. A zero-byte read (end of file) or an error ends
  // the loop with done short of total, and the render then fails.
  while (done < total) {
    DWORD got = 0;
    if (!ReadFile(file, bytes + done, total - done, &got, nullptr) || got == 0) break;
    done += got;
  }
  GlobalUnlock(block);
  // The close, and with it the file's deletion, runs in the background so the target's GetData
  // call does not wait for it.
  CloseLater(file);
  if (done != total) {
    GlobalFree(block);
    DragMessage(DragReadFailedText);
    return E_FAIL;
  }
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  return S_OK;
}

// ---- dropped files ----------------------------------------------------------------------------

std::vector<std::string> FileNamesOfDrop(const void *block, size_t size) {
  // Copies the DROPFILES header with memcpy, because the block need not be aligned, then walks the
  // names from pFiles without ever reading past size. An offset that points inside the header, or
  // at or beyond the end, gives no names.
  std::vector<std::string> names;
  if (!block || size < sizeof(DROPFILES)) return names;
  DROPFILES head;
  std::memcpy(&head, block, sizeof head);
  if (head.pFiles < sizeof(DROPFILES) || head.pFiles >= size) return names;
  const auto *bytes = static_cast<const uint8_t *>(block);
  size_t at = head.pFiles;
  // For wide names, each character is copied out one at a time until a zero. A name with no zero
  // before the end, or an empty name (the list's closing double zero), ends the list.
  if (head.fWide) {
    while (names.size() < MaxDroppedNames && at + sizeof(wchar_t) <= size) {
      std::wstring wide;
      bool ended = false;
      for (; at + sizeof(wchar_t) <= size; at += sizeof(wchar_t)) {
        wchar_t c;
        std::memcpy(&c, bytes + at, sizeof c);
        if (c == 0) {
          ended = true;
          at += sizeof(wchar_t);
          break;
        }
        wide += c;
      }
      if (!ended || wide.empty()) break;
      // The first call only measures the ANSI length; the second converts into a string of exactly
      // that size, so no terminator is stored in it.
      const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
      std::string name(static_cast<size_t>(std::max(n, 0)), '\0');
      WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), name.data(), n, nullptr, nullptr);
      names.push_back(std::move(name));
    }
  } else {
    while (names.size() < MaxDroppedNames && at < size) {
      const auto *start = reinterpret_cast<const char *>(bytes + at);
      // strnlen is bounded by the bytes left. A length equal to that bound means no terminator
      // lies inside the block.
      const size_t length = strnlen(start, size - at);
      if (length == size - at || length == 0) break;  // unterminated, or the list's end
      names.emplace_back(start, length);
      at += length + 1;
    }
  }
  return names;
}

STDMETHODIMP TBoardDropTarget::DragEnter(IDataObject *data, DWORD, POINTL, DWORD *effect) {
  try {
    // Decides acceptance once per drag: only data that offers CF_HDROP in an HGLOBAL is accepted,
    // and DragOver reuses accept_. Exceptions become E_UNEXPECTED, since none may cross the COM
    // boundary.
    if (!effect) return E_INVALIDARG;
    accept_ = false;
    if (data) {
      FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      accept_ = data->QueryGetData(&format) == S_OK;
    }
    *effect = accept_ && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

STDMETHODIMP TBoardDropTarget::DragOver(DWORD, POINTL, DWORD *effect) {
  if (!effect) return E_INVALIDARG;
  *effect = accept_ && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

STDMETHODIMP TBoardDropTarget::DragLeave() {
  accept_ = false;
  return S_OK;
}

STDMETHODIMP TBoardDropTarget::Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) {
  try {
    if (!effect) return E_INVALIDARG;
    // The allowed effects are saved before *effect is set to none, so every early return reports
    // that nothing was dropped.
    const DWORD offered = *effect;
    *effect = DROPEFFECT_NONE;
    accept_ = false;
    if (!data) return E_INVALIDARG;
    // A source that does not allow copying gets S_OK with no effect; this is not an error.
    if (!(offered & DROPEFFECT_COPY)) return S_OK;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return S_OK;
    std::vector<std::string> names;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
      if (const void *block = GlobalLock(medium.hGlobal)) {
        // GlobalSize may exceed the bytes written; FileNamesOfDrop stops at the list's double zero
        // either way.
        names = FileNamesOfDrop(block, GlobalSize(medium.hGlobal));
        GlobalUnlock(medium.hGlobal);
      }
    }
    // The names are copied out before the medium is released, and nothing is loaded here, so the
    // dragging program is freed at once.
    ReleaseStgMedium(&medium);
    if (names.empty()) return S_OK;
    // Loaded once the drag has ended: the dragging program does not wait for the owner.
    drops_.push_back(std::move(names));
    PostMessageA(notify_, message_, 0, 0);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

std::vector<std::vector<std::string>> TBoardDropTarget::TakeDrops() {
  std::vector<std::vector<std::string>> drops;
  // The swap leaves drops_ empty and returns every queued drop in arrival order.
  drops.swap(drops_);
  return drops;
}

// ---- the form's part --------------------------------------------------------------------------

TBoardDragDrop::~TBoardDragDrop() { Detach(); }

void TBoardDragDrop::Create(void *form, HWND formWnd, HWND list, UINT dropMessage) {
  // Creates the source once per object. The target is created only for a non-null list not yet
  // registered; in text mode the form passes a null list, so only the source exists.
  if (!source_) source_ = TDropClipSrc::Create(form);
  if (!list || registered_) return;
  TBoardDropTarget *target = new (std::nothrow) TBoardDropTarget(formWnd, dropMessage);
  if (!target) return;
  *target_.Put() = target;
  // Needs OLE on this thread, as a browser has it.
  if (RegisterDragDrop(list, target) == S_OK) registered_ = list;
}

void TBoardDragDrop::Detach() {
  // Revokes the registration first, so no drop can reach a target that is being released; then
  // drops the target reference and the source's owner reference through Free. A second call does
  // nothing more, since each member is nulled after its release.
  if (registered_) RevokeDragDrop(registered_);
  registered_ = nullptr;
  target_.Reset();
  if (source_) source_->Free();
  source_ = nullptr;
}

bool TQuillBoard::StartClipDrag(int row, bool asFiles) {
  TDropClipSrc *source = drag_.Source();
  // Returns true whenever a source exists, even when PrepareClip offered nothing, so the mouse
  // move counts as handled. keep holds an extra reference on the data object across Execute.
  if (!source) return false;
  // The browser may let go of the form during the drag's loop: it is deleted after it.
  THold hold(*this);
  TComPtr<IDataObject> keep = TComPtr<IDataObject>::Share(source);
  // Plain text applies only when the profile allows it and the engine's plain-text mode is on.
  if (!source->PrepareClip(row, profile_.AppliesPlainText && plainText_, asFiles)) return true;
  source->Execute();
  return true;
}

void TQuillBoard::LoadDroppedFiles() {
  TBoardDropTarget *target = drag_.Target();
  if (!target) return;
  // Loads the queued drops in order. It stops at once if the form was destroyed during a load,
  // since nothing of the form may be touched then.
  for (const std::vector<std::string> &files : target->TakeDrops()) {
    LoadClipFiles(files);
    if (!alive_) return;
  }
}
