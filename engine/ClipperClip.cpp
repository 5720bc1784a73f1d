/*
 * Holds each clip as a linked list of bricks, one per clipboard format, whose data sit in
 * sharedbricks blocks, and keeps the clip's text, total size, checksum and brick count in step
 * with that list. Bricks are linked in only by AdoptBrick, which AddBrick and clipboard capture
 * reach after filling a block from bytes, a global block or an enhanced metafile. PutOnClipboard
 * prepares every block before emptying the clipboard. A nesting counter keeps one real
 * OpenClipboard across nested opens.
 */
#include "engine/ClipperClip.h"

#include <cstring>
#include <new>

#include "engine/ClipperEngine.h"
#include "common/SharedBrickBlocks.h"
#include "engine/PrivateCopies.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Registered formats live in 0xC000..0xFFFF; the standard ones have no name.
std::string RegisteredFormatName(uint32_t format) {
  // Outside that range, or when the system knows no name, the result is empty, which is how
  // standard formats are told apart later.
  if (format < 0xC000 || format > 0xFFFF) return {};
  char name[FormatNameBufferSize];
  const int length = GetClipboardFormatNameA(format, name, sizeof name);
  return length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string();
}

void FreeBrick(TClipData *brick) {
  sharedbricks::FreeBrickBlock(brick->Data);
  delete brick;
}

}  // namespace

TMultyClip::~TMultyClip() { ResetClip(*this); }

void ResetClip(TMultyClip &clip) {
  TClipData *brick = clip.FirstBrick;
  while (brick) {
    TClipData *next = brick->Next;
    FreeBrick(brick);
    brick = next;
  }
  // Flags are cleared too, so a caller marking a clip oversized does it after resetting;
  // SpacesOnly is 1 because empty text counts as blank.
  clip.Reserved = 0;
  clip.Flags = 0;
  clip.BrickCount = 0;
  clip.FirstBrick = nullptr;
  clip.TextLength = 0;
  clip.TotalSize = 0;
  clip.Kinds = 0;
  clip.Text.clear();
  clip.SpacesOnly = 1;
  clip.Checksum = 0;
}

namespace {

struct TClipText {
  std::string Text;
  uint32_t Length = 0;
  uint8_t SpacesOnly = 1;
};

TClipText MakeClipText(const char *data, uint32_t size) {
  // Another program's block need not end in a zero: never look beyond its size.
  const uint32_t limit = size < MaxClipTextLength ? size : MaxClipTextLength;
  uint32_t length = 0;
  while (length < limit && data[length] != '\0') ++length;
  TClipText text;
  text.Text.assign(data, length);
  text.Length = size < MaxClipTextLength + 1 ? length : size;
  // Only the kept Text is scanned: empty text, or text of spaces, tabs, CR and LF alone, leaves
  // SpacesOnly at 1.
  for (char c : text.Text) {
    if (!IsBlank(c)) {
      text.SpacesOnly = 0;
      break;
    }
  }
  return text;
}

// Cannot fail: the text was made beforehand.
void ApplyClipText(TMultyClip &clip, TClipText &text) {
  clip.Text.swap(text.Text);
  clip.TextLength = text.Length;
  clip.SpacesOnly = text.SpacesOnly;
}

}  // namespace

void SetClipTextFrom(TMultyClip &clip, const char *data, uint32_t size) {
  TClipText text = MakeClipText(data, size);
  ApplyClipText(clip, text);
}

namespace {

// Allocation failures, as the system reports them when it could not give a block or a handle.
bool LackOfMemory(DWORD error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
         error == ERROR_COMMITMENT_LIMIT || error == ERROR_NO_SYSTEM_RESOURCES;
}

// NotRendered skips one format; OutOfMemory makes the capture give up the whole copy.
enum class TBrickOutcome { Added, NotRendered, OutOfMemory };

TBrickOutcome AddBrickFrom(TMultyClip &clip, uint32_t format, const char *name, HANDLE handle,
                           const void *bytes, uint32_t size) {
  void *data = sharedbricks::AllocBrickBlock(size);
  if (!data) return TBrickOutcome::OutOfMemory;

  bool filled = true;
  // Given bytes are copied as they are; a metafile must yield exactly size bytes and any other
  // handle a global block of at least size bytes, or the format is skipped.
  if (bytes) {
    if (size) memcpy(data, bytes, size);
  } else if (format == CF_ENHMETAFILE) {
    filled = handle && GetEnhMetaFileBits(static_cast<HENHMETAFILE>(handle), size,
                                          static_cast<BYTE *>(data)) == size;
  } else if (size) {
    const void *source = handle ? GlobalLock(handle) : nullptr;
    if (source && GlobalSize(handle) >= size) {
      memcpy(data, source, size);
    } else {
      filled = false;
    }
    if (source) GlobalUnlock(handle);
  }
  if (!filled) {
    sharedbricks::FreeBrickBlock(data);
    return TBrickOutcome::NotRendered;
  }
  // AdoptBrick frees the block when the brick's record cannot be made.
  return AdoptBrick(clip, format, name, data, size) ? TBrickOutcome::Added
                                                    : TBrickOutcome::OutOfMemory;
}

}  // namespace

