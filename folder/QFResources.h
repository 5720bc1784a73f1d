// Resource names of the library. The shell counts named icon groups in name order, so the board
// icons must be the first names: no other icon group may sort before "ICON004_TEXTSTUFF".
#pragma once

inline constexpr int BoardIconCount = 5;
inline constexpr const char *BoardIconNames[BoardIconCount] = {
    "ICON000_WORK", "ICON001_PICKS", "ICON002_POP", "ICON003_ARCHIVE", "ICON004_TEXTSTUFF"};
