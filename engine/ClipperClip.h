// The clip model: a clip (TMultyClip) is everything one copy put on the clipboard, held as a
// doubly linked list of bricks (TClipData), one per clipboard format, head = newest addition.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct TClipData {
  uint32_t Format = 0;
  std::string FormatName;  // registered name; empty for standard formats
  uint32_t Size = 0;
  void *Data = nullptr;    // fixed block of exactly Size bytes, owned by the brick (SharedBrickBlocks)
  TClipData *Next = nullptr;  // towards the tail (older additions)
  TClipData *Prev = nullptr;  // towards the head
};

// Flags of a clip.
inline constexpr uint32_t ClipFlagOversized = 1;
inline constexpr uint32_t ClipFlagOutOfProfile = 2;
inline constexpr uint32_t ClipFlagsRejected = ClipFlagOversized | ClipFlagOutOfProfile;

// Kinds bits.
inline constexpr uint32_t KindText = 1;
inline constexpr uint32_t KindPicture = 2;
inline constexpr uint32_t KindSound = 4;
inline constexpr uint32_t KindRichText = 8;
inline constexpr uint32_t KindHtml = 16;

// Limits of one capture.
inline constexpr uint32_t MaxCaptureFormats = 128;
inline constexpr uint32_t MaxClipTotalSize = 8u * 1048576u;
inline constexpr uint32_t FormatNameBufferSize = 1024;
inline constexpr uint32_t MaxClipTextLength = 12287;

inline constexpr char RichTextFormatName[] = "Rich Text Format";
inline constexpr char HtmlFormatName[] = "HTML Format";

struct TMultyClip {
  uint32_t Reserved = 0;
  uint32_t Flags = 0;
  uint32_t BrickCount = 0;
  TClipData *FirstBrick = nullptr;
  uint32_t TextLength = 0;
  uint32_t TotalSize = 0;
  uint32_t Kinds = 0;
  std::string Text;
  uint8_t SpacesOnly = 1;
  uint32_t Checksum = 0;

  TMultyClip() = default;
  ~TMultyClip();
  TMultyClip(const TMultyClip &) = delete;
  TMultyClip &operator=(const TMultyClip &) = delete;
};

// Removes every brick and puts every field back to the empty state (SpacesOnly = 1).
void ResetClip(TMultyClip &clip);
// Adds a brick at the head. The data comes from `bytes` when given, else from the clipboard
// handle `handle` (an enhanced metafile for CF_ENHMETAFILE, a global block otherwise). `name`
// may be null: the system's registered name of the format is used then. Returns the new brick,
// or null when nothing was added (allocation or copy failed).
TClipData *AddBrick(TMultyClip &clip, uint32_t format, const char *name, HANDLE handle,
                    const void *bytes, uint32_t size);
// The same with a block already filled: `data` is a fixed global block of `size` bytes (at least
// 1) that the new brick takes over, so a clip file's data can be read straight into it. When the
// brick cannot be made (no memory) the block is freed, the clip left as it was, and null returned.
TClipData *AdoptBrick(TMultyClip &clip, uint32_t format, const char *name, void *data,
                      uint32_t size);
TClipData *BrickAt(const TMultyClip &clip, uint32_t index);
// First brick from the head whose Format equals a non-zero `format`, or whose FormatName equals
// `name` exactly.
TClipData *FindBrick(const TMultyClip &clip, uint32_t format, const char *name);
// Position of a brick in the list, or -1.
int32_t FindBrickIndex(const TMultyClip &clip, uint32_t format);
void ComputeKinds(TMultyClip &clip);

uint32_t BrickChecksum(const TClipData &brick);
uint32_t BytesChecksum(const void *data, uint32_t size);
// CF_TEXT, CF_DIB, CF_WAVE, CF_UNICODETEXT, CF_ENHMETAFILE and the two registered names.
bool IsSignificantFormat(uint32_t format, const std::string &name);
// The same significant bricks with the same bytes in both clips (formats by id, or by name for
// registered ones). The checksum is only the quick test: different data can share a sum.
bool SameSignificantContent(const TMultyClip &a, const TMultyClip &b);

// Text, TextLength and SpacesOnly from a CF_TEXT block of `size` bytes. The scan never reads
// past `size`, whether or not the block holds a terminating zero.
void SetClipTextFrom(TMultyClip &clip, const char *data, uint32_t size);

// Fills the clip from the current clipboard content (up to 128 formats, 8 MiB in total). A copy
// that cannot be kept whole (beyond 8 MiB, or an allocation failed) leaves the clip oversized.
// `formats`: the open clipboard's formats when the caller has enumerated them already.
void CaptureFromClipboard(TMultyClip &clip, const std::vector<UINT> *formats = nullptr);
// The formats on the open clipboard, in its order.
std::vector<UINT> ClipboardFormatList();
// Replaces the clipboard content with the clip's bricks, head first. False, with the clipboard
// left as it was, when the clip is empty, a block cannot be made or the clipboard not opened;
// `busy` tells the last case (another program holds the clipboard: worth trying again).
bool PutOnClipboard(const TMultyClip &clip, bool *busy = nullptr);
// Plain-text rule of putting back.
bool FormatAllowedOnPut(uint32_t format);

// The engine's clipboard access, nested: only the outermost open/close really opens/closes.
// The opening window is ClipboardOpenerWindow (the clips window once it exists).
extern HWND ClipboardOpenerWindow;
bool ClipboardOpen();
void ClipboardClose();
void ClipboardEmpty();
int ClipboardNesting();

// One ClipboardOpen, closed however the scope is left.
class TClipboardAccess {
 public:
  TClipboardAccess() : open_(ClipboardOpen()) {}
  ~TClipboardAccess() {
    if (open_) ClipboardClose();
  }
  TClipboardAccess(const TClipboardAccess &) = delete;
  TClipboardAccess &operator=(const TClipboardAccess &) = delete;
  bool Open() const { return open_; }

 private:
  bool open_;
};