TClipData *AddBrick(TMultyClip &clip, uint32_t format, const char *name, HANDLE handle,
                    const void *bytes, uint32_t size) {
  return AddBrickFrom(clip, format, name, handle, bytes, size) == TBrickOutcome::Added
             ? clip.FirstBrick
             : nullptr;
}

TClipData *AdoptBrick(TMultyClip &clip, uint32_t format, const char *name, void *data,
                      uint32_t size) {
  // Everything that may fail for lack of memory comes before the clip is touched: a failure
  // leaves the clip as it was and the block freed.
  TClipData *brick = nullptr;
  TClipText text;
  // The record and both strings may throw; the caller's block is then freed here, so AdoptBrick
  // owns it from the call on.
  try {
    brick = new TClipData;
    brick->FormatName = name ? std::string(name) : RegisteredFormatName(format);
    if (format == CF_TEXT) text = MakeClipText(static_cast<const char *>(data), size);
  } catch (...) {
    delete brick;
    sharedbricks::FreeBrickBlock(data);
    return nullptr;
  }
  brick->Format = format;
  brick->Size = size;
  brick->Data = data;

  // From here nothing allocates: ApplyClipText swaps and the checksum only reads, so the clip's
  // totals and list change together.
  clip.TotalSize += size;
  if (format == CF_TEXT) ApplyClipText(clip, text);
  // Checksums of significant bricks are added, so the order of bricks does not change a clip's
  // sum.
  if (IsSignificantFormat(format, brick->FormatName)) clip.Checksum += BrickChecksum(*brick);

  // Bricks end up in reverse order of adding; a second CF_TEXT brick would replace the clip's
  // text.
  brick->Next = clip.FirstBrick;
  if (clip.FirstBrick) clip.FirstBrick->Prev = brick;
  clip.FirstBrick = brick;
  ++clip.BrickCount;
  return brick;
}

TClipData *BrickAt(const TMultyClip &clip, uint32_t index) {
  // Index 0 is the last brick added; an index at or past BrickCount gives null.
  if (index >= clip.BrickCount) return nullptr;
  TClipData *brick = clip.FirstBrick;
  for (uint32_t i = 0; brick && i < index; ++i) brick = brick->Next;
  return brick;
}

TClipData *FindBrick(const TMultyClip &clip, uint32_t format, const char *name) {
  for (TClipData *brick = clip.FirstBrick; brick; brick = brick->Next) {
    // A nonzero format is checked before the name, brick by brick, so the first brick from the
    // head matching either one is returned; format 0 searches by name alone.
    if (format != 0 && brick->Format == format) return brick;
    if (name && brick->FormatName == name) return brick;
  }
  return nullptr;
}

int32_t FindBrickIndex(const TMultyClip &clip, uint32_t format) {
  int32_t index = 0;
  for (TClipData *brick = clip.FirstBrick; brick; brick = brick->Next, ++index)
    if (brick->Format == format) return index;
  return -1;
}

// Kinds are rebuilt from all bricks; CF_DIB and CF_ENHMETAFILE both count as KindPicture.
void ComputeKinds(TMultyClip &clip) {
  uint32_t kinds = 0;
  for (TClipData *brick = clip.FirstBrick; brick; brick = brick->Next) {
    switch (brick->Format) {
      case CF_TEXT: kinds |= KindText; break;
      case CF_DIB: kinds |= KindPicture; break;
      case CF_WAVE: kinds |= KindSound; break;
      case CF_ENHMETAFILE: kinds |= KindPicture; break;
      default:
        if (brick->FormatName == RichTextFormatName) kinds |= KindRichText;
        else if (brick->FormatName == HtmlFormatName) kinds |= KindHtml;
    }
  }
  clip.Kinds = kinds;
}

uint32_t BytesChecksum(const void *data, uint32_t size) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  // Starting from size keeps blocks of zeros apart: 4 zero bytes sum to 4, 8 to 8. A 6-byte block
  // adds one word, then two single bytes.
  uint32_t sum = size;
  const uint32_t words = size / 4;
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t word;
    memcpy(&word, bytes + i * 4, 4);  // little-endian on every target of ours
    sum += word;
  }
  for (uint32_t i = words * 4; i < size; ++i) sum += bytes[i];
  return sum;
}

