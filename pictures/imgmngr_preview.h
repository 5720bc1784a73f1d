// Preview pictures of clips: scaled-down bitmaps built from a clip's CF_DIB or CF_ENHMETAFILE
// bytes, their facts, and the preview record that viewers read.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "pictures/imgmngr.h"

using imgcore::TPreviewMode;

// The picture bricks of one clip (either may be missing).
struct TPictureBricks {
  const uint8_t *Dib = nullptr;  // CF_DIB brick: bitmap information header, colours, rows
  size_t DibSize = 0;
  const uint8_t *Emf = nullptr;  // CF_ENHMETAFILE brick: the metafile's bytes
  size_t EmfSize = 0;
};

#pragma pack(push, 1)
// The first 32 bytes of the preview record.
struct TPreviewFacts {
  uint32_t SourceKind = 0;  // 8 bitmap, 14 metafile
  int32_t SourceWidth = 0;
  int32_t SourceHeight = 0;
  uint32_t Reserved = 0;
  int64_t WidthMicrons = 0;
  int64_t HeightMicrons = 0;
};
#pragma pack(pop)
static_assert(sizeof(TPreviewFacts) == 32);

// Builds the preview: preferFormat 8 tries the bitmap first, anything else the metafile first.
// Facts are written only when a picture results. nullptr when no picture can be made.
SurfacePtr BuildPreviewFromBricks(const TPictureBricks &bricks, uint32_t preferFormat,
                                  TPreviewMode mode, TPreviewFacts *facts, COLORREF background);
SurfacePtr BuildBitmapPreview(const uint8_t *dib, size_t size, TPreviewMode mode,
                              TPreviewFacts *facts);
SurfacePtr BuildMetafilePreview(const uint8_t *emf, size_t size, TPreviewMode mode,
                                TPreviewFacts *facts, COLORREF background);

// Fills the preview record (request 1231) in bounded mode: facts at 0..31, then the 24-bit
// header at 32 and rows at 72 when they fit. Returns false, writing nothing, when there is no
// picture or the buffer is smaller than the record.
bool WritePreviewRecord(const TPictureBricks &bricks, uint32_t preferFormat, COLORREF background,
                        void *buffer, size_t bufferSize);
