// The fixed table of clipboard profiles, shared by the clips engine and the folder's board view.
#pragma once
#include <cstdint>

struct TClipProfile {
  uint32_t Id;
  const char *MenuName;
  uint32_t RequiredContent;  // 0 any, 1 text, 2 picture
  uint32_t PreviewPrefers;   // clipboard format the preview tries first
  bool TextPreviewFirst;
  bool AppliesPlainText;
};

inline constexpr uint32_t ProfileCount = 3;
inline constexpr TClipProfile Profiles[ProfileCount] = {
    {0, "Default", 0, 8, true, true},
    {1, "Designer", 2, 8, false, false},
    {2, "Programmer", 1, 8, true, true},
};

// The row of an id that came from another process: an id outside the table counts as 0.
constexpr const TClipProfile &ProfileById(uint32_t id) {
  return Profiles[id < ProfileCount ? id : 0];
}
