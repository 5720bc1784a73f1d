// Picture bricks made by tests: bottom-up 24-bit CF_DIB blocks (header, then padded rows).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// pixel(x, y, bgr) paints one pixel; y counts from the bottom row, as the rows are stored.
std::vector<uint8_t> MakeDib24(int w, int h,
                               const std::function<void(int x, int y, uint8_t *bgr)> &pixel);

}  // namespace testsupport
