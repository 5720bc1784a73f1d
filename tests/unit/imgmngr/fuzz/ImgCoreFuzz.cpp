// libFuzzer target for the platform-free pictures core: bitmap and metafile header checks, mask
// runs and text layout. Built natively, outside the Windows build:
//   clang++ -g -O1 -std=c++20 -fsanitize=fuzzer,address,undefined -I. \
//       pictures/imgmngr_core.cpp tests/unit/imgmngr/fuzz/ImgCoreFuzz.cpp -o imgcore_fuzz
//   ./imgcore_fuzz -max_total_time=60
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/imgmngr_core.h"

using namespace imgcore;

// The first byte picks one of four checks by its value modulo 4, and its higher bits vary the
// chosen check; the remaining bytes are the input under test. Each broken rule ends in
// __builtin_trap, which libFuzzer records as a crash together with the input that caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  // An exact-size copy, so that any read past the brick is caught.
  std::vector<uint8_t> brick(data + 1, data + size);
  // An empty brick gives a null pointer with size zero, so each checker is also run on no data at
  // all.
  const uint8_t *p = brick.empty() ? nullptr : brick.data();

  switch (selector % 4) {
    case 0: {
      TDibInfo info;
      // Only an accepted bitmap is checked further: its pixel range must lie inside the brick, and
      // its last byte is read through a volatile so that the read cannot be optimised away and
      // AddressSanitizer sees it.
      if (CheckDib(p, brick.size(), info) == TDibCheck::Ok) {
        if (info.BitsOffset + info.BitsSize > brick.size()) __builtin_trap();
        volatile uint8_t touch = 0;
        if (info.BitsSize) touch = p[info.BitsOffset + info.BitsSize - 1];
        (void)touch;
        // Bit 2 of the selector picks the preview mode. Any fitted size must be at least 1 by 1,
        // and in Bounded mode its area, multiplied in 64 bits so that the product cannot overflow,
        // must stay within BoundedMaxPixels.
        const TSize s = FitPreviewSize(selector & 4 ? TPreviewMode::Box : TPreviewMode::Bounded,
                                       info.Header.Width, info.Header.Height);
        if (s.W < 1 || s.H < 1) __builtin_trap();
        if (!(selector & 4) && int64_t(s.W) * s.H > BoundedMaxPixels) __builtin_trap();
      }
      break;
    }
    case 1: {
      TEmfHeader h;
      // An accepted metafile header may claim no more bytes than were given, and its bounds must
      // be non-empty on both axes.
      if (CheckEmf(p, brick.size(), h) == TEmfCheck::Ok) {
        if (h.Bytes > brick.size()) __builtin_trap();
        if (h.BoundsRight <= h.BoundsLeft || h.BoundsBottom <= h.BoundsTop) __builtin_trap();
      }
      break;
    }
    case 2: {
      if (brick.size() < 2) break;
      // The first byte sets a mask width of 1..64 pixels, packed one bit per pixel and rounded up
      // to whole bytes. For example, width 10 gives a stride of 2, so a 9-byte brick gives (9-1)/2
      // = 4 rows, and its leftover byte is ignored.
      const int width = brick[0] % 64 + 1;
      const int stride = (width + 7) / 8;
      const int rows = static_cast<int>((brick.size() - 1) / stride);
      size_t rects = 0;
      // The sink traps on any batch larger than BatchSize. Finish is called after the last row so
      // that the runs still pending are handed over as well.
      TRegionRuns runs([&](const std::vector<TRect> &r, const TRect &) {
        if (r.size() > TRegionRuns::BatchSize) __builtin_trap();
        rects += r.size();
      });
      for (int y = 0; y < rows; ++y) runs.AddMaskRow(brick.data() + 1 + y * stride, 0, width, y, 0, 0);
      runs.Finish();
      break;
    }
    default: {
      const std::string text(brick.begin(), brick.end());
      // Widths grow with length, as real text does; each character 0..7 pixels wide.
      auto width = [](std::string_view s) {
        int w = 0;
        for (unsigned char c : s) w += c % 8;
        return w;
      };
      // The selector gives widths of 0..39, so zero width, where each line still takes one
      // character, is covered.
      const std::string wrapped = WrapLines(text, selector % 40, width);
      // Measured once per line by its prefix widths, the same cuts, and the widest line's width.
      const TWrapped once = WrapLinesMeasured(text, selector % 40, width,
                                              [](std::string_view line, std::vector<int> &ends) {
                                                ends.clear();
                                                int w = 0;
                                                for (unsigned char c : line) ends.push_back(w += c % 8);
                                                return true;
                                              });
      if (once.Text != wrapped || !once.WidthKnown) __builtin_trap();
      int widest = 0;
      // Each wrapped line is measured again to find the widest one. The "<=" bound also visits the
      // empty line after a final '\n'. A '\r' is dropped only when a '\n' follows it, so a lone
      // '\r' at the very end is measured as part of the text.
      for (size_t start = 0; start <= wrapped.size();) {
        size_t end = wrapped.find('\n', start);
        if (end == std::string::npos) end = wrapped.size();
        std::string_view line(wrapped.data() + start, end - start);
        if (!line.empty() && line.back() == '\r' && end < wrapped.size()) line.remove_suffix(1);
        widest = std::max(widest, width(line));
        start = end + 1;
      }
      if (once.Width != widest) __builtin_trap();
      std::string fitted = wrapped;
      // The height limit is 0..49, and bit 3 chooses whether leading blank lines are skipped; each
      // line measures 10, as LinesTall does. Fitting may only shorten the text and must never
      // report a negative height.
      const int h = FitLines(fitted, selector % 50, selector & 8,
                             [](std::string_view s) {
                               int lines = 1;
                               for (char c : s) lines += c == '\n';
                               return s.empty() ? 0 : lines * 10;
                             });
      if (h < 0 || fitted.size() > wrapped.size()) __builtin_trap();
      break;
    }
  }
  return 0;
}
