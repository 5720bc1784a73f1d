/*
 * Builds in memory a CF_DIB block of a bottom-up 24-bit picture: a BITMAPINFOHEADER followed by
 * rows, each padded to four bytes, with every pixel painted by the caller's callback.
 */
#include "tests/support/SampleImages.h"

#include <windows.h>

namespace testsupport {

std::vector<uint8_t> MakeDib24(int w, int h,
                               const std::function<void(int x, int y, uint8_t *bgr)> &pixel) {
  // Each row is rounded up to a multiple of four bytes: for w = 5, 15 bytes become (15 + 3) / 4 *
  // 4 = 16.
  const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> d(sizeof(BITMAPINFOHEADER) + stride * h, 0);
  auto *bi = reinterpret_cast<BITMAPINFOHEADER *>(d.data());
  bi->biSize = sizeof *bi;
  bi->biWidth = w;
  bi->biHeight = h;
  bi->biPlanes = 1;
  bi->biBitCount = 24;
  bi->biCompression = BI_RGB;
  for (int y = 0; y < h; ++y) {
    uint8_t *row = d.data() + sizeof *bi + stride * y;
    for (int x = 0; x < w; ++x) pixel(x, y, row + x * 3);
  }
  return d;
}

}  // namespace testsupport
