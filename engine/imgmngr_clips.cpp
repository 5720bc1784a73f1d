/*
 * Connects the clips stack to the picture preview builder. PictureBricksOf picks out a clip's DIB
 * and enhanced-metafile bytes, and BuildPreview and the preview request handler pass them on with
 * the current profile's preferred format. PreviewPopupText adds the screen measurements that the
 * popup's size text needs. Nothing here decodes a picture.
 */
#include "engine/imgmngr_clips.h"

#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperWnd.h"

TPictureBricks PictureBricksOf(const TMultyClip &clip) {
  TPictureBricks bricks;
  if (const TClipData *dib = FindBrick(clip, CF_DIB, nullptr)) {
    bricks.Dib = static_cast<const uint8_t *>(dib->Data);
    // A brick without data gives a size of 0, so the builder is not handed a nonzero size with a
    // null pointer.
    bricks.DibSize = dib->Data ? dib->Size : 0;
  }
  if (const TClipData *emf = FindBrick(clip, CF_ENHMETAFILE, nullptr)) {
    bricks.Emf = static_cast<const uint8_t *>(emf->Data);
    bricks.EmfSize = emf->Data ? emf->Size : 0;
  }
  return bricks;
}

SurfacePtr BuildPreview(const TClipsStack &stack, uint32_t index, TPreviewMode mode,
                        TPreviewFacts *facts, COLORREF colour) {
  const TMultyClip *clip = stack.Clip(index);
  if (!clip) return nullptr;
  return BuildPreviewFromBricks(PictureBricksOf(*clip), clipper::CurrentProfile.PreviewPrefers,
                                mode, facts, colour);
}

std::string PreviewPopupText(const TPreviewFacts &facts, const ImageSurface &preview) {
  imgcore::TPreviewTextFacts f;
  f.SourceKind = facts.SourceKind;
  f.SourceWidth = facts.SourceWidth;
  f.SourceHeight = facts.SourceHeight;
  f.WidthMicrons = facts.WidthMicrons;
  f.HeightMicrons = facts.HeightMicrons;
  f.PreviewWidth = preview.Width;
  // HORZSIZE, in millimetres, and HORZRES, in pixels, of the preview's own surface give the
  // screen's pixel density for the actual-size text.
  f.ScreenMillimetresX = GetDeviceCaps(preview.Context, HORZSIZE);
  f.ScreenPixelsX = GetDeviceCaps(preview.Context, HORZRES);
  return imgcore::PreviewPopupText(f);
}

// Request 1231: the preview record of a picture clip, in bounded mode, on the given background.
void TClipperWnd::WMGetClipPreviewDIB(TMessage &msg) {
  msg.Result = 0;
  const TMultyClip *clip = Stack.Clip(static_cast<uint32_t>(msg.WParam));
  // An index not below Count or a clip without a picture leaves the result at 0 and the buffer
  // untouched.
  if (!clip || !(clip->Kinds & KindPicture)) return;
  void *buffer = GetClipPreviewBufPtr();
  if (!buffer) return;
  WritePreviewRecord(PictureBricksOf(*clip), clipper::CurrentProfile.PreviewPrefers,
                     static_cast<COLORREF>(msg.LParam), buffer, PreviewRecordSize);
}