uint32_t BrickChecksum(const TClipData &brick) {
  return brick.Data ? BytesChecksum(brick.Data, brick.Size) : brick.Size;
}

bool IsSignificantFormat(uint32_t format, const std::string &name) {
  switch (format) {
    case CF_TEXT:
    case CF_DIB:
    case CF_WAVE:
    case CF_UNICODETEXT:
    case CF_ENHMETAFILE:
      return true;
    default:
      return name == RichTextFormatName || name == HtmlFormatName;
  }
}

namespace {

bool IsSignificant(const TClipData &brick) {
  return IsSignificantFormat(brick.Format, brick.FormatName);
}

bool SameFormat(const TClipData &a, const TClipData &b) {
  // If either brick is named, the names decide, so a standard format never matches a registered
  // one; two unnamed bricks compare by number.
  if (!a.FormatName.empty() || !b.FormatName.empty()) return a.FormatName == b.FormatName;
  return a.Format == b.Format;
}

uint32_t SignificantCount(const TMultyClip &clip) {
  uint32_t count = 0;
  for (TClipData *brick = clip.FirstBrick; brick; brick = brick->Next)
    if (IsSignificant(*brick)) ++count;
  return count;
}

}  // namespace

bool SameSignificantContent(const TMultyClip &a, const TMultyClip &b) {
  // Equal counts plus a match for each of a's significant bricks make the sets agree; only b's
  // first brick of the same format is tried, and it needs equal size and bytes.
  if (SignificantCount(a) != SignificantCount(b)) return false;
  for (TClipData *x = a.FirstBrick; x; x = x->Next) {
    if (!IsSignificant(*x)) continue;
    const TClipData *match = nullptr;
    for (TClipData *y = b.FirstBrick; y && !match; y = y->Next)
      if (SameFormat(*x, *y)) match = y;
    if (!match || match->Size != x->Size) return false;
    if (x->Size && memcmp(x->Data, match->Data, x->Size) != 0) return false;
  }
  return true;
}

std::vector<UINT> ClipboardFormatList() {
  std::vector<UINT> formats;
  // Enumeration stops at the first 0, which also comes when the clipboard is not open, giving an
  // empty list.
  for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
    formats.push_back(format);
  return formats;
}

namespace {

// Fills the clip; false when an allocation failed (the clip then holds part of the copy).
bool FillFromClipboard(TMultyClip &clip, const std::vector<UINT> *formats) {
  uint32_t candidates[MaxCaptureFormats];
  uint32_t count = 0;
  // The five standard formats are tried first; registered formats from the list follow until
  // MaxCaptureFormats, and any other standard format is never read.
  for (uint32_t format : {CF_TEXT, CF_UNICODETEXT, CF_DIB, CF_ENHMETAFILE, CF_WAVE})
    candidates[count++] = format;
  const std::vector<UINT> listed = formats ? std::vector<UINT>() : ClipboardFormatList();
  for (UINT format : formats ? *formats : listed) {
    if (count >= MaxCaptureFormats) break;
    if (!RegisteredFormatName(format).empty()) candidates[count++] = format;
  }

  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t format = candidates[i];
    // Cleared so that a null handle is judged by this call's error, not one left from before.
    SetLastError(ERROR_SUCCESS);
    HANDLE handle = GetClipboardData(format);
    if (!handle) {
      // Announced but not given for lack of memory: the copy cannot be kept whole.
      if (LackOfMemory(GetLastError()) && IsClipboardFormatAvailable(format)) return false;
      continue;
    }
    const uint64_t size =
        format == CF_ENHMETAFILE
            ? GetEnhMetaFileBits(static_cast<HENHMETAFILE>(handle), 0, nullptr)
            : GlobalSize(handle);
    if (size == 0) continue;
    // The clip is emptied and flagged oversized, and true is returned because the flagged clip is
    // already final.
    if (clip.TotalSize + size > MaxClipTotalSize) {
      ResetClip(clip);
      clip.Flags |= ClipFlagOversized;
      return true;
    }
    if (AddBrickFrom(clip, format, nullptr, handle, nullptr, static_cast<uint32_t>(size)) ==
        TBrickOutcome::OutOfMemory)
      return false;
  }
  return true;
}

}  // namespace

