// Byte layouts that cross process boundaries between the owner and its viewers.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Clip info record, written by the owner for request 1226.
struct TClipInfoRecord {
  uint32_t Flags;       // bit 0 oversized, bit 1 out of profile
  uint32_t TotalSize;
  uint32_t TextLength;
  uint32_t Kinds;       // 1 text, 2 picture, 4 sound, 8 rich text, 16 HTML
  uint32_t BrickCount;
  uint8_t SpacesOnly;
  char Text[12289];     // byte 12308 of the record is always 0
  uint8_t Padding[2];
};
static_assert(sizeof(TClipInfoRecord) == 12312);
static_assert(offsetof(TClipInfoRecord, SpacesOnly) == 20);
static_assert(offsetof(TClipInfoRecord, Text) == 21);
static_assert(offsetof(TClipInfoRecord, Padding) == 12310);
inline constexpr size_t ClipInfoTextLastByte = 12308;  // record offset kept 0

// Bitmap information header as the preview record carries it (same layout as BITMAPINFOHEADER).
struct TPreviewBitmapHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(TPreviewBitmapHeader) == 40);

// Preview record, written by the owner for request 1231: facts, header, then 24-bit rows.
struct TPreviewRecordHead {
  uint32_t SourceKind;   // 8 from CF_DIB, 14 from CF_ENHMETAFILE
  int32_t SourceWidth;
  int32_t SourceHeight;
  uint32_t Reserved;
  int64_t WidthMicrons;
  int64_t HeightMicrons;
  TPreviewBitmapHeader Header;
};
static_assert(sizeof(TPreviewRecordHead) == 72);
static_assert(offsetof(TPreviewRecordHead, WidthMicrons) == 16);
static_assert(offsetof(TPreviewRecordHead, Header) == 32);

inline constexpr size_t PreviewRecordSize = 262216;
inline constexpr size_t PreviewPixelsOffset = 72;
inline constexpr size_t PreviewAreaSize = 262184;  // from offset 32: header and pixels
inline constexpr size_t ClipInfoRecordSize = 12312;
inline constexpr size_t TargetPathSize = 264;
// Capacity of the brick data buffer (GetBrickDataBufPtr): request 1238 never copies more. As
// large as the largest brick (8 MiB), so that a viewer reads any brick in one request.
inline constexpr size_t BrickDataBufferSize = 8u * 1048576u;

#pragma pack(pop)
