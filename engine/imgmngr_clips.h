// Previews of the clips on the stack: the picture bricks of a clip handed to the preview builder.
#pragma once
#include <cstdint>
#include <string>

#include "engine/ClipperStack.h"
#include "pictures/imgmngr_preview.h"

// The clip's first CF_DIB and CF_ENHMETAFILE bricks (either may be missing).
TPictureBricks PictureBricksOf(const TMultyClip &clip);

// The preview of the clip at index, the current profile's preferred format first; nullptr when
// the index is not below Count or no picture can be made. The caller shows it, then frees it.
SurfacePtr BuildPreview(const TClipsStack &stack, uint32_t index, TPreviewMode mode,
                        TPreviewFacts *facts, COLORREF colour);

// The pop-up text for a built preview ("[Clip]Actual size: ..."), the screen measures taken
// from the preview's own drawing surface.
std::string PreviewPopupText(const TPreviewFacts &facts, const ImageSurface &preview);