void CaptureFromClipboard(TMultyClip &clip, const std::vector<UINT> *formats) {
  // Reset before opening, so a clipboard that cannot be opened leaves an empty clip without flags.
  ResetClip(clip);
  TClipboardAccess clipboard;
  if (!clipboard.Open()) return;
  bool whole;
  try {
    whole = FillFromClipboard(clip, formats);
  } catch (...) {
    whole = false;
  }
  if (!whole) {
    // A clip lacking formats of the copy would be pasted as the copy: refuse it whole, as the
    // oversized clip the user already knows, which the next capture removes.
    ResetClip(clip);
    clip.Flags |= ClipFlagOversized;
  }
  ComputeKinds(clip);
}

bool FormatAllowedOnPut(uint32_t format) {
  if (!clipper::PlainTextMode || !clipper::CurrentProfile.AppliesPlainText) return true;
  return format == CF_TEXT || format == CF_UNICODETEXT;
}

namespace {

struct TPreparedBlock {
  UINT Format = 0;
  HANDLE Handle = nullptr;  // a metafile for CF_ENHMETAFILE, a global block otherwise
};

void FreePrepared(const TPreparedBlock &block) {
  if (!block.Handle) return;
  if (block.Format == CF_ENHMETAFILE)
    DeleteEnhMetaFile(static_cast<HENHMETAFILE>(block.Handle));
  else
    GlobalFree(block.Handle);
}

HANDLE PrepareBlock(const TClipData &brick) {
  if (brick.Format == CF_ENHMETAFILE)
    return SetEnhMetaFileBits(brick.Size, static_cast<const BYTE *>(brick.Data));
  // An empty brick still gets a one-byte block so that there is a handle to set.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, brick.Size ? brick.Size : 1);
  if (!block) return nullptr;
  void *target = GlobalLock(block);
  if (!target) {
    GlobalFree(block);
    return nullptr;
  }
  if (brick.Size) memcpy(target, brick.Data, brick.Size);
  GlobalUnlock(block);
  return block;
}

// Every block of the clip, made before the clipboard is touched; false (none kept) when one
// could not be made.
bool PrepareBlocks(const TMultyClip &clip, std::vector<TPreparedBlock> &blocks) {
  try {
    // Reserving first means push_back cannot throw once a handle exists, so no prepared handle is
    // lost.
    blocks.reserve(clip.BrickCount);
    for (const TClipData *brick = clip.FirstBrick; brick; brick = brick->Next) {
      if (!FormatAllowedOnPut(brick->Format)) continue;
      const TPreparedBlock block{brick->Format, PrepareBlock(*brick)};
      // A failed block is turned into an exception so that one cleanup frees the blocks already
      // made.
      if (!block.Handle) throw std::bad_alloc();
      blocks.push_back(block);  // cannot fail: reserved
    }
  } catch (...) {
    for (const TPreparedBlock &block : blocks) FreePrepared(block);
    blocks.clear();
    return false;
  }
  return true;
}

}  // namespace

bool PutOnClipboard(const TMultyClip &clip, bool *busy) {
  if (busy) *busy = false;
  if (clip.BrickCount == 0) return false;
  // Prepared first: a block that cannot be made leaves the clipboard as it was, rather than
  // emptied and holding part of the clip.
  std::vector<TPreparedBlock> blocks;
  if (!PrepareBlocks(clip, blocks)) return false;
  TClipboardAccess clipboard;
  if (!clipboard.Open()) {
    for (const TPreparedBlock &block : blocks) FreePrepared(block);
    if (busy) *busy = true;
    return false;
  }
  // ClipboardEmpty opens again through the nesting counter, so it works while this access holds
  // the clipboard.
  ClipboardEmpty();
  for (const TPreparedBlock &block : blocks)
    if (!SetClipboardData(block.Format, block.Handle)) FreePrepared(block);
  // Other clipboard tools skip what Quillory puts back; Quillory knows its writes by their owner.
  privacy::MarkIgnorable();
  return true;
}

// ---- nested clipboard access ---------------------------------------------------------------

HWND ClipboardOpenerWindow = nullptr;

namespace {
int clipboardNesting = 0;
}

bool ClipboardOpen() {
  if (clipboardNesting == 0) {
    // Only the outermost open calls OpenClipboard; when it fails the counter stays 0 and false is
    // returned.
    if (OpenClipboard(ClipboardOpenerWindow)) clipboardNesting = 1;
  } else {
    ++clipboardNesting;
  }
  return clipboardNesting > 0;
}

void ClipboardClose() {
  // Only the close matching the first open calls CloseClipboard; a close at 0 does nothing.
  if (clipboardNesting > 1) {
    --clipboardNesting;
  } else if (clipboardNesting == 1) {
    clipboardNesting = 0;
    CloseClipboard();
  }
}

void ClipboardEmpty() {
  if (!ClipboardOpen()) return;
  EmptyClipboard();
  ClipboardClose();
}

int ClipboardNesting() { return clipboardNesting; }
